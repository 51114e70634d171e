#include "import/import_driver.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/ini_file.h"
#include "base/paths.h"
#include "compressed_logs.h"
#include "site_fixture.h"
#include "support/test_paths.h"

namespace quill::import {
namespace {

namespace fs = std::filesystem;
using test::ImportAs;
using test::ImportFixture;
using test::RecordingProgress;
using test::SiteFixture;

// Copies a fixture into the workspace's log folder.
fs::path CopyToLogs(SiteFixture& f, const std::string& name) {
    fs::path dir = f.ws().SiteLogDir("demo");
    fs::create_directories(dir);
    fs::copy_file(ImportFixture(name), dir / name, fs::copy_options::overwrite_existing);
    return dir / name;
}

TEST(ImportDriverTest, EveryFormatGivesTheSameHits) {
    // The generator wrote the same 200 requests in each format.
    struct Case {
        const char* file;
        LogFormat format;
    } cases[] = {{"combined.log", LogFormat::Common},
                 {"w3c.log", LogFormat::W3C},
                 {"windows.log", LogFormat::Windows},
                 {"iis.log", LogFormat::IIS}};
    std::vector<std::string> reference;
    for (const Case& c : cases) {
        SiteFixture f;
        ImportResult r = ImportAs(f, ImportFixture(c.file), c.format);
        ASSERT_TRUE(r.ok()) << c.file << ": " << r.status.ToString();
        ASSERT_EQ(r.files.size(), 1u);
        const FileResult& fr = r.files[0];
        EXPECT_TRUE(fr.readThrough);
        EXPECT_EQ(fr.linesDropped, 0)
            << c.file << ": " << (fr.dropReasons.empty() ? "" : fr.dropReasons[0]);
        EXPECT_EQ(fr.linesSkipped, c.format == LogFormat::W3C ? 4 : 0) << c.file;
        EXPECT_EQ(fr.hitsStored + fr.duplicates, 200) << c.file;
        EXPECT_EQ(f.Count(), fr.hitsStored);
        // The file type of a path with a query differs by design between the Common format
        // (extension taken before the cut) and the others, so it is left out here.
        std::vector<std::string> rows;
        auto st = f.db().MustPrepare(
            "SELECT USER_NAME, DOMAIN_COUNTRY, COUNTRY_NAME, FILE_NAME, LOG_DATE, LOG_TIME, "
            "RESULT_CODE, "
            "BYTES_TRANSFERRED, IS_IPADDRESS, REFERRER, PLATFORM FROM LOG ORDER BY RECORD_NO");
        while (st.Step()) {
            std::string row;
            for (int i = 0; i < 11; ++i) row += st.Text(i) + "|";
            rows.push_back(row);
        }
        if (reference.empty())
            reference = rows;
        else
            EXPECT_EQ(rows, reference) << c.file;
    }
    ASSERT_FALSE(reference.empty());
}

TEST(ImportDriverTest, DerivedFieldsOfOneLine) {
    SiteFixture f;
    ImportResult r = ImportAs(f, ImportFixture("bad_lines.log"), LogFormat::Common);
    ASSERT_TRUE(r.ok());
    auto st = f.db().MustPrepare(
        "SELECT USER_NAME, DOMAIN_COUNTRY, COUNTRY_NAME, FILE_NAME, FILE_TYPE, LOG_DATE, LOG_TIME, "
        "RESULT_CODE, "
        "BYTES_TRANSFERRED, IS_IPADDRESS, REFERRER, PLATFORM FROM LOG ORDER BY RECORD_NO");
    std::vector<std::string> rows;
    while (st.Step()) {
        std::string row;
        for (int i = 0; i < 12; ++i) row += st.Text(i) + "|";
        rows.push_back(row);
    }
    const std::vector<std::string> expected = {
        "pc1.provider.de|de|Germany|/index.html|.html|2000-10-10|13:55:36|200|2326|0|/"
        "links.html|Windows 98|",
        "192.168.1.20|??|[Unknown]|/files/setup.exe|.exe|2000-10-10|13:55:37|200|0|1||Other/"
        "Unknown|",
        "2001:db8::7|??|[Unknown]|/robots.txt|.txt|2000-10-10|13:55:38|404|209|1|-|Other/Unknown|",
    };
    EXPECT_EQ(rows, expected);
}

TEST(ImportDriverTest, CountryOfAVisitorName) {
    struct Case {
        const char* host;
        const char* domainCountry;
        const char* countryName;
    };
    const Case cases[] = {
        {"WWW.Shop.SE", "se", "Sweden"},  // the label in any letter case
        {"dialup7.provider.de", "de", "Germany"},
        {"box.example", "example", "[Unknown]"},
        {"localhost", "", "[Unknown]"},
    };
    SiteFixture f;
    fs::path log = f.root() / "names.log";
    {
        std::ofstream out(log);
        for (const Case& c : cases)
            out << c.host << " - - [10/Oct/2000:13:55:36 -0700] \"GET / HTTP/1.0\" 200 1\n";
    }
    ImportResult r = ImportAs(f, log, LogFormat::Common);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.candidates.empty());
    for (const Case& c : cases) {
        auto st = f.db().MustPrepare(
            "SELECT DOMAIN_COUNTRY, COUNTRY_NAME, IS_IPADDRESS FROM LOG WHERE USER_NAME = ?1");
        st.Bind(1, c.host);
        ASSERT_TRUE(st.Step()) << c.host;
        EXPECT_EQ(st.Text(0), c.domainCountry) << c.host;
        EXPECT_EQ(st.Text(1), c.countryName) << c.host;
        EXPECT_EQ(st.Int64(2), 0) << c.host;
    }
}

TEST(ImportDriverTest, DroppedLinesAreCountedWithReasons) {
    SiteFixture f;
    ImportResult r = ImportAs(f, ImportFixture("bad_lines.log"), LogFormat::Common);
    ASSERT_EQ(r.files.size(), 1u);
    const FileResult& fr = r.files[0];
    EXPECT_EQ(fr.linesRead, 8);
    EXPECT_EQ(fr.linesSkipped, 1);  // the empty line is no hit, and nothing wrong
    EXPECT_EQ(fr.linesDropped, 3);
    EXPECT_EQ(fr.duplicates, 1);  // same host, file, date and time as line 1
    EXPECT_EQ(fr.hitsStored, 3);
    ASSERT_EQ(fr.dropReasons.size(), 3u);
    EXPECT_EQ(fr.dropReasons[0].rfind("line 3: ", 0), 0u) << fr.dropReasons[0];
    EXPECT_EQ(fr.dropReasons[1].rfind("line 4: date not readable", 0), 0u) << fr.dropReasons[1];
    EXPECT_EQ(fr.dropReasons[2].rfind("line 5: date not readable", 0), 0u) << fr.dropReasons[2];
    // No hit was dated today or 30 December 1899 instead.
    EXPECT_EQ(f.Count("SELECT count(*) FROM LOG WHERE LOG_DATE <> '2000-10-10'"), 0);
}

TEST(ImportDriverTest, W3CDirectivesAndLayoutChanges) {
    SiteFixture f;
    ImportResult r = ImportAs(f, ImportFixture("w3c_directives.log"), LogFormat::W3C);
    ASSERT_TRUE(r.ok());
    const FileResult& fr = r.files[0];
    EXPECT_EQ(fr.linesRead, 12);
    EXPECT_EQ(fr.hitsStored, 3);
    EXPECT_EQ(fr.linesDropped, 1);  // a value too many for the declared fields
    EXPECT_EQ(fr.linesSkipped, 8);  // directives, the server event line, the empty line
    EXPECT_EQ(f.Count("SELECT count(*) FROM LOG WHERE FILE_NAME = '/default.htm' AND LOG_DATE = "
                      "'2000-10-10'"),
              1);
    EXPECT_EQ(
        f.Count(
            "SELECT count(*) FROM LOG WHERE FILE_NAME = '/a.html' AND LOG_DATE = '2000-10-11' AND "
            "DOMAIN_COUNTRY = 'de'"),
        1);
    EXPECT_EQ(
        f.Count(
            "SELECT count(*) FROM LOG WHERE FILE_NAME = '/b.gif' AND LOG_DATE = '2000-10-12' AND "
            "PLATFORM = 'Windows 98' AND BYTES_TRANSFERRED = 512"),
        1);
}

TEST(ImportDriverTest, AnyLineEndAndTheFileStaysAsItWas) {
    SiteFixture f;
    std::string before;
    ASSERT_TRUE(ReadFile(ImportFixture("common_crlf.log"), before));
    ImportResult r = ImportAs(f, ImportFixture("common_crlf.log"), LogFormat::Common);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.files[0].linesRead, 200);
    EXPECT_EQ(r.files[0].linesDropped, 0);
    std::string after;
    ASSERT_TRUE(ReadFile(ImportFixture("common_crlf.log"), after));
    EXPECT_EQ(before, after);
    // Same keys as the LF file of the same requests.
    SiteFixture g;
    ImportAs(g, ImportFixture("combined.log"), LogFormat::Common);
    EXPECT_EQ(f.Count(), g.Count());
}

TEST(ImportDriverTest, SameFileTwiceStoresItsHitsOnce) {
    SiteFixture f;
    ImportResult first = ImportAs(f, ImportFixture("combined.log"), LogFormat::Common);
    const auto hits = f.Hits();
    ImportResult second = ImportAs(f, ImportFixture("combined.log"), LogFormat::Common);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second.files[0].hitsStored, 0);
    EXPECT_EQ(second.files[0].duplicates, first.files[0].hitsStored + first.files[0].duplicates);
    EXPECT_FALSE(second.somethingImported);
    EXPECT_EQ(f.Hits(), hits);
}

TEST(ImportDriverTest, CopiesWithinTheFileAreDuplicates) {
    // The first line of a key is stored, its later copies are not: next to each other or
    // apart, and when the key is stored already.
    SiteFixture f;
    fs::path log = f.root() / "copies.log";
    {
        std::ofstream out(log);
        const char* a =
            "pc1.provider.de - - [10/Oct/2000:13:55:36 -0700] \"GET /a.html HTTP/1.0\" 200 ";
        const char* b =
            "pc1.provider.de - - [10/Oct/2000:13:55:36 -0700] \"GET /b.html HTTP/1.0\" 200 ";
        out << a << "1\n" << a << "2\n" << b << "3\n" << a << "4\n" << b << "5\n";
    }
    ImportResult r = ImportAs(f, log, LogFormat::Common);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.files[0].hitsStored, 2);
    EXPECT_EQ(r.files[0].duplicates, 3);
    EXPECT_EQ(f.Count("SELECT count(*) FROM LOG WHERE BYTES_TRANSFERRED IN (1, 3)"), 2);
    r = ImportAs(f, log, LogFormat::Common);
    EXPECT_EQ(r.files[0].hitsStored, 0);
    EXPECT_EQ(r.files[0].duplicates, 5);
}

TEST(ImportDriverTest, SmallLogForALargeDayFindsItsCopies) {
    // A few lines for a date with many stored hits: the copies are found among them, and
    // a line repeated within the file once.
    SiteFixture f;
    fs::path big = f.root() / "big.log";
    std::ofstream(big) << test::NumberedLogLines(3000);
    ASSERT_TRUE(ImportAs(f, big, LogFormat::Common).ok());
    fs::path small = f.root() / "small.log";
    std::ofstream(small) << test::NumberedLogLines(3, 1000) << test::NumberedLogLines(2, 5000)
                         << test::NumberedLogLines(1, 5000);
    ImportResult r = ImportAs(f, small, LogFormat::Common);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.files[0].hitsStored, 2);
    EXPECT_EQ(r.files[0].duplicates, 4);
    EXPECT_EQ(f.Count(), 3002);
}

TEST(ImportDriverTest, LinesAfterACancelAreStoredFromTheNextMember) {
    // The first member is cancelled in the middle of a batch whose keys were all tested
    // already; the second member holds the same lines, and each of them is stored once.
    SiteFixture f;
    const std::string lines = test::NumberedLogLines(3000);
    fs::path zip = f.root() / "twice.zip";
    test::MakeZip(zip, {{"a.log", lines}, {"b.log", lines}});
    RecordingProgress progress;
    progress.cancelAtLine = 1500;
    ImportResult r = ImportAs(f, zip, LogFormat::Common, progress);
    ASSERT_EQ(r.files.size(), 2u);
    EXPECT_TRUE(r.files[0].cancelled);
    EXPECT_EQ(r.files[0].hitsStored + r.files[1].hitsStored, 3000);
    EXPECT_EQ(f.Count(), 3000);
}

TEST(ImportDriverTest, ZipWithSeveralMembers) {
    SiteFixture f;
    fs::path zip = CopyToLogs(f, "three_logs.zip");
    RecordingProgress progress;
    ImportResult r = ImportAs(f, zip, LogFormat::Common, progress);
    ASSERT_TRUE(r.ok()) << r.status.ToString();
    ASSERT_EQ(r.files.size(), 3u);
    EXPECT_EQ(progress.files,
              (std::vector<std::string>{"access-1.log", "access-2.log", "escape-3.log"}));
    int64_t lines = 0;
    for (const FileResult& fr : r.files) {
        // Every member is named inside the archive, whatever path it was stored with.
        EXPECT_EQ(fr.path.string().rfind(zip.string() + "/", 0), 0u) << fr.path;
        lines += fr.linesRead;
    }
    EXPECT_EQ(lines, 90);
    // Read as streams: nothing was written beside the archive or anywhere above it.
    EXPECT_EQ(std::distance(fs::directory_iterator(zip.parent_path()), fs::directory_iterator()),
              1);
    EXPECT_FALSE(fs::exists(zip.parent_path().parent_path() / "escape-3.log"));
    // The bookkeeping ends with the last member and the archive's stamp.
    IniFile ini(f.root() / "import.ini");
    EXPECT_EQ(fs::path(ini.ReadString("demo", "filename")).filename(), "escape-3.log");
    EXPECT_EQ(ini.ReadInteger("demo", "filesize", 0), static_cast<long long>(fs::file_size(zip)));
    EXPECT_EQ(ini.ReadInteger("demo", "importcount", 0), 20);
    EXPECT_EQ(ini.ReadString("demo", "filedate").size(), 10u);
}

TEST(ImportDriverTest, UnreadableZipImportsNothing) {
    SiteFixture f;
    ImportResult r = ImportAs(f, CopyToLogs(f, "not_a_zip.zip"), LogFormat::Common);
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.status.ok());
    EXPECT_TRUE(r.files.empty());
    EXPECT_EQ(f.Count(), 0);
}

TEST(ImportDriverTest, MissingFile) {
    SiteFixture f;
    ImportResult r = ImportAs(f, f.root() / "nothing.log", LogFormat::Common);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.status.code(), StatusCode::kNotFound);
}

TEST(ImportDriverTest, FormatPrompt) {
    SiteFixture f;
    ImportSettings s = f.Settings();
    s.logFormat = LogFormat::Prompt;
    RecordingProgress progress;
    int asked = 0;
    s.promptFormat = [&]() -> std::optional<LogFormat> {
        ++asked;
        return std::nullopt;
    };
    ImportResult r = ImportLogFile(f.db(), s, ImportFixture("w3c.log"), progress);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.status.code(), StatusCode::kCancelled);
    EXPECT_EQ(f.Count(), 0);
    s.promptFormat = [&]() -> std::optional<LogFormat> {
        ++asked;
        return LogFormat::W3C;
    };
    r = ImportLogFile(f.db(), s, ImportFixture("w3c.log"), progress);
    EXPECT_TRUE(r.ok());
    EXPECT_GT(f.Count(), 0);
    EXPECT_EQ(asked, 2);
}

TEST(ImportDriverTest, CancelThenReimportEqualsOneImport) {
    SiteFixture whole;
    ImportAs(whole, ImportFixture("combined.log"), LogFormat::Common);

    SiteFixture f;
    RecordingProgress progress;
    progress.cancelAtLine = 120;
    ImportResult r = ImportAs(f, ImportFixture("combined.log"), LogFormat::Common, progress);
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_TRUE(r.files[0].cancelled);
    EXPECT_TRUE(r.ok());  // a cancelled file counts as read through
    EXPECT_EQ(r.files[0].linesRead, 120);
    EXPECT_EQ(f.Count(), r.files[0].hitsStored);  // what was stored was committed
    EXPECT_LT(f.Count(), whole.Count());

    ImportAs(f, ImportFixture("combined.log"), LogFormat::Common);
    EXPECT_EQ(f.Hits(), whole.Hits());
}

TEST(ImportDriverTest, CancelEndsOnlyTheCurrentFile) {
    SiteFixture f;
    RecordingProgress progress;
    progress.cancelAtLine = 10;
    progress.cancelInFile = 1;
    ImportResult r = ImportAs(f, CopyToLogs(f, "three_logs.zip"), LogFormat::Common, progress);
    ASSERT_EQ(r.files.size(), 3u);
    EXPECT_FALSE(r.files[0].cancelled);
    EXPECT_TRUE(r.files[1].cancelled);
    EXPECT_EQ(r.files[1].linesRead, 10);
    EXPECT_FALSE(r.files[2].cancelled);
    EXPECT_EQ(r.files[2].linesRead, 20);
}

TEST(ImportDriverTest, CandidatesAndTheDnsCache) {
    SiteFixture f;
    ASSERT_TRUE(f.db()
                    .Exec("INSERT INTO DNS (IP_ADDRESS, HOST_NAME) VALUES ('192.168.1.20', "
                          "'dialup7.provider.de'),"
                          "('2001:db8::7', 'Not Resolved')")
                    .ok());
    ImportSettings s = f.Settings();
    s.autoResolveIP = true;
    s.dontDoUnresolved = true;
    RecordingProgress progress;
    ImportResult r = ImportLogFile(f.db(), s, ImportFixture("bad_lines.log"), progress);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.candidates.empty());  // one address cached by name, the other as not resolvable
    EXPECT_TRUE(r.runResolution);
    EXPECT_EQ(f.Count("SELECT count(*) FROM LOG WHERE USER_NAME = 'dialup7.provider.de' AND "
                      "IS_IPADDRESS = 0 AND "
                      "DOMAIN_COUNTRY = 'de' AND COUNTRY_NAME = 'Germany'"),
              1);

    SiteFixture g;
    s = g.Settings();
    s.autoResolveIP = false;
    r = ImportLogFile(g.db(), s, ImportFixture("combined.log"), progress);
    EXPECT_FALSE(r.runResolution);
    ASSERT_FALSE(r.candidates.empty());
    EXPECT_TRUE(std::is_sorted(r.candidates.begin(), r.candidates.end()));
    EXPECT_EQ(std::adjacent_find(r.candidates.begin(), r.candidates.end()), r.candidates.end());
    EXPECT_EQ(static_cast<int64_t>(r.candidates.size()),
              g.Count("SELECT count(DISTINCT USER_NAME) FROM LOG WHERE IS_IPADDRESS = 1"));
    EXPECT_GT(
        g.Count("SELECT count(*) FROM LOG WHERE IS_IPADDRESS = 1 AND USER_NAME LIKE '%:%' AND "
                "DOMAIN_COUNTRY = '??' AND COUNTRY_NAME = '[Unknown]'"),
        0);
}

TEST(ImportDriverTest, TimeAdjustmentAndHostFilter) {
    SiteFixture f;
    ImportSettings s = f.Settings();
    s.timeAdjustment = -14;
    RecordingProgress progress;
    ImportLogFile(f.db(), s, ImportFixture("bad_lines.log"), progress);
    EXPECT_EQ(
        f.Count("SELECT count(*) FROM LOG WHERE LOG_DATE = '2000-10-09' AND LOG_TIME = '23:55:36'"),
        1);

    SiteFixture g;
    s = g.Settings();
    s.logFormat = LogFormat::Windows;
    s.filterOnHostname = true;
    s.httpAddress = "WWW.SITE.EXAMPLE";
    ImportResult r = ImportLogFile(g.db(), s, ImportFixture("windows.log"), progress);
    EXPECT_EQ(r.files[0].linesSkipped, 0);
    s.httpAddress = "www.other.example";
    SiteFixture h;
    r = ImportLogFile(h.db(), s, ImportFixture("windows.log"), progress);
    EXPECT_EQ(r.files[0].linesSkipped, 200);
    EXPECT_EQ(h.Count(), 0);
}

TEST(ImportDriverTest, BatchCommitsAndStatusLines) {
    SiteFixture f;
    ImportSettings s = f.Settings();
    s.batchRows = 50;
    RecordingProgress progress;
    ImportLogFile(f.db(), s, ImportFixture("combined.log"), progress);
    // Batches are checked every 512 lines: the small file commits only at the end.
    ASSERT_FALSE(progress.statusLines.empty());
    EXPECT_EQ(progress.statusLines.back(), "Commit Transactions...");
}

TEST(ImportDriverTest, LargeFileIntoEmptySiteEndsWithEveryIndex) {
    // Large enough for the indexes to be built at the end, the duplicate key's included;
    // the file repeats some of its own lines, so the copies are removed at the end.
    SiteFixture f;
    const auto indexes = f.IndexNames();
    ASSERT_GE(indexes.size(), 11u);
    fs::path big = f.root() / "big.log";
    {
        std::ofstream out(big);
        auto line = [&](int i, int bytes) {
            out << "host" << i % 997 << ".example.de - - [0" << 1 + i % 9
                << "/Mar/2024:" << 10 + i % 13 << ":" << 10 + i % 50 << ":" << 10 + i % 47
                << " +0000] \"GET /page" << i % 1000 << ".html HTTP/1.1\" 200 " << bytes << "\n";
        };
        for (int i = 0; i < 30000; ++i) line(i, i);
        for (int i = 0; i < 700; ++i) line(i * 7, 999999);  // later copies of a key
    }
    ImportSettings s = f.Settings();
    s.batchRows = 5000;
    RecordingProgress progress;
    ImportResult r = ImportLogFile(f.db(), s, big, progress);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(f.IndexNames(), indexes);
    EXPECT_EQ(r.files[0].hitsStored + r.files[0].duplicates, 30700);
    EXPECT_GE(r.files[0].duplicates, 700);
    EXPECT_EQ(f.Count(), r.files[0].hitsStored);
    EXPECT_NE(
        std::find(progress.statusLines.begin(), progress.statusLines.end(), "Building Indexes..."),
        progress.statusLines.end());
    // The index phase names each index as it is built.
    const std::string count = std::to_string(indexes.size());
    for (const std::string& line :
         {"Building index 1 of " + count, "Building index " + count + " of " + count})
        EXPECT_NE(std::find(progress.statusLines.begin(), progress.statusLines.end(), line),
                  progress.statusLines.end())
            << line;
    EXPECT_EQ(f.db().QueryString("PRAGMA log_db.integrity_check")->value_or(""), "ok");

    // The same rows as an import that tests every line as it goes: the first of each key.
    SiteFixture live;
    s = live.Settings();
    s.allowDeferredIndexes = false;
    ImportResult l = ImportLogFile(live.db(), s, big, progress);
    EXPECT_EQ(l.files[0].duplicates, r.files[0].duplicates);
    EXPECT_EQ(live.Hits(), f.Hits());

    // An index lost (an import killed while its indexes were put off) comes back; lost with
    // the duplicate key's index, copies stored meanwhile go.
    ASSERT_TRUE(
        f.db()
            .Exec("DROP INDEX log_db.ByReferrer; DROP INDEX log_db.ByDomainDateTimeFileName")
            .ok());
    ASSERT_TRUE(f.db()
                    .Exec("INSERT INTO LOG (USER_NAME, FILE_NAME, LOG_DATE, LOG_TIME) SELECT "
                          "USER_NAME, FILE_NAME, LOG_DATE, LOG_TIME FROM LOG WHERE "
                          "RECORD_NO % 100 = 0")
                    .ok());
    ASSERT_TRUE(EnsureLogIndexes(f.db()).ok());
    EXPECT_EQ(f.IndexNames(), indexes);
    EXPECT_EQ(live.Hits(), f.Hits());
}

}  // namespace
}  // namespace quill::import
