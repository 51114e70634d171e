/*
 * Tests THTMLMan's section writer from end to end. Each test fills a ResultSet and a SectionPlan,
 * writes one section into default1.htm in a temporary folder, reads the file back split on CR LF,
 * and compares whole lines or searches for fragments. The fixture keeps one Page, ResultSet and
 * SectionPlan per test, and Write builds a fresh THTMLMan on each call. A second Write in the same
 * test therefore appends to the file the first one made, unless page.appendIfExists is cleared.
 * The cases cover row colours, percentages and totals, the row limit, cell labels, referrer
 * escaping, large byte counts, images, the page tail and appending a text file.
 */
#include "reports/html_writer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/paths.h"
#include "support/temp_dir.h"

namespace quill::reports {
namespace {

// Font openers that every heading and data cell wraps its text in. Black text goes on white and
// yellow cells, and white text goes on navy ones.
const std::string kBlack = "<Font Face=\"Verdana\" color=\"black\" size=\"2\">";
const std::string kWhite = "<Font Face=\"Verdana\" color=\"white\" size=\"2\">";

// Splits the file on CR LF, the writer's line end. Any text left after the last CR LF fails the
// test and is dropped rather than returned.
std::vector<std::string> Lines(const std::filesystem::path& file) {
    std::string text;
    EXPECT_TRUE(ReadFile(file, text));
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
        if (end == std::string::npos) break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Plain newlines make a failed EXPECT_EQ print both pages line by line.
std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    return all;
}

class WriterTest : public ::testing::Test {
protected:
    // Built from the fixture's page on every call, so settings changed after an earlier Write
    // still reach the next writer.
    THTMLMan Writer() { return THTMLMan(page); }
    std::vector<std::string> Write() {
        // The whole file is read back, so sections kept from earlier appends are returned as well.
        EXPECT_TRUE(Writer().WriteSection(plan, &data));
        return Lines(dir / "default1.htm");
    }
    test::TempDir dir;
    // dir must be declared before page, because members are initialised in declaration order and
    // page is built from dir.
    THTMLMan::Page page{dir / "default1.htm"};
    ResultSet data;
    SectionPlan plan;
};

TEST_F(WriterTest, TwoRowsWithPercentagesAndTotals) {
    data.fields = {{"Date", FieldKind::Date}, {"Hits", FieldKind::Integer}};
    data.rows = {{std::string("2024-03-01"), int64_t{10}},
                 {std::string("2024-03-02"), int64_t{30}}};
    page.writeHead = true;
    page.title = "Web Site Statistics for Shop";
    plan.anchor = "Section0";
    plan.title = "Hits by Date";
    plan.description = "This section shows hits by date.";
    plan.totalColumns.set(1);
    // The two rows of 10 and 30 hits total 40, so they read 25.00 and 75.00 percent. Data rows
    // alternate white then navy, the totals row is yellow, and the date 2024-03-01 is shown as
    // 03/01/2024.
    std::vector<std::string> expected = {
        "<html>",
        "<h3>",
        "Web Site Statistics for Shop",
        "</h3>",
        "<br><br>",
        "<body>",
        "<a name=\"Section0\">",
        "<hr>",
        "<h4>",
        "Hits by Date",
        "</h4>",
        "<br>",
        "<p>",
        kBlack,
        "This section shows hits by date.",
        "</font></p>",
        "<center>",
        "<table width=\"75%\" border=\"1\">",
        "<td align=\"center\" bgcolor=\"navy\">" + kWhite +
            "<b><small>Date</small></b></font></td>",
        "<td align=\"center\" bgcolor=\"navy\">" + kWhite +
            "<b><small>Hits</small></b></font></td>",
        "<td align=\"center\" bgcolor=\"navy\">" + kWhite +
            "<b><small>Percent</small></b></font></td>",
        "<tr>",
        "<td bgcolor=\"white\"  align=\"left\">" + kBlack + "<small>03/01/2024</small></font></td>",
        "<td bgcolor=\"white\"  align=\"right\">" + kBlack + "<small>10</small></font></td>",
        "<td bgcolor=\"white\"  align=\"right\">" + kBlack + "<small>25.00</small></font></td>",
        "<tr>",
        "<td bgcolor=\"navy\"  align=\"left\">" + kWhite + "<small>03/02/2024</small></font></td>",
        "<td bgcolor=\"navy\"  align=\"right\">" + kWhite + "<small>30</small></font></td>",
        "<td bgcolor=\"navy\"  align=\"right\">" + kWhite + "<small>75.00</small></font></td>",
        "<tr>",
        "<td bgcolor=\"yellow\"  align=\"left\">" + kBlack +
            "<small><b>Totals...</b></small></font></td>",
        "<td bgcolor=\"yellow\" align=\"right\">" + kBlack + "<small><b>40</b></small></font></td>",
        "<td bgcolor=\"yellow\" align=\"right\">" + kBlack +
            "<small><b>100.00</b></small></font></td>",
        "</table>",
        "</center>"};
    EXPECT_EQ(Joined(Write()), Joined(expected));
    // Nothing of a section is kept for the next: a plan without anchor, title and
    // description writes none.
    plan = SectionPlan{};
    // With the plan reset, this Write appends to the same file. Its lines begin right after the
    // first section's, and the head, rule and anchor are not written again, so the new section
    // opens at <center>.
    std::vector<std::string> lines = Write();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "<hr>"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "<a name=\"Section0\">"), 1);
    EXPECT_EQ(lines[expected.size()], "<center>");
}

TEST_F(WriterTest, RowLimitFoldsTheRestIntoAllOthers) {
    data.fields = {{"Referring Page", FieldKind::Text},
                   {"Hits", FieldKind::Integer},
                   {"Bandwidth", FieldKind::Float}};
    // Sixty referrers of 10 hits and 100 bytes each.
    for (int i = 1; i <= 60; ++i)
        data.rows.push_back(
            {"http://r" + std::to_string(i) + ".example/", int64_t{10}, double(100)});
    plan.totalColumns.set(1).set(2);
    // Rows 1 to 50 are listed and rows 51 to 60 fold into one All Others row. Rows alternate from
    // white, so this 51st row is white.
    plan.rowLimit = 50;
    std::string page = Joined(Write());
    EXPECT_NE(page.find("r50.example"), std::string::npos);
    EXPECT_EQ(page.find("r51.example"), std::string::npos);
    // 10 rows of 10 hits (of 600) and 100 bytes (of 6,000): 100 and 16.67 % each.
    EXPECT_NE(page.find("<td bgcolor=\"white\"  align=\"left\">" + kBlack +
                        "<small>All Others...</small></font></td>\n"
                        "<td bgcolor=\"white\" align=\"right\">" +
                        kBlack +
                        "<small>100</small></font></td>\n"
                        "<td bgcolor=\"white\" align=\"right\">" +
                        kBlack +
                        "<small>16.67</small></font></td>\n"
                        "<td bgcolor=\"white\" align=\"right\">" +
                        kBlack +
                        "<small>1,000</small></font></td>\n"
                        "<td bgcolor=\"white\" align=\"right\">" +
                        kBlack + "<small>16.67</small></font></td>\n"),
              std::string::npos)
        << page;
    // Totals cover folded rows too: 60 × 10 = 600 hits and 60 × 100 = 6,000 bytes, with thousands
    // separators.
    EXPECT_NE(page.find("<small><b>600</b></small>"), std::string::npos);
    EXPECT_NE(page.find("<small><b>6,000</b></small>"), std::string::npos);
}

TEST_F(WriterTest, PercentagesBelowOneAndOfAZeroTotal) {
    data.fields = {{"Name", FieldKind::Text}, {"A", FieldKind::Integer}, {"B", FieldKind::Integer}};
    // 1 of 200 hits is 0.5 percent and is printed as .50, with no leading zero. Column B totals 0,
    // so its percentages read .00.
    data.rows = {{std::string("x"), int64_t{1}, int64_t{0}},
                 {std::string("y"), int64_t{199}, int64_t{0}}};
    plan.totalColumns.set(1).set(2);
    std::string page = Joined(Write());
    EXPECT_NE(page.find("<small>.50</small>"), std::string::npos) << page;
    EXPECT_NE(page.find("<small>99.50</small>"), std::string::npos);
    EXPECT_NE(page.find("<small>.00</small>"), std::string::npos);
}

TEST_F(WriterTest, Labels) {
    // codes, hours and days switch on the plan's result code labels, hour labels and day names,
    // and text is the expected cell. Hours are shown one-based: hour 0 reads 1 - Midnight - 1:00
    // am. Hour 24 has no label. An unknown code such as 299 reads Other (not known).
    struct Case {
        FieldKind kind;
        Cell value;
        bool codes, hours, days;
        std::string text;
    } cases[] = {
        {FieldKind::Text, std::string("404"), true, false, false, "404 - Not Found"},
        {FieldKind::Text, std::string("299"), true, false, false, "299 - Other (not known)"},
        {FieldKind::Text, std::string("200"), true, false, false, "200 - Ok"},
        {FieldKind::Integer, int64_t{0}, false, true, false, "1 - Midnight - 1:00 am"},
        {FieldKind::Integer, int64_t{12}, false, true, false, "13 - Noon - 1:00 pm"},
        {FieldKind::Integer, int64_t{23}, false, true, false, "24 - 11:00 pm - Midnight"},
        {FieldKind::Integer, int64_t{24}, false, true, false, "24"},
        {FieldKind::Integer, int64_t{1}, false, false, true, "Sunday"},
        {FieldKind::Integer, int64_t{7}, false, false, true, "Saturday"},
        {FieldKind::Integer, int64_t{1234}, false, false, false, "1,234"},
    };
    for (const Case& c : cases) {
        data.fields = {{"Col", c.kind}, {"Hits", FieldKind::Integer}};
        data.rows = {{c.value, int64_t{1}}};
        plan.resultCodeLabels = c.codes;
        plan.hourLabels = c.hours;
        plan.dayNames = c.days;
        // Each case rewrites the file. With no total columns there is no Percent heading, so
        // <center>, the table, two headings and <tr> come before the only row's first cell at
        // index 5.
        page.appendIfExists = false;
        std::vector<std::string> lines = Write();
        ASSERT_GT(lines.size(), 7u);
        // Labelled texts are left-aligned. Only the plain numbers, 24 and 1,234, are
        // right-aligned.
        EXPECT_EQ(lines[5],
                  "<td bgcolor=\"white\"" +
                      std::string(c.text == "24" || c.text == "1,234" ? "  align=\"right\">"
                                                                      : "  align=\"left\">") +
                      kBlack + "<small>" + c.text + "</small></font></td>");
    }
}

TEST_F(WriterTest, NullCellKeepsTheAlignmentBeforeIt) {
    data.fields = {
        {"Hits", FieldKind::Integer}, {"Name", FieldKind::Text}, {"More", FieldKind::Integer}};
    // Hits and More are numbers and Name is text; the row's last two cells are null.
    data.rows = {{int64_t{5}, Cell{}, Cell{}}};
    plan.totalColumns.set(2);
    std::vector<std::string> lines = Write();
    ASSERT_GE(lines.size(), 11u);
    // Indexes 0 to 5 hold <center>, the table and four headings, Percent among them.
    EXPECT_EQ(lines[6], "<tr>");
    EXPECT_EQ(lines[7],
              "<td bgcolor=\"white\"  align=\"right\">" + kBlack + "<small>5</small></font></td>");
    // A null cell takes the alignment of the cell before it, so Name is right-aligned like Hits
    // rather than left-aligned as text.
    EXPECT_EQ(lines[8],
              "<td bgcolor=\"white\"  align=\"right\">" + kBlack + "<small></small></font></td>");
    EXPECT_EQ(lines[9],
              "<td bgcolor=\"white\"  align=\"right\">" + kBlack + "<small></small></font></td>");
    // More is the only total column and totals 0, so its Percent cell reads .00.
    EXPECT_EQ(lines[10], "<td bgcolor=\"white\"  align=\"right\">" + kBlack +
                             "<small>.00</small></font></td>");
}

TEST_F(WriterTest, WithoutTotalColumnsTheTotalsRowShowsZero) {
    data.fields = {{"File", FieldKind::Text}, {"Hits", FieldKind::Integer}};
    data.rows = {{std::string("/a"), int64_t{3}}};
    std::string page = Joined(Write());
    // Without total columns no Percent heading is written, and the totals row shows 0 for Hits
    // even though its one row has 3.
    EXPECT_EQ(page.find("Percent"), std::string::npos);
    EXPECT_NE(page.find("<td bgcolor=\"yellow\" align=\"right\">" + kBlack +
                        "<small><b>0</b></small></font></td>"),
              std::string::npos);
}

TEST_F(WriterTest, EmptyResultHasHeadingsAndZeroTotals) {
    data.fields = {{"Date", FieldKind::Date}, {"Hits", FieldKind::Integer}};
    plan.totalColumns.set(1);
    std::vector<std::string> lines = Write();
    // With no rows the page ends with <tr>, the Totals label, a Hits total of 0, 100.00 percent,
    // </table> and </center>.
    std::vector<std::string> tail(lines.end() - 6, lines.end());
    EXPECT_EQ(tail[0], "<tr>");
    EXPECT_EQ(tail[2], "<td bgcolor=\"yellow\" align=\"right\">" + kBlack +
                           "<small><b>0</b></small></font></td>");
    EXPECT_EQ(tail[3], "<td bgcolor=\"yellow\" align=\"right\">" + kBlack +
                           "<small><b>100.00</b></small></font></td>");
}

TEST_F(WriterTest, ReferrersAreTrimmedEscapedAndLinkedOnlyForWebAddresses) {
    data.fields = {{"Referring Page", FieldKind::Text}, {"Hits", FieldKind::Integer}};
    // The first referrer has surrounding spaces and an ampersand. The second is not a web address,
    // the third holds quotes and angle brackets, and the fourth is the log's - for no referrer.
    data.rows = {{std::string("  http://a.example/?q=1&r=2  "), int64_t{1}},
                 {std::string("javascript:alert(1)"), int64_t{1}},
                 {std::string("http://x/\"><script>alert('x')</script>"), int64_t{1}},
                 {std::string("-"), int64_t{1}}};
    plan.linkReferrers = true;
    std::string page = Joined(Write());
    // Spaces are trimmed, and & becomes &amp; both in the href and in the shown text.
    EXPECT_NE(
        page.find(
            "<small><a "
            "href=\"http://a.example/?q=1&amp;r=2\">http://a.example/?q=1&amp;r=2</a></small>"),
        std::string::npos)
        << page;
    // Not an http address, so it is shown as text without a link.
    EXPECT_NE(page.find("<small>javascript:alert(1)</small>"), std::string::npos);
    EXPECT_NE(
        page.find(
            "<a href=\"http://x/&quot;&gt;&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;\">"),
        std::string::npos);
    // No raw <script is left anywhere in the page.
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_NE(page.find("<small>-</small>"), std::string::npos);
}

TEST_F(WriterTest, BandwidthBeyondTwoGigabytesAddsUp) {
    data.fields = {{"Date", FieldKind::Date}, {"Bandwidth", FieldKind::Float}};
    // 3e9 + 1e9 = 4e9 bytes, beyond the 2,147,483,647 that a signed 32-bit integer holds. The
    // total must still read 4,000,000,000, and 3e9 of 4e9 is 75.00 percent.
    data.rows = {{std::string("2024-03-01"), 3.0e9}, {std::string("2024-03-02"), 1.0e9}};
    plan.totalColumns.set(1);
    std::string page = Joined(Write());
    EXPECT_NE(page.find("<small><b>4,000,000,000</b></small>"), std::string::npos);
    EXPECT_NE(page.find("<small>75.00</small>"), std::string::npos);
}

TEST_F(WriterTest, ImageAndMapLegend) {
    data.fields = {{"Country / Domain", FieldKind::Text}, {"Hits", FieldKind::Integer}};
    plan.imageFile = dir / "map7.gif";
    plan.image = SectionImage::Map;
    // No rows are needed, because the image and its legend come before any table.
    std::vector<std::string> lines = Write();
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[0], "<center>");
    // The src carries only the file name, not the temporary folder.
    EXPECT_EQ(lines[1], "<img src=\"map7.gif\">");
    EXPECT_EQ(lines[2], "<table border=\"0\">");
    // The legend rows sit at indexes 3 to 7, with Top 5 in red first and Others in aqua last. The
    // three between are not checked.
    EXPECT_EQ(lines[3],
              "<td><small><b>Top 5</b></small></td><td "
              "bgcolor=\"red\">&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</td>");
    EXPECT_EQ(lines[7],
              "<td><small><b>Others</b></small></td><td "
              "bgcolor=\"aqua\">&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</td>");
    EXPECT_EQ(lines[8], "</table><br>");
    EXPECT_EQ(lines[9], "</center>");
    // A chart has no legend.
    plan.image = SectionImage::Chart;
    // Rewriting the file puts the chart's lines at index 0. The img is followed directly by
    // </center>.
    page.appendIfExists = false;
    lines = Write();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], "<img src=\"map7.gif\">");
    EXPECT_EQ(lines[2], "</center>");
}

TEST_F(WriterTest, LaterSectionsAppendAndTheTailClosesThePage) {
    data.fields = {{"File", FieldKind::Text}, {"Hits", FieldKind::Integer}};
    page.writeHead = true;
    // One writer for both sections: <html> is written once, each section adds its own table, and
    // the page is left open.
    THTMLMan writer = Writer();
    ASSERT_TRUE(writer.WriteSection(plan, &data));
    ASSERT_TRUE(writer.WriteSection(plan, &data));
    std::vector<std::string> lines = Lines(dir / "default1.htm");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "<html>"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "</table>"), 2);
    EXPECT_NE(lines.back(), "</html>");

    plan.appendOnly = true;
    plan.writeTail = true;
    // appendOnly with writeTail and no data adds only the closing </body> and </html>.
    EXPECT_TRUE(writer.WriteSection(plan, nullptr));
    lines = Lines(dir / "default1.htm");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "</body>");
    EXPECT_EQ(lines.back(), "</html>");
}

TEST_F(WriterTest, NothingToWrite) {
    data.fields = {{"File", FieldKind::Text}};
    // An empty page path fails, and so does null data without appendOnly. Neither case creates a
    // file.
    EXPECT_FALSE(THTMLMan({}).WriteSection(plan, &data));
    EXPECT_FALSE(THTMLMan({dir / "x.htm"}).WriteSection(plan, nullptr));
    EXPECT_FALSE(FileExists(dir / "x.htm"));
    EXPECT_FALSE(FileExists(dir / "default1.htm"));
}

TEST_F(WriterTest, AppendFileCopiesEveryLineIncludingTheLast) {
    WriteFile(dir / "default1.htm", "<html>\r\n");
    // The source mixes CR LF and LF endings, and its last line has none. Every copied line, the
    // last included, must end in CR LF, because Lines rejects anything else.
    WriteFile(dir / "summary.txt", "one\r\ntwo\nthree");
    THTMLMan writer = Writer();
    ASSERT_TRUE(writer.AppendFile(dir / "summary.txt").ok());
    EXPECT_EQ(Lines(dir / "default1.htm"),
              (std::vector<std::string>{"<html>", "one", "two", "three"}));
    // A missing source file gives a non-ok status.
    EXPECT_FALSE(writer.AppendFile(dir / "missing.txt").ok());
}

}  // namespace
}  // namespace quill::reports
