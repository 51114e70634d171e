/*
 * Builds a temporary workspace for import tests: a share directory with three country rows, a site
 * store with one site, and a connection to that site's database. The constructor installs the
 * share, then starts the Workspace with a file secret store under the test directory, then creates
 * the site through UseSite. UseSite drops the current connection before creating and connecting to
 * the next site. The destructor frees the connection before the workspace and unsets
 * QUILLORBIT_SHARE. RecordingProgress counts Cancelled() polls per file, so a test can cancel at a
 * chosen line of a chosen file.
 */
#include "site_fixture.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "store/schema.h"
#include "store/secrets.h"
#include "store/sites.h"
#include "support/installed_share.h"
#include "support/test_paths.h"

namespace quill::test {

std::filesystem::path ImportFixture(const std::string& name) {
    return DataDir() / "import" / name;
}

import::ImportResult ImportAs(SiteFixture& f, const std::filesystem::path& path,
                              import::LogFormat format, import::ImportProgress& progress){
    import::ImportSettings s = f.Settings();
s.logFormat = format;
// Only the log format differs from the fixture's settings.
return import::ImportLogFile(f.db(), s, path, progress);
}  // namespace quill::test

import::ImportResult ImportAs(SiteFixture& f, const std::filesystem::path& path,
                              import::LogFormat format){RecordingProgress progress;
// Passes a local RecordingProgress, for tests that do not look at progress.
return ImportAs(f, path, format, progress);
}

SiteFixture::SiteFixture(const std::string& siteName) {
    EXPECT_TRUE(
        InstallShare(m_share.path(),
                     "('de','Germany',NULL),('com','US Commercial',NULL),('se','Sweden',NULL)")
            .ok());
    m_ws = std::make_unique<store::Workspace>(m_dir.path());
    m_ws->SetSecretStore(std::make_shared<store::FileSecretStore>(m_dir.path() / ".secrets"));
    Status s = m_ws->Startup();
    EXPECT_TRUE(s.ok()) << s.ToString();
    UseSite(siteName);
}

SiteFixture::~SiteFixture() {
    // The connection is released before the workspace it came from.
    m_db.reset();
    m_ws.reset();
    unsetenv("QUILLORBIT_SHARE");
}

void SiteFixture::UseSite(const std::string& name) {
    // Releases the previous site's connection first; on return m_db points at the new site.
    m_db.reset();
    store::Site site;
    site.name = name;
    site.httpAddress = "www.site.example";
    site.ftpAddress = "ftp.site.example";
    site.userName = "webmaster";
    site.logFormat = store::LogFormat::Common;
    Status s = store::CreateSite(*m_ws, site, "");
    ASSERT_TRUE(s.ok()) << s.ToString();
    auto db = m_ws->Connect();
    ASSERT_TRUE(db.ok()) << db.status().ToString();
    m_db = std::make_unique<store::Database>(std::move(db.value()));
}

import::ImportSettings SiteFixture::Settings() const {
    import::ImportSettings s = import::ImportSettings::From(m_ws->Snapshot());
s.logFormat = import::LogFormat::Common;
return s;
}  // namespace quill::test

int64_t SiteFixture::Count(const std::string& sql) {
    auto n = m_db->QueryInt(sql);
    EXPECT_TRUE(n.ok()) << n.status().ToString();
    return n.value_or(-1);
}

void SiteFixture::LimitLogGrowth(bool limited) {
    // When limited, the limit is the current page count plus 8: for example, 120 pages allows 128,
    // so a larger import fails part way with a full store. When not limited, 1073741823 pages
    // lifts the limit again.
    const int64_t pages = limited ? Count("PRAGMA log_db.page_count") + 8 : 1073741823;
    ASSERT_TRUE(m_db->Exec("PRAGMA log_db.max_page_count = " + std::to_string(pages)).ok());
}

std::vector<std::string> SiteFixture::Hits() {
    std::vector<std::string> rows;
    auto st = m_db->MustPrepare(
        "SELECT USER_NAME, DOMAIN_COUNTRY, COUNTRY_NAME, FILE_NAME, FILE_TYPE, LOG_DATE, LOG_TIME, "
        "RESULT_CODE, BYTES_TRANSFERRED, IS_IPADDRESS, REFERRER, PLATFORM FROM LOG ORDER BY "
        "1,2,3,4,5,6,7,8,9,10,11,12");
    while (st.Step()) {
        std::string row;
        // Each of the twelve columns is followed by "|". With ORDER BY on all twelve, two imports
        // give equal lists whatever their RECORD_NO values.
        for (int i = 0; i < 12; ++i) row += st.Text(i) + "|";
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> SiteFixture::IndexNames() {
    std::vector<std::string> names;
    auto st = m_db->MustPrepare(
        "SELECT name FROM log_db.sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY "
        "name");
    while (st.Step()) names.push_back(st.Text(0));
    return names;
}

bool RecordingProgress::Cancelled() const {
    if (import::ImportProgress::Cancelled()) return true;
    // This applies only when a limit is set and the current file is the chosen one, which holds
    // when files has cancelInFile + 1 entries. The && stops polls in other files from being
    // counted. With cancelAtLine 3, the fourth poll returns true. m_polls is mutable because
    // Cancelled is const.
    if (cancelAtLine >= 0 && files.size() == cancelInFile + 1 && ++m_polls > cancelAtLine)
        return true;
    return false;
}

void RecordingProgress::FileStarted(const std::string& name, int64_t total) {
    files.push_back(name);
    // The count restarts with each file, because cancelAtLine counts within one file.
    m_polls = 0;
    import::ImportProgress::FileStarted(name, total);
}

}  // namespace quill::test
