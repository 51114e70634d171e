// The robot flag and browser of each stored hit, at import and by reclassifying.
#include <gtest/gtest.h>

#include <map>

#include "base/paths.h"
#include "import/import_driver.h"
#include "site_fixture.h"

namespace quill::import {
namespace {

namespace fs = std::filesystem;
using test::RecordingProgress;
using test::SiteFixture;

const char* const kAgents[] = {
    "Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)",
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:128.0) Gecko/20100101 Firefox/128.0",
    "curl/8.5.0",
    "-",
};

// `lines` hits of four agents in turn, each hit a second after the one before.
std::string CombinedLog(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) {
        char stamp[64];
        std::snprintf(stamp, sizeof stamp, "%02d/Oct/2024:%02d:%02d:%02d +0000", 1 + i / 86400,
                      (i / 3600) % 24, (i / 60) % 60, i % 60);
        text += "192.0.2." + std::to_string(i % 4) + " - - [" + stamp +
                "] \"GET /a.html HTTP/1.1\" 200 10 \"-\" \"" + kAgents[i % 4] + "\"\n";
    }
    return text;
}

std::map<std::string, int64_t> Classes(SiteFixture& f) {
    std::map<std::string, int64_t> out;
    auto st = f.db().MustPrepare("SELECT IS_ROBOT || ' ' || BROWSER, count(*) FROM LOG GROUP BY 1");
    while (st.Step()) out[st.Text(0)] = st.Int64(1);
    return out;
}

// Row by row (a small file into the table) and many rows per statement (a file larger than
// the table, its indexes built at the end) store the same classes.
TEST(AgentColumnsTest, ImportStoresRobotAndBrowser) {
    for (int lines : {8, 20004}) {
        SCOPED_TRACE(lines);
        SiteFixture f;
        const fs::path log = f.root() / "access.log";
        ASSERT_TRUE(WriteFile(log, CombinedLog(lines)));
        RecordingProgress progress;
        ImportResult r = ImportLogFile(f.db(), f.Settings(), log, progress);
        ASSERT_TRUE(r.ok()) << r.status.message();
        const int64_t each = lines / 4;
        EXPECT_EQ(Classes(f), (std::map<std::string, int64_t>{{"1 Googlebot 2", each},
                                                              {"0 Firefox 128", each},
                                                              {"1 curl 8", each},
                                                              {"0 Other", each}}));
    }
}

// Hits stored before the columns were filled get them from the log, and nothing is stored.
TEST(AgentColumnsTest, ReclassifyFillsStoredHitsFromTheLog) {
    SiteFixture f;
    const fs::path log = f.root() / "access.log";
    ASSERT_TRUE(WriteFile(log, CombinedLog(8)));
    RecordingProgress progress;
    ASSERT_TRUE(ImportLogFile(f.db(), f.Settings(), log, progress).ok());
    ASSERT_TRUE(f.db().Exec("UPDATE LOG SET IS_ROBOT = 0, BROWSER = ''").ok());
    // A resolved visitor is found under its name, as the host rules give it now.
    ASSERT_TRUE(f.db().Exec("INSERT INTO DNS VALUES ('192.0.2.2', 'box.example.de')").ok());
    ASSERT_TRUE(
        f.db()
            .Exec("UPDATE LOG SET USER_NAME = 'box.example.de' WHERE USER_NAME = '192.0.2.2'")
            .ok());

    ImportSettings s = f.Settings();
    s.reclassifyOnly = true;
    ImportResult r = ImportLogFile(f.db(), s, log, progress);
    ASSERT_TRUE(r.ok()) << r.status.message();
    EXPECT_EQ(r.files.at(0).hitsReclassified, 8);
    EXPECT_EQ(r.files.at(0).hitsStored, 0);
    EXPECT_EQ(f.Count(), 8);
    EXPECT_EQ(Classes(f),
              (std::map<std::string, int64_t>{
                  {"1 Googlebot 2", 2}, {"0 Firefox 128", 2}, {"1 curl 8", 2}, {"0 Other", 2}}));
    // Again: nothing left to change.
    r = ImportLogFile(f.db(), s, log, progress);
    EXPECT_EQ(r.files.at(0).hitsReclassified, 0);
}

}  // namespace
}  // namespace quill::import
