#include "store_fixture.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "store/schema.h"

namespace quill::test {

WorkspaceFixture::WorkspaceFixture() {
    auto data = m_share.path() / "Data";
    EXPECT_TRUE(store::CreateCountriesTable(data).ok());
    EXPECT_TRUE(store::CreateQueriesTable(data).ok());
    auto db = store::Database::Open(data / "countries.dat");
    EXPECT_TRUE(db->Exec("INSERT INTO countries VALUES ('de','Germany',NULL),"
                         "('com','US Commercial',NULL),"
                         "('xy','A country name that has forty characters',NULL),"
                         "('info','Information',NULL)")
                    .ok());
    setenv("QUILLORBIT_SHARE", m_share.path().c_str(), 1);
}

WorkspaceFixture::~WorkspaceFixture() {
    unsetenv("QUILLORBIT_SHARE");
}

store::Workspace& WorkspaceFixture::Start() {
    m_ws = std::make_unique<store::Workspace>(m_dir.path());
    m_ws->SetSecretStore(std::make_shared<store::FileSecretStore>(m_dir.path() / ".secrets"));
    Status s = m_ws->Startup();
    EXPECT_TRUE(s.ok()) << s.ToString();
    return *m_ws;
}

void WorkspaceFixture::Stop() {
    if (m_ws) {
        EXPECT_TRUE(m_ws->Shutdown().ok());
    }
    m_ws.reset();
}

store::Site MakeSite(const std::string& name) {
    store::Site s;
    s.name = name;
    s.httpAddress = "www." + name + ".example";
    s.ftpAddress = "ftp." + name + ".example";
    s.userName = "webmaster";
    return s;
}

}  // namespace quill::test
