/*
 * Sets up a workspace in a temporary folder for the store tests. The constructor installs a share
 * with four country rows. Start opens a Workspace with a file-backed secret store and starts it
 * up, and Stop shuts it down. MakeSite fills in addresses derived from the site name.
 */
#include "store_fixture.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "store/schema.h"
#include "support/installed_share.h"

namespace quill::test {

WorkspaceFixture::WorkspaceFixture() {
    // The xy name is 40 characters long, so tests can check that look-ups cut it while the table
    // keeps it whole.
    EXPECT_TRUE(InstallShare(m_share.path(),
                             "('de','Germany',NULL),"
                             "('com','US Commercial',NULL),"
                             "('xy','A country name that has forty characters',NULL),"
                             "('info','Information',NULL)")
                    .ok());
}

WorkspaceFixture::~WorkspaceFixture() {
    // Clears QUILLORBIT_SHARE, which a test may have set with setenv, so it does not carry into
    // later tests in the same process.
    unsetenv("QUILLORBIT_SHARE");
}

store::Workspace& WorkspaceFixture::Start() {
    // Replaces any earlier Workspace, so calling Start after Stop restarts on the same folder.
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
