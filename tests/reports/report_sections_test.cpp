/*
 * Checks the report sections against a small log database. Each test fills a fresh LogFixture with
 * hits, extracts a section's plan for a period with ExtractSection, runs its statement with
 * RunSectionStatement over that same period, and compares the rows as text, heading first. Extract
 * must run before the statement, since it records the period the run reuses. The flags
 * scanWholeTable and modernSpiders are read when Extract builds its context, so a test sets them
 * before each Run. Other tests check plan titles, total-column bits and labelling options, the
 * search-engine list reader, and the summary figures and the summary.txt written for the summary
 * section.
 */
#include "reports/report_sections.h"

#include <gtest/gtest.h>

#include "base/number_format.h"
#include "base/paths.h"
#include "support/log_fixture.h"

namespace quill::reports {
namespace {

using quill::test::Hit;
using quill::test::LogFixture;
using Rows = std::vector<std::vector<std::string>>;

// The hits of the catalogue's fixture; the report runs from 2024-03-04 (a Monday) to
// 2024-03-10. Hits 11 and 15 lie outside it.
const Hit kHits[] = {
    // user, domain, country, file, type, date, time, code, bytes, ip, referrer, platform
    {"alpha.example.com", "com", "US Commercial", "/index.html", ".html", "2024-03-04", "08:10:00",
     "200", 1000, false, "http://www.google.com/search?q=a", "Windows"},
    {"alpha.example.com", "com", "US Commercial", "/logo.gif", ".gif", "2024-03-04", "08:10:05",
     "200", 500, false, "http://shop.example/index.html", "Windows"},
    {"alpha.example.com", "com", "US Commercial", "/products.html", ".html", "2024-03-04",
     "09:00:00", "200", 2000, false, "http://shop.example/index.html", "Windows"},
    {"alpha.example.com", "com", "US Commercial", "/index.html", ".html", "2024-03-06", "10:00:00",
     "304", 0, false, "-", "Windows"},
    {"10.0.0.1", "??", "[Unknown]", "/robots.txt", ".txt", "2024-03-05", "23:30:00", "200", 100,
     true, "-", "Unknown"},
    {"crawler.search.de", "de", "Germany", "/robots.txt", ".txt", "2024-03-05", "00:15:00", "200",
     100, false, "-", "Unknown"},
    {"crawler.search.de", "de", "Germany", "/", "", "2024-03-05", "00:16:00", "200", 3000, false,
     "-", "Unknown"},
    {"beta.example.org", "org", "Non-Profit", "/setup.exe", ".exe", "2024-03-06", "12:00:00", "200",
     50000, false, "http://www.bing.com/search?q=setup", "Linux"},
    {"beta.example.org", "org", "Non-Profit", "/setup.zip", ".zip", "2024-03-06", "12:05:00", "404",
     0, false, "-", "Linux"},
    {"gamma.example.fr", "fr", "France", "/index.html", ".html", "2024-03-10", "18:00:00", "200",
     1000, false, "http://www.google.com/search?q=b", "MacOS"},
    {"gamma.example.fr", "fr", "France", "/setup.zip", ".zip", "2024-03-11", "09:00:00", "200",
     70000, false, "-", "MacOS"},
    {"delta.example.net", "net", "Network", "/missing.html", ".html", "2024-03-07", "14:00:00",
     "404", 0, false, "-", "Windows"},
    {"delta.example.net", "net", "Network", "/index.html", ".html", "2024-03-07", "14:01:00", "200",
     1000, false, "http://www.google.com/search?q=a", "Windows"},
    {"gamma.example.fr", "fr", "France", "/setup.zip", ".zip", "2024-03-09", "07:00:00", "200",
     70000, false, "-", "MacOS"},
    {"alpha.example.com", "com", "US Commercial", "/about.htm", ".htm", "2024-03-02", "10:00:00",
     "200", 700, false, "-", "Windows"},
    {"epsilon.example.com", "com", "US Commercial", "/index.html", ".html", "2024-03-08",
     "11:00:00", "200", 1000, false, "", "Windows"},
};

// Renders one result cell so rows compare as plain strings: a null shows as "<null>", an integer
// in decimal, a double through FormatFloat with the "0.##" pattern, and anything else is taken as
// the string alternative.
std::string CellString(const Cell& cell) {
    if (IsNull(cell)) return "<null>";
    if (const auto* i = std::get_if<int64_t>(&cell)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&cell)) return FormatFloat("0.##", *d);
    return std::get<std::string>(cell);
}

// Each test gets its own fixture object, so its database and folder hold only what that test
// inserts.
class SectionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This is the list that every section-25 extraction reads by default. Bing's match text is
        // written in mixed case, so the tests show that matching does not depend on its case and
        // that the row takes the spelling found in the referrer.
        WriteFile(fixture.dir / "engines.ini",
                  "; test list\n[searchengines]\nGoogle=google.com\nBing=Bing.COM\nYahoo=yahoo.\n");
    }
    // Inserts all sixteen hits in array order, including the two outside the default period; tests
    // that need a narrower picture insert their own hits instead.
    void InsertCatalogue() {
        for (const Hit& h : kHits) fixture.Insert(h);
    }
    // Builds a fresh context from the fixture and the current flag values on every call, so
    // changing scanWholeTable or modernSpiders between calls changes the next plan; the default
    // period is the catalogue's week.
    Result<SectionPlan> Extract(int section, const std::string& from = "2024-03-04",
                                const std::string& to = "2024-03-10") {
        // Kept in members because Run must hand the very same period to RunSectionStatement after
        // the plan is made.
        m_from = *Date::Parse(from);
        m_to = *Date::Parse(to);
        SectionContext ctx{
            fixture.db, m_from,        m_to, fixture.dir, fixture.dir / "engines.ini",
            progress,   scanWholeTable};
        ctx.modernSpiders = modernSpiders;
        return ExtractSection(section, ctx);
    }
    // The section's column names, then its rows.
    Rows Run(int section, const std::string& from = "2024-03-04",
             const std::string& to = "2024-03-10") {
        Result<SectionPlan> plan = Extract(section, from, to);
        EXPECT_TRUE(plan.ok()) << plan.status().message();
        // A failed plan or statement has already been recorded as a test failure; returning an
        // empty table makes the caller's comparison fail too, instead of reading a missing value.
        if (!plan) return {};
        Result<ResultSet> result = RunSectionStatement(fixture.db, *plan, m_from, m_to);
        EXPECT_TRUE(result.ok()) << result.status().message();
        if (!result) return {};
        // Every column of the result needs a kind in the plan; a mismatch is reported with the
        // section number, but the rows are still built.
        EXPECT_EQ(result->fields.size(), plan->kinds.size()) << "section " << section;
        // Row 0 is the heading built from the field names, so a section with no data yields
        // exactly one row.
        Rows rows(1);
        for (const Field& f : result->fields) rows[0].push_back(f.name);
        for (const auto& row : result->rows) {
            rows.emplace_back();
            for (const Cell& c : row) rows.back().push_back(CellString(c));
        }
        return rows;
    }

    LogFixture fixture;
    ReportProgress progress;
    // Chooses between the date-indexed read and reading the whole table; the tests that loop over
    // both expect identical rows.
    bool scanWholeTable = false;
    bool modernSpiders = false;
    // The period of the latest Extract call, reused by Run.
    Date m_from, m_to;
};

// "Visiting Spiders" by the old rule (robot files fetched by visitors known by name), and with
// ModernSpiders also every hit of a robot agent, whether the visitor is a name or an address.
TEST_F(SectionsTest, VisitingSpidersWithAndWithoutRobotAgents) {
    InsertCatalogue();
    // Two hits from a bare address that becomes a robot agent below; only the modern rule can
    // report it.
    fixture.Insert("203.0.113.9", "/a.html", ".html", "2024-03-05", "10:00:00");
    fixture.Insert("203.0.113.9", "/b.html", ".html", "2024-03-05", "10:00:01");
    // Flags the address visitor, the named crawler and the new address as robot agents.
    ASSERT_TRUE(fixture.db
                    .Exec("UPDATE LOG SET IS_ROBOT = 1 WHERE USER_NAME IN ('10.0.0.1', "
                          "'crawler.search.de', '203.0.113.9')")
                    .ok());
    const Rows off = {{"USER_NAME", "Hits"}, {"crawler.search.de", "1"}};
    const Rows on = {
        {"USER_NAME", "Hits"}, {"203.0.113.9", "2"}, {"crawler.search.de", "2"}, {"10.0.0.1", "1"}};
    modernSpiders = false;
    EXPECT_EQ(Run(24), off);
    modernSpiders = true;
    EXPECT_EQ(Run(24), on);
}

// Browser Statistics from the period's pass gives the rows of the statement that groups LOG
// directly: an empty browser and none are one group, a visitor without a name counts as the
// empty name in a session, hits outside the period are left out.
TEST_F(SectionsTest, BrowserStatisticsAsTheGroupedStatementGivesThem) {
    InsertCatalogue();
    fixture.Insert("203.0.113.9", "/a.html", ".html", "2024-03-05", "10:00:00");
    // Nameless visitor hits; the one on /c.html has its name set to NULL below, and both must land
    // in the empty-name session of their day.
    fixture.Insert("", "/b.html", ".html", "2024-03-05", "10:00:01");
    fixture.Insert("", "/c.html", ".html", "2024-03-06", "10:00:01");
    // Spreads four browser values over the rows by RECORD_NO modulo 4, so both the empty string
    // and NULL occur. It also gives /a.html a NULL byte count, which the bandwidth sum must skip.
    ASSERT_TRUE(fixture.db
                    .Exec("UPDATE LOG SET BROWSER = CASE RECORD_NO % 4 WHEN 0 THEN 'Firefox 128' "
                          "WHEN 1 THEN 'Chrome 131' WHEN 2 THEN '' ELSE NULL END;"
                          "UPDATE LOG SET USER_NAME = NULL WHERE FILE_NAME = '/c.html';"
                          "UPDATE LOG SET BYTES_TRANSFERRED = NULL WHERE FILE_NAME = '/a.html'")
                    .ok());
    Rows expected = {{"Browser", "Hits", "User Sessions", "Bandwidth"}};
    // The reference statement merges empty and NULL browsers under one label. A session is a
    // distinct pair of name (NULL read as empty) and date, joined by a tab, and rows order by hits
    // descending, then by label.
    store::Statement grouped = fixture.db.MustPrepare(
        "SELECT COALESCE(NULLIF(BROWSER, ''), '(not classified)'), COUNT(*), COUNT(DISTINCT "
        "COALESCE(USER_NAME, '') || char(9) || LOG_DATE), SUM(BYTES_TRANSFERRED) FROM LOG WHERE "
        "LOG_DATE BETWEEN '2024-03-04' AND '2024-03-10' GROUP BY 1 ORDER BY 2 DESC, 1");
    while (grouped.Step())
        expected.push_back({grouped.Text(0), grouped.Text(1), grouped.Text(2), grouped.Text(3)});
    // The heading plus three groups (Firefox, Chrome and the merged unclassified one), so every
    // browser case is present before comparing.
    ASSERT_EQ(expected.size(), 4u);
    for (bool scan : {false, true}) {
        scanWholeTable = scan;
        EXPECT_EQ(Run(27), expected) << "scan " << scan;
    }
}

TEST_F(SectionsTest, CatalogueOnTheFixture) {
    // Fourteen catalogue hits fall in the week. For example, section 0 gives 2024-03-04 three hits
    // (alpha's index, logo and products page). Section 16 gives the "-" referrer seven hits with
    // 0+100+100+3000+0+0+70000 = 73200 bytes, while epsilon's empty referrer is a group of its
    // own.
    InsertCatalogue();
    // Day numbers run from 1 for Sunday to 7 for Saturday: Sunday 2024-03-10 is day 1 with one
    // hit, and Monday 2024-03-04 is day 2 with three. Section 8 counts visitors, not visitor-days:
    // US Commercial has 2, alpha and epsilon, though alpha came on two days. In this data the rows
    // of sections 14 and 15 match the code-200 hits alone, so .html has 5 of its 7 hits, with
    // bandwidth 6000. Section 10 keeps /index.html's 304 among its five hits, but has no row for
    // /missing.html, whose only hit is a 404.
    struct Case {
        int section;
        Rows rows;  // heading first
    } cases[] = {
        {0,
         {{"Date", "Hits"},
          {"2024-03-04", "3"},
          {"2024-03-05", "3"},
          {"2024-03-06", "3"},
          {"2024-03-07", "2"},
          {"2024-03-08", "1"},
          {"2024-03-09", "1"},
          {"2024-03-10", "1"}}},
        {1,
         {{"Date", "User Sessions"},
          {"2024-03-04", "1"},
          {"2024-03-05", "2"},
          {"2024-03-06", "2"},
          {"2024-03-07", "1"},
          {"2024-03-08", "1"},
          {"2024-03-09", "1"},
          {"2024-03-10", "1"}}},
        {2,
         {{"Date", "Bandwidth"},
          {"2024-03-04", "3500"},
          {"2024-03-05", "3200"},
          {"2024-03-06", "50000"},
          {"2024-03-07", "1000"},
          {"2024-03-08", "1000"},
          {"2024-03-09", "70000"},
          {"2024-03-10", "1000"}}},
        {3,
         {{"Day", "Hits"},
          {"1", "1"},
          {"2", "3"},
          {"3", "3"},
          {"4", "3"},
          {"5", "2"},
          {"6", "1"},
          {"7", "1"}}},
        {4,
         {{"Day", "Bandwidth"},
          {"1", "1000"},
          {"2", "3500"},
          {"3", "3200"},
          {"4", "50000"},
          {"5", "1000"},
          {"6", "1000"},
          {"7", "70000"}}},
        {5,
         {{"Hour", "Hits"},
          {"0", "2"},
          {"7", "1"},
          {"8", "2"},
          {"9", "1"},
          {"10", "1"},
          {"11", "1"},
          {"12", "2"},
          {"14", "2"},
          {"18", "1"},
          {"23", "1"}}},
        {6,
         {{"Hour", "Bandwidth"},
          {"0", "3100"},
          {"7", "70000"},
          {"8", "1500"},
          {"9", "2000"},
          {"10", "0"},
          {"11", "1000"},
          {"12", "50000"},
          {"14", "1000"},
          {"18", "1000"},
          {"23", "100"}}},
        {7,
         {{"Country / Domain", "Hits"},
          {"US Commercial", "5"},
          {"France", "2"},
          {"Germany", "2"},
          {"Network", "2"},
          {"Non-Profit", "2"},
          {"[Unknown]", "1"}}},
        {8,
         {{"Country / Domain", "User Sessions"},
          {"US Commercial", "2"},
          {"France", "1"},
          {"Germany", "1"},
          {"Network", "1"},
          {"Non-Profit", "1"},
          {"[Unknown]", "1"}}},
        {9,
         {{"Country / Domain", "Bandwidth"},
          {"France", "71000"},
          {"Non-Profit", "50000"},
          {"US Commercial", "4500"},
          {"Germany", "3100"},
          {"Network", "1000"},
          {"[Unknown]", "100"}}},
        {10,
         {{"Document", "Hits", "Bandwidth"},
          {"/index.html", "5", "4000"},
          {"/", "1", "3000"},
          {"/products.html", "1", "2000"}}},
        {11,
         {{"Document", "Country", "Hits", "Bandwidth"},
          {"/index.html", "US Commercial", "3", "2000"},
          {"/index.html", "France", "1", "1000"},
          {"/index.html", "Network", "1", "1000"},
          {"/missing.html", "Network", "1", "0"},
          {"/products.html", "US Commercial", "1", "2000"}}},
        // The zip of 2024-03-11 is outside the period, the one of beta failed (404).
        {12,
         {{"File", "Downloads", "Bandwidth"},
          {"/setup.exe", "1", "50000"},
          {"/setup.zip", "1", "70000"}}},
        {13,
         {{"File", "Country", "Downloads", "Bandwidth"},
          {"/setup.exe", "Non-Profit", "1", "50000"},
          {"/setup.zip", "France", "1", "70000"}}},
        {14,
         {{"File Type", "Hits"},
          {".html", "5"},
          {".txt", "2"},
          {".exe", "1"},
          {".gif", "1"},
          {".zip", "1"}}},
        {15,
         {{"File Type", "Bandwidth"},
          {".zip", "70000"},
          {".exe", "50000"},
          {".html", "6000"},
          {".gif", "500"},
          {".txt", "200"}}},
        {16,
         {{"Referring Page", "Hits", "Bandwidth"},
          {"-", "7", "73200"},
          {"http://shop.example/index.html", "2", "2500"},
          {"http://www.google.com/search?q=a", "2", "2000"},
          {"", "1", "1000"},
          {"http://www.bing.com/search?q=setup", "1", "50000"},
          {"http://www.google.com/search?q=b", "1", "1000"}}},
        // Each visitor's first page-like hit: the crawler's directory request, gamma's zip.
        {17,
         {{"Page", "Hits"},
          {"/index.html", "2"},
          {"/", "1"},
          {"/missing.html", "1"},
          {"/setup.exe", "1"},
          {"/setup.zip", "1"}}},
        // The latest page-like hit of each visitor's earliest day: alpha left from
        // /products.html on 03-04, gamma's kept hit is the zip of 03-09.
        {18,
         {{"Page", "Hits"},
          {"/index.html", "2"},
          {"/setup.zip", "2"},
          {"/", "1"},
          {"/products.html", "1"}}},
        // epsilon's only hit; the only hit of 10.0.0.1 is no page.
        {19, {{"Page", "Hits"}, {"/index.html", "1"}}},
        {20,
         {{"Visitor Domain", "Hits", "Bandwidth"},
          {"alpha.example.com", "4", "3500"},
          {"beta.example.org", "2", "50000"},
          {"crawler.search.de", "2", "3100"},
          {"delta.example.net", "2", "1000"},
          {"gamma.example.fr", "2", "71000"},
          {"10.0.0.1", "1", "100"},
          {"epsilon.example.com", "1", "1000"}}},
        {21,
         {{"PLATFORM", "Hits"},
          {"Windows", "7"},
          {"Unknown", "3"},
          {"Linux", "2"},
          {"MacOS", "2"}}},
        {22, {{"Result Code", "Hits"}, {"200", "11"}, {"304", "1"}, {"404", "2"}}},
        {23, {{"File / Document", "Hits"}, {"/missing.html", "1"}, {"/setup.zip", "1"}}},
        // The visitor known only by its address is no spider.
        {24, {{"USER_NAME", "Hits"}, {"crawler.search.de", "1"}}},
        // Two addresses of Google; Bing's match text "Bing.COM" as spelled in the address.
        {25, {{"REFERRER", "Hits"}, {"google.com", "2"}, {"bing.com", "1"}}},
    };
    // Through the date index and reading the whole table: the same rows.
    for (bool scan : {false, true}) {
        // The date-indexed read and the whole-table read must give the same rows for every
        // section.
        scanWholeTable = scan;
        for (const Case& c : cases)
            EXPECT_EQ(Run(c.section), c.rows) << "section " << c.section << " scan " << scan;
    }
}

// Checks plan metadata without inserting any hits, so none of it depends on rows being present.
TEST_F(SectionsTest, TitlesOptionsAndTotalColumns) {
    struct Case {
        int section;
        std::string title;
        std::string totals;  // bits 0..3
        int rowLimit;
    } cases[] = {
        {0, "Hits by Date", "0010", 0},
        {7, "Hits by Country/Domain", "0010", 0},
        {11, "Page Hits by Country/Domain", "1100", 0},
        {16, "Hits and Bandwidth by Referring URL", "0110", 50},
        {20, "Most Active Visitors", "0110", 50},
        {21, "Most Active Platforms", "0010", 0},
        {23, "File Not Found Statistics", "0000", 0},
        {24, "Visiting Spiders", "0010", 50},
        {25, "Search Engine Activity", "0010", 0},
    };
    for (const Case& c : cases) {
        Result<SectionPlan> plan = Extract(c.section);
        ASSERT_TRUE(plan.ok()) << c.section;
        EXPECT_EQ(plan->title, c.title);
        // The bitset's text puts its highest bit first, and it must have sixteen bits to leave
        // four characters after dropping twelve. The last four characters read bits 3 to 0, so
        // "1100" for section 11 marks columns 2 and 3, Hits and Bandwidth, and "0010" marks column
        // 1, the Hits column of section 0.
        EXPECT_EQ(plan->totalColumns.to_string().substr(12), c.totals) << c.section;
        EXPECT_EQ(plan->rowLimit, c.rowLimit) << c.section;
    }
    // Here dayNames is true for the day-of-week section, false for the hour section, and absent
    // for section 7.
    EXPECT_EQ(Extract(3)->dayNames, std::optional<bool>(true));
    EXPECT_EQ(Extract(5)->dayNames, std::optional<bool>(false));
    EXPECT_TRUE(Extract(5)->hourLabels);
    EXPECT_FALSE(Extract(7)->dayNames.has_value());
    EXPECT_TRUE(Extract(16)->linkReferrers);
    EXPECT_TRUE(Extract(22)->resultCodeLabels);
    EXPECT_FALSE(Extract(25)->resultCodeLabels);
}

// A period before all hits must leave each section below the summary with its heading alone; a
// failed plan would give zero rows and fail here.
TEST_F(SectionsTest, PeriodWithoutHitsGivesEmptyResults) {
    InsertCatalogue();
    for (int section = 0; section < kSummarySection; ++section) {
        Rows rows = Run(section, "2023-01-01", "2023-01-31");
        EXPECT_EQ(rows.size(), 1u) << "section " << section;
    }
}

// The period covers two Mondays and one Sunday of a fortnight; days of the week without hits get
// no row.
TEST_F(SectionsTest, DayOfWeekSumsBothWeeks) {
    fixture.Insert("a.example.com", "/a.html", ".html", "2024-03-04", "10:00:00");  // Monday
    fixture.Insert("a.example.com", "/a.html", ".html", "2024-03-11", "10:00:00");  // Monday
    fixture.Insert("a.example.com", "/a.html", ".html", "2024-03-17", "10:00:00");  // Sunday
    EXPECT_EQ(Run(3, "2024-03-04", "2024-03-17"), (Rows{{"Day", "Hits"}, {"1", "1"}, {"2", "2"}}));
}

TEST_F(SectionsTest, EntryPages) {
    // An image first, then a page: the page is the entry.
    fixture.Insert("a.example.com", "/logo.gif", ".gif", "2024-03-04", "10:00:00");
    fixture.Insert("a.example.com", "/a.html", ".html", "2024-03-04", "10:00:01");
    // A directory request first: it is the entry.
    fixture.Insert("b.example.com", "/", "", "2024-03-04", "09:00:00");
    fixture.Insert("b.example.com", "/b.html", ".html", "2024-03-04", "09:00:01");
    // A null type counts as a page; a visitor without name is left out.
    fixture.Insert("c.example.com", "/cgi", std::nullopt, "2024-03-05", "09:00:00");
    // Two nameless visitors follow, one given an empty name and one a Hit whose user field is left
    // at its default; neither may produce an entry.
    fixture.Insert("", "/a.html", ".html", "2024-03-05", "09:00:00");
    Hit anonymous;
    anonymous.file = "/a.html";
    anonymous.type = ".html";
    anonymous.date = "2024-03-05";
    anonymous.time = "09:00:00";
    fixture.Insert(anonymous);
    // The earlier day wins over the earlier time.
    fixture.Insert("d.example.com", "/late.html", ".html", "2024-03-06", "01:00:00");
    // A type in upper case still counts as a page, and this hit, a day earlier though later in its
    // day, is d's entry.
    fixture.Insert("d.example.com", "/early.asp", ".ASP", "2024-03-05", "23:00:00");
    // /logo.gif is not page-like, so a.example.com's entry is /a.html; b's directory request makes
    // "/" its entry.
    EXPECT_EQ(
        Run(17),
        (Rows{{"Page", "Hits"}, {"/", "1"}, {"/a.html", "1"}, {"/cgi", "1"}, {"/early.asp", "1"}}));
}

// For the visitor's earliest day, 2024-03-04, the latest page-like hit is /b.html: the later
// /c.png is an image, and /later-day.html falls on a later day.
TEST_F(SectionsTest, ExitPages) {
    fixture.Insert("a.example.com", "/a.html", ".html", "2024-03-04", "10:00:00");
    fixture.Insert("a.example.com", "/b.html", ".html", "2024-03-04", "11:00:00");
    fixture.Insert("a.example.com", "/c.png", ".png", "2024-03-04", "12:00:00");
    fixture.Insert("a.example.com", "/later-day.html", ".html", "2024-03-05", "08:00:00");
    EXPECT_EQ(Run(18), (Rows{{"Page", "Hits"}, {"/b.html", "1"}}));
}

// Only visitors with exactly one hit, and that hit page-like, count. image.only has no page,
// two.hits has two hits, and dir.only's directory request is left out here, unlike in entry pages.
TEST_F(SectionsTest, SingleHitPages) {
    fixture.Insert("image.only", "/logo.gif", ".gif", "2024-03-04", "10:00:00");
    fixture.Insert("one.page", "/a.html", ".html", "2024-03-04", "10:00:00");
    fixture.Insert("two.hits", "/a.html", ".html", "2024-03-04", "10:00:00");
    fixture.Insert("two.hits", "/a.html", ".html", "2024-03-04", "10:00:05");
    fixture.Insert("null.type", "/cgi", std::nullopt, "2024-03-04", "10:00:00");
    fixture.Insert("asp.page", "/b.ASP", ".ASP", "2024-03-04", "10:00:00");
    fixture.Insert("dir.only", "/", "", "2024-03-04", "10:00:00");
    EXPECT_EQ(Run(19), (Rows{{"Page", "Hits"}, {"/a.html", "1"}, {"/b.ASP", "1"}, {"/cgi", "1"}}));
}

// Five visitors each follow two distinct Google result addresses and one Bing address. Google
// gives 2 and Bing 1, the number of distinct referring addresses, not the ten and five hits. The
// row text is the match text as spelled in the address, so Bing shows as "BING.COM".
TEST_F(SectionsTest, SearchEnginesCountAddressesNotHits) {
    for (int i = 0; i < 5; ++i) {
        Hit h;
        h.user = "v" + std::to_string(i);
        h.file = "/a.html";
        h.date = "2024-03-04";
        // i stays below 10, so the appended digit keeps the time valid and keeps each hit of a
        // visitor distinct.
        h.time = "10:00:0" + std::to_string(i);
        h.referrer = "http://www.google.com/search?q=one";
        fixture.Insert(h);
        h.time = "11:00:0" + std::to_string(i);
        h.referrer = "http://www.google.com/search?q=two";
        fixture.Insert(h);
        h.time = "12:00:0" + std::to_string(i);
        h.referrer = "https://WWW.BING.COM/?q=x";
        fixture.Insert(h);
    }
    EXPECT_EQ(Run(25), (Rows{{"REFERRER", "Hits"}, {"google.com", "2"}, {"BING.COM", "1"}}));
}

TEST_F(SectionsTest, SearchEnginesWithoutListAreSkipped) {
    // Without the engines file the section still plans successfully, but it carries a reason to
    // skip and no statement to run.
    std::filesystem::remove(fixture.dir / "engines.ini");
    Result<SectionPlan> plan = Extract(25);
    ASSERT_TRUE(plan.ok());
    EXPECT_FALSE(plan->skipReason.empty());
    EXPECT_TRUE(plan->finalSql.empty());
}

// The reader takes entries only from the search-engine section, whose header matches in any case.
// It handles CRLF line ends, drops an entry with an empty value and a line without '=', trims the
// name but keeps the space after '=' in the match text, and keeps file order.
TEST_F(SectionsTest, EngineListKeepsFileOrderAndSkipsOtherSections) {
    WriteFile(fixture.dir / "e.ini",
              "[other]\nX=x.com\n[SearchEngines]\r\nGoogle=google.\r\nNoText=\r\nbroken "
              "line\r\nAsk = ask.com\r\n");
    std::vector<SearchEngine> engines = ReadSearchEngines(fixture.dir / "e.ini");
    ASSERT_EQ(engines.size(), 2u);
    EXPECT_EQ(engines[0].name, "Google");
    EXPECT_EQ(engines[0].matchText, "google.");
    EXPECT_EQ(engines[1].name, "Ask");
    EXPECT_EQ(engines[1].matchText, " ask.com");
}

TEST_F(SectionsTest, SummaryFigures) {
    struct Case {
        std::string from, to;
        int64_t days, hits, bandwidth, sessions, unknown, domestic, foreign;
    } cases[] = {
        {"2024-03-04", "2024-03-10", 7, 14, 129700, 9, 1, 5, 3},
        {"2024-03-05", "2024-03-05", 1, 3, 3200, 2, 1, 0, 1},
        {"2023-01-01", "2023-01-03", 3, 0, 0, 0, 0, 0, 0},
    };
    InsertCatalogue();
    for (const Case& c : cases) {
        SectionContext ctx{fixture.db,  *Date::Parse(c.from),        *Date::Parse(c.to),
                           fixture.dir, fixture.dir / "engines.ini", progress};
        Result<SummaryFigures> f = ComputeSummary(ctx);
        ASSERT_TRUE(f.ok());
        EXPECT_EQ(f->days, c.days);
        EXPECT_EQ(f->hits, c.hits);
        EXPECT_EQ(f->bandwidth, c.bandwidth);
        EXPECT_EQ(f->sessions, c.sessions);
        EXPECT_EQ(f->unknownSessions, c.unknown);
        EXPECT_EQ(f->domesticSessions, c.domestic);
        EXPECT_EQ(f->foreignSessions, c.foreign);
    }
}

TEST_F(SectionsTest, SummaryAveragesAndSessionsAcrossDays) {
    // 10 hits over 3 days; the unknown visitor on 2 days.
    for (int i = 0; i < 10; ++i) {
        // The first six hits come from an address with unknown domain, three on 03-04 and three on
        // 03-05, giving it two sessions; the last four come from a named com visitor, all on
        // 03-05.
        Hit h;
        h.user = i < 6 ? "10.1.1.1" : "x.example.com";
        h.domain = i < 6 ? "??" : "com";
        h.file = "/a.html";
        h.date = i < 3 ? "2024-03-04" : "2024-03-05";
        h.time = "10:00:0" + std::to_string(i);
        h.bytes = 10;
        fixture.Insert(h);
    }
    // The test relies on this extraction of the summary section to write summary.txt into the
    // fixture folder; the three-day period includes 03-06, which has no hits.
    ASSERT_TRUE(Extract(kSummarySection, "2024-03-04", "2024-03-06").ok());
    std::string text;
    ASSERT_TRUE(ReadFile(fixture.dir / "summary.txt", text));
    // Builds the two cells of one label/value line, in the exact markup and CRLF endings the
    // summary writes.
    auto row = [](const std::string& label, const std::string& value) {
        return "<td align=\"left\"><Font Face=\"Verdana\" color=\"black\" size=\"2\"><small><b>" +
               label +
               "</b></small></font></td>\r\n<td align=\"right\"><Font Face=\"Verdana\" "
               "color=\"black\" "
               "size=\"2\"><small><b>" +
               value + "</b></small></font></td>\r\n";
    };
    // The file must begin with the section anchor, heading and table, and its first row is the day
    // count, 3.
    EXPECT_EQ(text.find("<a name=\"Section26\">\r\n<br><br><hr>\r\n<h4>Report Summary</h4>\r\n"
                        "<center><table width=\"75%\" border=\"1\">\r\n" +
                        row("Number of Days in Reporting Period", "3")),
              0u)
        << text;
    // 10 hits over 3 days shows as 3; sessions are the unknown address's 2 days plus 1 of
    // x.example.com; bandwidth is 10 hits of 10 bytes, 100.
    EXPECT_NE(text.find("<tr>" + row("Average Hits Per Day", "3")), std::string::npos) << text;
    EXPECT_NE(text.find("<tr>" + row("Total User Sessions", "3")), std::string::npos);
    EXPECT_NE(text.find("<tr>" + row("Total User Sessions of Unknown Origin", "2")),
              std::string::npos);
    EXPECT_NE(text.find("<tr>" + row("Total Bandwidth (in bytes)", "100")), std::string::npos);
    // The file ends with the closing table tag, with nothing after it.
    EXPECT_EQ(text.substr(text.size() - 10), "</table>\r\n");
}

}  // namespace
}  // namespace quill::reports
