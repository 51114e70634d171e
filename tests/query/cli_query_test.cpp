// The query and book commands against a workspace on disk.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "cli/command.h"
#include "store/schema.h"
#include "store/sites.h"
#include "store/workspace.h"
#include "support/hit_writer.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace quill::cli {
namespace {

namespace fs = std::filesystem;

// Reading in binary keeps the CRLF record ends of the comma-separated output exactly as written.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class CliQueryTest : public ::testing::Test {
protected:
    // Each test builds a fresh workspace in a temporary folder. It has a Data folder with the
    // queries and countries tables, two sites (alpha, then beta), and three hits in alpha's log.
    void SetUp() override {
        fs::path data = m_dir.path() / "Data";
        fs::create_directories(data);
        ASSERT_TRUE(store::CreateQueriesTable(data).ok());
        ASSERT_TRUE(store::CreateCountriesTable(data).ok());
        {
            store::Workspace ws(m_dir.path());
            ASSERT_TRUE(ws.Startup().ok());
            for (const char* name : {"alpha", "beta"}) {
                store::Site site;
                site.name = name;
                site.httpAddress = "www.example.com";
                site.ftpAddress = "ftp.example.com";
                site.userName = "u";
                Status s = store::CreateSite(ws, site, "");
                ASSERT_TRUE(s.ok()) << s.message();
            }
            ASSERT_TRUE(ws.Shutdown().ok());
        }
        // Germany's hit on 1 January carries 1,234,567 bytes to show thousands separators. Cote
        // d'Ivoire's name holds a quote, and France's file name holds a comma, for the quoting
        // tests.
        auto db = store::Database::Open(data / "alpha" / "log.dat");
        ASSERT_TRUE(db.ok());
        test::HitWriter hits(*db);
        hits.Add(test::Hit{}
                     .User("a.de")
                     .Country("Germany")
                     .File("/i.html")
                     .Date("2024-01-01")
                     .Time("10:00:00")
                     .Bytes(1234567));
        hits.Add(test::Hit{}
                     .User("b.ci")
                     .Country("Cote d'Ivoire")
                     .File("/i.html")
                     .Date("2024-01-05")
                     .Time("11:00:00")
                     .Bytes(10)
                     .Referrer("http://x/"));
        hits.Add(test::Hit{}
                     .User("c.fr")
                     .Country("France")
                     .File("/b,c.html")
                     .Date("2024-02-01")
                     .Time("12:00:00")
                     .Bytes(20)
                     .Referrer(""));
    }

    // Both streams are cleared first, so each call's output is compared on its own. The context
    // points at the temporary workspace, and the exit code is returned.
    int Run(std::vector<std::string> argv) {
        m_out.str("");
        m_err.str("");
        Context ctx(m_out, m_err);
        ctx.workspaceDir = m_dir.path().string();
        return RunCommandLine(ctx, argv);
    }

    test::TempDir m_dir;
    std::ostringstream m_out, m_err;
};

// The "^" line is where the country and date-range conditions go, after the WHERE line.
constexpr const char* kByCountry =
    "SELECT USER_NAME, BYTES_TRANSFERRED FROM LOG\nWHERE\n^\n{GETCOUNTRYNAME}\n{GETDATERANGE}\n"
    "ORDER BY USER_NAME";

// Only a.de is in Germany in January. The default table shows captions and formatted numbers and
// ends with a count line. CSV writes only the data rows with CRLF and sends the count to the error
// stream, while JSON keeps the column names and raw numbers.
TEST_F(CliQueryTest, EachOutputFormat) {
    std::vector<std::string> base = {"query",     "--site",  "alpha",   kByCountry,
                                     "--country", "Germany", "--range", "2024-01-01..2024-01-31"};
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> v = base;
        v.insert(v.end(), extra.begin(), extra.end());
        return v;
    };

    ASSERT_EQ(Run(with({})), kExitOk) << m_err.str();
    EXPECT_EQ(m_out.str(),
              "User  Bandwidth\n"
              "----  ---------\n"
              "a.de  1,234,567\n"
              "1 Matching Records\n");

    ASSERT_EQ(Run(with({"--format", "csv"})), kExitOk) << m_err.str();
    EXPECT_EQ(m_out.str(), "a.de,1234567\r\n");
    EXPECT_NE(m_err.str().find("1 Matching Records"), std::string::npos);

    ASSERT_EQ(Run(with({"--format", "json"})), kExitOk) << m_err.str();
    EXPECT_EQ(m_out.str(), "[\n {\"USER_NAME\": \"a.de\", \"BYTES_TRANSFERRED\": 1234567}\n]\n");

    ASSERT_EQ(Run(with({"--format", "html"})), kExitOk) << m_err.str();
    EXPECT_NE(m_out.str().find("<th>Bandwidth</th>"), std::string::npos);
    EXPECT_NE(m_out.str().find("<title>Query - alpha</title>"), std::string::npos);

    // An .xlsx path given to --out picks the workbook format with no --format. The Python script
    // prints the sheet as JSON, with the captions as its first row.
    fs::path xlsx = m_dir.path() / "out.xlsx";
    ASSERT_EQ(Run(with({"--out", xlsx.string()})), kExitOk) << m_err.str();
    std::string cmd = "/usr/bin/python3 " + (test::DataDir() / "query" / "read_xlsx.py").string() +
                      " " + xlsx.string();
    // At most 1023 bytes of the script's output are read, and a non-zero status from pclose fails
    // the test.
    FILE* f = popen(cmd.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char buf[1024] = {};
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    ASSERT_EQ(pclose(f), 0);
    EXPECT_EQ(std::string(buf, n),
              "{\"Sheet1\": [[\"User\", \"Bandwidth\"], [\"a.de\", 1234567]]}\n");

    // A workbook can only go to a file, so --format xlsx without --out is a usage error.
    EXPECT_EQ(Run(with({"--format", "xlsx"})), kExitUsage);  // xlsx needs --out
}

TEST_F(CliQueryTest, MacroWithoutOptionNamesTheOption) {
    // {GETDATERANGE} has no --range answer here, so the usage message names the options to give. A
    // range whose end comes before its start is also a usage error.
    EXPECT_EQ(Run({"query", "--site", "alpha", kByCountry, "--country", "Germany"}), kExitUsage);
    EXPECT_NE(m_err.str().find("--from and --to"), std::string::npos) << m_err.str();
    EXPECT_EQ(Run({"query", "--site", "alpha", kByCountry, "--country", "x", "--range",
                   "2024-02-01..2024-01-01"}),
              kExitUsage);
    EXPECT_NE(m_err.str().find("The ending date must be after the beginning date"),
              std::string::npos);
}

// A DELETE meant for one visitor whose "^" line was forgotten would delete every hit: it is
// refused before it runs, typed in or taken from the book.
TEST_F(CliQueryTest, MacroWithoutMarkerLineIsRefusedAndNothingChanges) {
    // The WHERE line is followed directly by the macro line, with no "^" line between. The refusal
    // names both the macro and the "^" marker.
    const std::string del = "DELETE FROM LOG\nWHERE\n{GETUSERNAME}";
    EXPECT_EQ(Run({"query", "--site", "alpha", del, "--user", "a.de"}), kExitUsage);
    EXPECT_NE(m_err.str().find("{GETUSERNAME}"), std::string::npos) << m_err.str();
    EXPECT_NE(m_err.str().find("\"^\""), std::string::npos) << m_err.str();

    // Saving such text in the book is allowed. The marker check refuses it when the book entry is
    // run.
    ASSERT_EQ(Run({"book", "save", "Forget one", "--sql", del}), kExitOk) << m_err.str();
    EXPECT_EQ(Run({"query", "--site", "alpha", "--book", "Forget one", "--user", "a.de"}),
              kExitUsage);

    // All three hits remain, so neither refused DELETE ran.
    ASSERT_EQ(Run({"query", "--site", "alpha", "SELECT COUNT(*) AS N FROM LOG", "--format", "csv"}),
              kExitOk);
    EXPECT_EQ(m_out.str(), "3\r\n");

    // With its line the same statement deletes the one visitor's hit.
    ASSERT_EQ(Run({"query", "--site", "alpha", "DELETE FROM LOG\nWHERE\n^\n{GETUSERNAME}", "--user",
                   "a.de"}),
              kExitOk)
        << m_err.str();
    // Only a.de's hit is gone: three hits become two.
    ASSERT_EQ(Run({"query", "--site", "alpha", "SELECT COUNT(*) AS N FROM LOG", "--format", "csv"}),
              kExitOk);
    EXPECT_EQ(m_out.str(), "2\r\n");
}

// A log line can carry ESC and BEL (a visitor's referrer that clears the screen and sets the
// window title) and bytes that are not UTF-8: the table shows them visibly, JSON stays valid.
TEST_F(CliQueryTest, TableAndJsonCarryNoControlCodesAndOnlyUtf8) {
    {
        // The hit is written straight into alpha's log, so its referrer reaches the query output
        // byte for byte.
        auto db = store::Database::Open(m_dir.path() / "Data" / "alpha" / "log.dat");
        ASSERT_TRUE(db.ok());
        test::HitWriter(*db).Add(test::Hit{}
                                     .User("evil")
                                     .Date("2024-03-01")
                                     .Time("10:00:00")
                                     .Referrer("\x1B]0;owned\x07\x1B[2J caf\xE9 \x7F\xC2\x9B"));
    }
    const std::string sql = "SELECT USER_NAME, REFERRER FROM LOG WHERE USER_NAME = 'evil'";
    ASSERT_EQ(Run({"query", "--site", "alpha", sql}), kExitOk) << m_err.str();
    std::string table = m_out.str();
    // In the table, control codes become visible backslash escapes. Bytes that are not UTF-8
    // become UTF-8 characters.
    EXPECT_EQ(table.find('\x1B'), std::string::npos) << table;
    EXPECT_EQ(table.find('\x07'), std::string::npos) << table;
    EXPECT_NE(table.find("\\x1B]0;owned\\x07\\x1B[2J caf\xC3\xA9 \\x7F\\u009B"), std::string::npos)
        << table;

    ASSERT_EQ(Run({"query", "--site", "alpha", sql, "--format", "json"}), kExitOk);
    EXPECT_EQ(m_out.str(),
              "[\n {\"USER_NAME\": \"evil\", \"REFERRER\": "
              "\"\\u001b]0;owned\\u0007\\u001b[2J caf\xC3\xA9 \\u007f\\u009b\"}\n]\n");

    // The comma-separated output guards formulas unless --raw is given.
    ASSERT_EQ(Run({"query", "--site", "alpha", "SELECT '=1+1' AS f", "--format", "csv"}), kExitOk);
    // The leading apostrophe keeps a spreadsheet from running the cell, and --raw writes the text
    // exactly as stored.
    EXPECT_EQ(m_out.str(), "'=1+1\r\n");
    ASSERT_EQ(Run({"query", "--site", "alpha", "SELECT '=1+1' AS f", "--format", "csv", "--raw"}),
              kExitOk);
    EXPECT_EQ(m_out.str(), "=1+1\r\n");
}

TEST_F(CliQueryTest, QuotedValuesAndErrorsAndSites) {
    // The country's quote is carried inside a quoted literal, so the condition matches b.ci
    // instead of breaking the statement.
    ASSERT_EQ(
        Run({"query", "--site", "alpha", "SELECT USER_NAME FROM LOG\nWHERE\n^\n{GETCOUNTRYNAME}",
             "--country", "Cote d'Ivoire", "--format", "csv"}),
        kExitOk)
        << m_err.str();
    EXPECT_EQ(m_out.str(), "b.ci\r\n");

    // A statement the database cannot parse fails with the syntax-error message, while an unknown
    // site is a usage error.
    EXPECT_EQ(Run({"query", "--site", "alpha", "SELEC * FROM LOG"}), kExitFailure);
    EXPECT_NE(m_err.str().find("The Query Expression contains a syntax error"), std::string::npos);
    EXPECT_EQ(Run({"query", "--site", "nosuch", "SELECT 1"}), kExitUsage);

    // beta, created last, is the active site; --site reads another site's hits without
    // changing that.
    ASSERT_EQ(Run({"query", "SELECT COUNT(*) AS N FROM LOG", "--format", "csv"}), kExitOk);
    EXPECT_EQ(m_out.str(), "0\r\n");
    ASSERT_EQ(Run({"query", "--site", "alpha", "SELECT COUNT(*) AS N FROM LOG", "--format", "csv"}),
              kExitOk);
    EXPECT_EQ(m_out.str(), "3\r\n");
    ASSERT_EQ(Run({"query", "SELECT COUNT(*) AS N FROM LOG", "--format", "csv"}), kExitOk);
    EXPECT_EQ(m_out.str(), "0\r\n");

    // The comma-separated file quotes a value holding a comma.
    fs::path csv = m_dir.path() / "files";
    // The path has no extension, so --format csv decides the format. RECORD_NO order is insertion
    // order, and only the file name holding a comma is quoted.
    ASSERT_EQ(Run({"query", "--site", "alpha", "SELECT FILE_NAME FROM LOG ORDER BY RECORD_NO",
                   "--out", csv.string(), "--format", "csv"}),
              kExitOk);
    EXPECT_EQ(ReadFile(csv), "/i.html\r\n/i.html\r\n\"/b,c.html\"\r\n");
}

TEST_F(CliQueryTest, BookSaveOverwriteListShowDeleteAndRun) {
    // The first save stores the metadata for Top. Saving a second time under the same name fails
    // without --overwrite, and --for-site must name an existing site.
    ASSERT_EQ(Run({"book", "save", "Top", "--sql", kByCountry, "--author", "me", "--for-site",
                   "alpha", "--description", "d"}),
              kExitOk)
        << m_err.str();
    ASSERT_EQ(Run({"book", "save", "All", "--sql", "SELECT 1"}), kExitOk);
    EXPECT_EQ(Run({"book", "save", "Top", "--sql", "SELECT 2"}), kExitFailure);
    EXPECT_NE(m_err.str().find("A Query named Top already exists"), std::string::npos);
    EXPECT_EQ(Run({"book", "save", "X", "--sql", "SELECT 2", "--for-site", "nosuch"}), kExitUsage);

    // The list is in name order, with the name, the site (or "( All Sites )") and the author
    // separated by tabs. With --site, only entries saved for that site are listed, without the All
    // Sites entry.
    ASSERT_EQ(Run({"book", "list"}), kExitOk);
    EXPECT_EQ(m_out.str(), "All\t( All Sites )\t\nTop\talpha\tme\n");
    ASSERT_EQ(Run({"book", "list", "--site", "alpha"}), kExitOk);
    EXPECT_EQ(m_out.str(), "Top\n");
    ASSERT_EQ(Run({"book", "show", "Top"}), kExitOk);
    EXPECT_NE(m_out.str().find("{GETCOUNTRYNAME}"), std::string::npos);  // stored unexpanded

    // The book's macros take the options given with the run. A single date as --range limits the
    // hits to that day, leaving c.fr's 20 bytes.
    ASSERT_EQ(Run({"query", "--site", "alpha", "--book", "Top", "--country", "France", "--range",
                   "2024-02-01", "--format", "csv"}),
              kExitOk)
        << m_err.str();
    EXPECT_EQ(m_out.str(), "c.fr,20\r\n");

    // --overwrite replaces the stored text. Running the entry without --site uses the active site,
    // and SELECT 2 reads no hits.
    ASSERT_EQ(Run({"book", "save", "Top", "--sql", "SELECT 2 AS two", "--overwrite"}), kExitOk);
    ASSERT_EQ(Run({"query", "--book", "Top", "--format", "csv"}), kExitOk);
    EXPECT_EQ(m_out.str(), "2\r\n");

    // Deleting a name that is already gone fails, and running it from the book is then a usage
    // error.
    ASSERT_EQ(Run({"book", "delete", "Top"}), kExitOk);
    EXPECT_EQ(Run({"book", "delete", "Top"}), kExitFailure);
    EXPECT_EQ(Run({"query", "--book", "Top"}), kExitUsage);
}

}  // namespace
}  // namespace quill::cli
