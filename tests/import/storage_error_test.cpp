// The storage failing in the middle of a file: the file stops with an error instead of
// dropping its remaining lines, nothing is recorded as imported, and what was committed lets
// a later import complete the file.
#include <gtest/gtest.h>

#include <fstream>

#include "base/ini_file.h"
#include "import/import_driver.h"
#include "site_fixture.h"

namespace quill::import {
namespace {

namespace fs = std::filesystem;

fs::path WriteLog(const fs::path& path, int lines) {
    std::ofstream out(path);
    for (int i = 0; i < lines; ++i)
        out << "10.0." << (i / 250) << "." << (i % 250) << " - - [04/Mar/2024:10:" << (i / 60) % 60
            << ":" << i % 60 << " +0000] \"GET /page" << i << ".html HTTP/1.1\" 200 " << 1000 + i
            << " \"http://ref.example/" << i << "\" \"Mozilla/5.0 (Windows NT 10.0)\"\n";
    return path;
}

TEST(ImportStorageErrorTest, AFullDiskStopsTheFileAndRecordsNothing) {
    test::SiteFixture f;
    const fs::path log = WriteLog(f.root() / "big.log", 6000);
    ImportSettings settings = f.Settings();
    settings.allowDeferredIndexes = false;
    settings.batchRows = 500;
    f.LimitLogGrowth(true);

    test::RecordingProgress progress;
    {
        ImportResult r = ImportLogFile(f.db(), settings, log, progress);
        EXPECT_EQ(r.failure, ImportFailure::kStorageFailure);
        // SQLite's "database or disk is full", kept as an I/O failure of the store.
        EXPECT_EQ(r.status.code(), StatusCode::kIoError) << r.status.ToString();
    }
    EXPECT_FALSE(IniFile(settings.importIniPath).HasKey(settings.siteName, "filename"));
    const int64_t kept = f.Count();
    EXPECT_LT(kept, 6000);

    f.LimitLogGrowth(false);
    test::RecordingProgress again;
    ImportResult r = ImportLogFile(f.db(), settings, log, again);
    ASSERT_TRUE(r.ok()) << r.status.message();
    EXPECT_EQ(r.files[0].duplicates, kept);
    EXPECT_EQ(f.Count(), 6000);
    EXPECT_TRUE(IniFile(settings.importIniPath).HasKey(settings.siteName, "filename"));
}

}  // namespace
}  // namespace quill::import
