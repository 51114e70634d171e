// Document names over a real LOG and docnames table, with pages served by
// `python3 -m http.server` on loopback.
#include "maint/doc_names.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "store/schema.h"
#include "store/sqlite_db.h"
#include "support/peer_process.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

namespace quill::maint {
namespace {

namespace fs = std::filesystem;

// Each test gets fresh LOG and docnames table files in its own temporary directory. Both are
// attached to one in-memory connection, so tests read and write them through db.
class DocNames : public ::testing::Test {
protected:
    void SetUp() override {
        // Both table files are created first. The loop below attaches each one by the file name
        // and schema that store::Info gives for it.
        ASSERT_TRUE(store::CreateLogTable(tmp.path()).ok());
        ASSERT_TRUE(store::CreateDocNamesTable(tmp.path()).ok());
        // The ":memory:" main database holds nothing the tests use. All rows live in the attached
        // files under tmp.
        auto opened = store::Database::Open(":memory:");
        ASSERT_TRUE(opened);
        db = std::move(*opened);
        for (store::Table t : {store::Table::Log, store::Table::DocNames})
            ASSERT_TRUE(db.Attach(tmp / store::Info(t).fileName, store::Info(t).schema).ok());
    }
    // Adds one LOG row with only FILE_NAME set. A null pointer stores SQL NULL rather than an
    // empty string, so both cases can be tested.
    void Hit(const char* file) {
        auto st = db.MustPrepare("INSERT INTO LOG (FILE_NAME) VALUES (?1)");
        if (file)
            st.Bind(1, file);
        else
            st.BindNull(1);
        st.Run();
    }
    // Writes a docnames row directly, without BuildDocNameList, to seed aliases that a test
    // expects to be kept or replaced.
    void Row(const std::string& real, const std::string& alias) {
        db.MustPrepare("INSERT INTO docnames (DOC_REALNAME, DOC_ALIAS) VALUES (?1, ?2)")
            .Bind(1, real)
            .Bind(2, alias)
            .Run();
    }
    // Returns the whole docnames table keyed by DOC_REALNAME. A NULL alias is shown as "<null>",
    // so it differs from an empty alias.
    std::map<std::string, std::string> Rows() {
        std::map<std::string, std::string> rows;
        auto st = db.MustPrepare("SELECT DOC_REALNAME, DOC_ALIAS FROM docnames");
        while (st.Step()) rows[st.Text(0)] = st.IsNull(1) ? "<null>" : st.Text(1);
        return rows;
    }
    test::TempDir tmp;
    store::Database db;
};

// Six hits hold three distinct non-empty names; the empty and the NULL FILE_NAME get no row.
// "/a.htm" already has a row, so only two rows are added and "Page A" survives. New rows get a
// NULL alias.
TEST_F(DocNames, BuildListAddsEachFileOnceAndKeepsNames) {
    for (const char* f : std::initializer_list<const char*>{"/index.html", "/index.html",
                                                            "/logo.gif", "", nullptr, "/a.htm"})
        Hit(f);
    Row("/a.htm", "Page A");
    Result<int> added = BuildDocNameList(db);
    ASSERT_TRUE(added) << added.status().message();
    EXPECT_EQ(*added, 2);
    EXPECT_EQ(Rows(),
              (std::map<std::string, std::string>{
                  {"/a.htm", "Page A"}, {"/index.html", "<null>"}, {"/logo.gif", "<null>"}}));
    // A second build finds nothing new and returns 0, so repeating it does no harm.
    EXPECT_EQ(*BuildDocNameList(db), 0);
    // Emptying removes every row, named ones included.
    ASSERT_TRUE(EmptyDocNameList(db).ok());
    EXPECT_TRUE(Rows().empty());
}

// Tag names match in any letter case. Inside the title, line breaks are dropped but other spaces
// stay, so "Annual \n  Report" keeps three spaces. Only the first title counts. A title that is
// absent or never closed gives nullopt, while an empty title gives "".
TEST(PageTitle, TheTitleRule) {
    struct Case {
        const char* source;
        std::optional<std::string> title;
    } cases[] = {
        {"<HTML><HEAD><TITLE>Home Page</TITLE></HEAD>", "Home Page"},
        {"<html>\n<head><Title>Annual \n  Report</tITLE>\n</head>", "Annual   Report"},
        {"<title>Two\r\nLines</title>\r\n", "TwoLines"},
        // Lines between the opening and the closing line are not used.
        {"<title>A\nmiddle\nB</title>", "AB"},
        {"<title>  spaced  </title>", "  spaced  "},
        {"<title></title>", ""},
        {"<p>no title here</p>", std::nullopt},
        {"<title>never closed\n<body>", std::nullopt},
        {"<title>first</title><title>second</title>", "first"},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(PageTitle(c.source), c.title) << c.source;
}

// The address may carry a scheme in any letter case, a port, an IPv6 literal or a base path. The
// document path goes under it: a leading "/" is added when missing, and the path is
// percent-encoded so that space, "?", "#", CR and LF cannot end it, while a leading "@" or "//"
// stays in the path instead of changing the host. An existing "%20" is kept, but a "%" not
// followed by hex becomes "%25". User info in the address and a port above 65535 are refused.
TEST(DocumentUrl, OnlyThePathComesFromTheDocument) {
    struct Case {
        const char* address;
        const char* path;
        const char* url;  // nullptr: refused
    } cases[] = {
        {"www.example.org", "/index.html", "http://www.example.org/index.html"},
        {"HTTP://www.example.org", "index.html", "http://www.example.org/index.html"},
        {"127.0.0.1:8080", "/a.htm", "http://127.0.0.1:8080/a.htm"},
        {"www.example.org/~ann/", "/a.htm", "http://www.example.org/~ann/a.htm"},
        {"[::1]:81", "/a.htm", "http://[::1]:81/a.htm"},
        {"www.example.org", "/a b.htm", "http://www.example.org/a%20b.htm"},
        {"www.example.org", "/x%20y.htm", "http://www.example.org/x%20y.htm"},
        {"www.example.org", "/100%.htm", "http://www.example.org/100%25.htm"},
        {"www.example.org", "/a?b#c.htm", "http://www.example.org/a%3Fb%23c.htm"},
        {"www.example.org", "@evil.example/x.htm", "http://www.example.org/@evil.example/x.htm"},
        {"www.example.org", "//evil.example/x.htm", "http://www.example.org//evil.example/x.htm"},
        {"www.example.org", "/\r\nHost: evil.example",
         "http://www.example.org/%0D%0AHost:%20evil.example"},
        {"user@evil.example", "/a.htm", nullptr},
        {"www.example.org:99999", "/a.htm", nullptr},
    };
    for (const Case& c : cases) {
        Result<std::string> url = DocumentUrl(c.address, c.path);
        if (c.url) {
            ASSERT_TRUE(url) << c.address << " " << c.path;
            EXPECT_EQ(*url, c.url);
        } else {
            EXPECT_FALSE(url) << c.address;
        }
    }
}

// Only ".htm", ".html" and ".shtml" in lower case, on the last path segment, count. A dot in a
// directory name does not matter, a trailing "/" leaves the last segment empty, and "/htm" has no
// dot.
TEST(IsWebPage, LowerCaseExtensionsOfTheLastSegment) {
    for (const char* p : {"/a.htm", "/b.html", "/c.shtml", "d.htm", "/dir.x/e.html"})
        EXPECT_TRUE(IsWebPage(p)) << p;
    for (const char* p : {"/A.HTM", "/b.Html", "/logo.gif", "/dir.htm/", "/", "", "/htm"})
        EXPECT_FALSE(IsWebPage(p)) << p;
}

// Writes a small site to disk and serves it with Python's http.server on loopback. Port 0 lets the
// system choose a free port, and peer->address() gives the tests the address to use. docnames is
// seeded with rows that cover each naming outcome.
class AutoName : public DocNames {
protected:
    void SetUp() override {
        DocNames::SetUp();
        const fs::path site = tmp / "site";
        test::WriteTestFile(site / "upper.html",
                            "<HTML><HEAD><TITLE>Home Page</TITLE></HEAD></HTML>\n");
        test::WriteTestFile(site / "split.htm",
                            "<html><head><title>Annual\nReport</title></head>\n");
        test::WriteTestFile(site / "none.html", "<html><body>no title</body></html>\n");
        // The upper-case extension fails IsWebPage, so this file is never requested even though it
        // exists.
        test::WriteTestFile(site / "CAPS.HTM", "<title>Should not be fetched</title>\n");
        test::WriteTestFile(site / "named.htm", "<title>Fetched anyway</title>\n");
        test::WriteTestFile(site / "self.htm", "<title>Fetched again</title>\n");
        test::WriteTestFile(site / "a page.htm", "<title>With a blank</title>\n");
        // A 60-character title, to show that names are cut to 40 characters.
        test::WriteTestFile(site / "long.htm", "<title>" + std::string(60, 'x') + "</title>\n");
        // A folder named like a page: the server redirects to "/folder.htm/".
        test::WriteTestFile(site / "folder.htm" / "index.html",
                            "<title>Behind a redirect</title>\n");
        test::WriteTestFile(site / "logo.gif", "GIF89a");
        peer = std::make_unique<test::PeerProcess>(
            std::vector<std::string>{"/usr/bin/python3", "-u", "-m", "http.server", "0", "--bind",
                                     "127.0.0.1", "--directory", site.string()},
            "python3 -m http.server", "Serving HTTP on %*s port %d");
        // These rows start with empty aliases. "/missing.htm" has no file behind it, and "" and
        // "/" are not web pages.
        for (const char* path : {"/upper.html", "/split.htm", "/none.html", "/missing.htm",
                                 "/CAPS.HTM", "/a page.htm", "/long.htm", "/folder.htm", "", "/"})
            Row(path, "");
        // Rows that already have an alias. A non-page alias ("Logo") is still replaced by the
        // path. A page alias that differs from the path is left alone while skipNamed is on, but
        // an alias equal to its own path does not stop a fetch.
        Row("/logo.gif", "Logo");
        Row("/named.htm", "Our Products");
        Row("/self.htm", "/self.htm");
        // This path has no leading "/". It is requested with one added, and no such file exists.
        Row("split2.htm", "");
    }
    std::unique_ptr<test::PeerProcess> peer;
};

TEST_F(AutoName, NamesPagesFromTheirTitles) {
    AutoNameOptions o;
    o.httpAddress = peer->address();
    std::vector<std::string> worked;
    o.workingOn = [&](const std::string& r) { worked.push_back(r); };
    NullProgress progress;
    Result<AutoNameOutcome> out = AutoNameDocuments(db, o, progress);
    ASSERT_TRUE(out) << out.status().message();
    const auto rows = Rows();
    EXPECT_EQ(rows.at("/upper.html"), "Home Page");
    EXPECT_EQ(rows.at("/split.htm"), "AnnualReport");
    EXPECT_EQ(rows.at("/none.html"), "/none.html");
    EXPECT_EQ(rows.at("/CAPS.HTM"), "/CAPS.HTM");
    EXPECT_EQ(rows.at("/logo.gif"), "/logo.gif");
    EXPECT_EQ(rows.at("/named.htm"), "Our Products");
    EXPECT_EQ(rows.at("/self.htm"), "Fetched again");
    EXPECT_EQ(rows.at("/a page.htm"), "With a blank");
    EXPECT_EQ(rows.at("/long.htm"), std::string(40, 'x'));
    EXPECT_EQ(rows.at("/folder.htm"), "Behind a redirect");
    // A path without its "/" is fetched with one; this one is not there.
    EXPECT_EQ(rows.at("split2.htm"), "");
    // The 404 page has a title of its own, but a page that is not there keeps no name.
    EXPECT_EQ(rows.at("/missing.htm"), "");
    EXPECT_EQ(rows.at(""), "");
    EXPECT_EQ(rows.at("/"), "");
    // 14 rows are visited and 9 pages are requested: every web-page row except named.htm. The 2
    // requests that find no page, missing.htm and split2.htm, count as unanswered.
    EXPECT_EQ(out->rows, 14);
    EXPECT_EQ(out->unanswered, 2);
    EXPECT_EQ(out->fetched, 9);
    EXPECT_FALSE(out->cancelled);
    // workingOn is called once for each row, whether the row is fetched or not.
    EXPECT_EQ(worked.size(), 14u);

    // Without the skip, a name of its own does not keep a page from being fetched.
    o.skipNamed = false;
    ASSERT_TRUE(AutoNameDocuments(db, o, progress));
    EXPECT_EQ(Rows().at("/named.htm"), "Fetched anyway");
}

TEST_F(AutoName, CancelStopsAfterTheCurrentRow) {
    AutoNameOptions o;
    o.httpAddress = peer->address();
    NullProgress progress;
    int seen = 0;
    // Cancel is requested from inside the third callback. The row being worked on is still
    // finished, and then the loop stops.
    o.workingOn = [&](const std::string&) {
        if (++seen == 3) progress.Cancel();
    };
    Result<AutoNameOutcome> out = AutoNameDocuments(db, o, progress);
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->cancelled);
    EXPECT_EQ(seen, 3);
    // Rows in name order: "", "/", "/CAPS.HTM" — the third was named before the stop.
    const auto rows = Rows();
    EXPECT_EQ(rows.at("/CAPS.HTM"), "/CAPS.HTM");
    // A row after the stop keeps its empty alias.
    EXPECT_EQ(rows.at("/upper.html"), "");
}

TEST_F(AutoName, NeedsTheHttpAddress) {
    AutoNameOptions o;
    NullProgress progress;
    // Without httpAddress the call fails with kHttpAddressMissing rather than visiting rows.
    Result<AutoNameOutcome> out = AutoNameDocuments(db, o, progress);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.status().message(), kHttpAddressMissing);
}

TEST_F(AutoName, AServerThatIsNotThereLeavesEveryPage) {
    AutoNameOptions o;
    // No server answers at this address, so every request goes unanswered and pages keep their
    // empty alias. Non-page rows still get their path, because they need no request.
    o.httpAddress = "127.0.0.1:1";
    NullProgress progress;
    Result<AutoNameOutcome> out = AutoNameDocuments(db, o, progress);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->unanswered, out->fetched);
    EXPECT_EQ(Rows().at("/upper.html"), "");
    EXPECT_EQ(Rows().at("/logo.gif"), "/logo.gif");
}

}  // namespace
}  // namespace quill::maint
