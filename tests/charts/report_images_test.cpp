// The report's chart images: the chart data of a section's result, the chart{n}.gif files
// of a whole build and the page that shows them.
#include <gtest/gtest.h>

#include <QImageReader>
#include <fstream>
#include <sstream>

#include "charts/chart_render.h"
#include "reports/chart_images.h"
#include "reports/section_charts.h"
#include "support/log_fixture.h"
#include "support/temp_dir.h"

namespace quill::reports {
namespace {

namespace fs = std::filesystem;

// A result with a text Name column and an integer Hits column. The cases below show the first
// column becoming the point labels and the second becoming the values.
ResultSet Rows(std::vector<std::vector<Cell>> rows) {
    ResultSet r;
    r.fields = {{"Name", FieldKind::Text}, {"Hits", FieldKind::Integer}};
    r.rows = std::move(rows);
    return r;
}

TEST(SectionChartData, NullValuesAreZeroAndTheAxisEndsAtTheLargest) {
    // Row by row, a null value becomes 0, a null name becomes an empty label, and the double 3.5
    // stays as it is. axisMax is the largest value, 12, not the last value or the row count.
    charts::ChartData data = SectionChartData(14, Rows({{std::string(".html"), int64_t(7)},
                                                        {std::string(".gif"), Cell{}},
                                                        {Cell{}, int64_t(12)},
                                                        {std::string(".css"), 3.5}}));
    EXPECT_EQ(data.title, "Hits by File Type");
    EXPECT_EQ(data.style, charts::ChartStyle::NamedBars);
    EXPECT_EQ(data.pointLabels, (std::vector<std::string>{".html", ".gif", "", ".css"}));
    EXPECT_EQ(data.values[0], (std::vector<double>{7, 0, 12, 3.5}));
    EXPECT_EQ(data.axisMax, 12);

    // A null counts as zero even when it is the only value, so the axis top is 0.
    charts::ChartData nulls = SectionChartData(0, Rows({{std::string("2026-03-01"), Cell{}}}));
    EXPECT_EQ(nulls.axisMax, 0);
}

// A report's chart image reads as the Charts page does: its value column names the axis, and
// bandwidth is in a unit of bytes named there.
TEST(SectionChartData, TheValueAxisIsNamedAfterTheValueColumn) {
    ResultSet bandwidth = Rows({{std::string("2026-03-01"), int64_t(30860659365)}});
    // Renaming the value column is what switches the unit to bytes; the same integer column named
    // Hits stays a count.
    bandwidth.fields[1].name = "Bandwidth";
    charts::ChartData data = SectionChartData(1, bandwidth);
    EXPECT_EQ(data.unit, charts::ValueUnit::Bytes);
    const charts::ValueAxisLayout axis = charts::ValueAxisOf(data);
    EXPECT_EQ(axis.title, "Bandwidth (GB)");
    // 30,860,659,365 bytes ends at the tick 30, the same as in the Charts page test.
    EXPECT_EQ(axis.labels.back(), "30");

    charts::ChartData hits = SectionChartData(14, Rows({{std::string(".html"), int64_t(41646)}}));
    EXPECT_EQ(hits.unit, charts::ValueUnit::Count);
    EXPECT_EQ(charts::ValueAxisOf(hits).title, "Hits");
    // 41,646 hits ends at 50,000, the first round tick at or above the value.
    EXPECT_EQ(charts::ValueAxisOf(hits).labels.back(), "50,000");
}

TEST(SectionChartData, StylesAndLabelsBySection) {
    struct Case {
        int section;
        charts::ChartStyle style;
        const char* firstLabel;
    };
    // Day numbers 1..7 (Sunday first) read as day names; hours as the result gives them.
    const Case cases[] = {
        {3, charts::ChartStyle::Bars, "Sunday"}, {4, charts::ChartStyle::Bars, "Sunday"},
        {5, charts::ChartStyle::Line, "1"},      {6, charts::ChartStyle::Line, "1"},
        {0, charts::ChartStyle::NamedBars, "1"}, {22, charts::ChartStyle::NamedBars, "1"}};
    // Every section gets the same two rows, with 1 and 7 in the first column, so the section
    // number alone decides the style and the labels. Titles always follow SectionItemText.
    for (const Case& c : cases) {
        charts::ChartData data =
            SectionChartData(c.section, Rows({{int64_t(1), int64_t(5)}, {int64_t(7), int64_t(2)}}));
        EXPECT_EQ(data.style, c.style) << c.section;
        EXPECT_EQ(data.pointLabels[0], c.firstLabel) << c.section;
        EXPECT_EQ(data.title, SectionItemText(c.section)) << c.section;
    }
    // Day 7 maps to the last day name, just as day 1 maps to Sunday.
    EXPECT_EQ(SectionChartData(3, Rows({{int64_t(7), int64_t(1)}})).pointLabels[0], "Saturday");
}

TEST(ChartImages, ASectionWithOneRow) {
    quill::test::TempDir dir;
    auto gif = MakeChartImage(22, Rows({{std::string("200"), int64_t(41)}}), dir.path());
    ASSERT_TRUE(gif.ok()) << gif.status().message();
    // The image is named after its section number and written directly into the given folder.
    EXPECT_EQ(*gif, dir.path() / "chart22.gif");
    QImageReader reader(QString::fromStdString(gif->string()));
    EXPECT_EQ(reader.format(), "gif");
    EXPECT_EQ(reader.size(), QSize(kChartImageWidth, kChartImageHeight));
    // Only the GIF stays beside the report, with no BMP next to it.
    EXPECT_FALSE(fs::exists(dir.path() / "chart22.bmp"));
}

TEST(ChartImages, ASectionWithTwoHundredNamesGrowsAndStaysReadable) {
    std::vector<std::vector<Cell>> rows;
    for (int i = 0; i < 200; ++i)
        rows.push_back({std::string("/page") + std::to_string(i) + ".html", int64_t(1000 - i)});
    charts::ChartData data = SectionChartData(10, Rows(rows));
    // For 200 names ChartImageSize grows the height above the default but stops at
    // kMaxChartHeight. Where it stops, labels may be thinned to every second name, never more.
    QSize size = ChartImageSize(data);
    EXPECT_GT(size.height(), kChartImageHeight);
    EXPECT_LE(size.height(), kMaxChartHeight);
    // Every name has its line, or every few names one where the image reached its limit.
    EXPECT_LE(charts::LabelStep(data, QSizeF(size)), 2);

    quill::test::TempDir dir;
    auto gif = MakeChartImage(10, Rows(rows), dir.path());
    ASSERT_TRUE(gif.ok()) << gif.status().message();
    // The written GIF has exactly the size ChartImageSize computed, so the file and the layout
    // agree.
    EXPECT_EQ(QImageReader(QString::fromStdString(gif->string())).size(), size);
}

TEST(ChartImages, OtherSectionsGetNoImage) {
    quill::test::TempDir dir;
    ReportProgress progress;
    auto maker = ChartImageMaker();
    // Section 7 with SectionImage::Map is not a charted section. The maker still succeeds and
    // returns an empty result rather than an error.
    auto none = maker(7, SectionImage::Map, Rows({}), dir.path(), progress);
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->empty());
}

// A whole build: every charted section gets its GIF above its table, no bitmap stays.
TEST(ChartImages, TheReportHasAnImageForEveryChartedSection) {
    test::LogFixture log;
    const char* countries[] = {"Germany", "France", "Japan"};
    for (int i = 0; i < 30; ++i) {
        // 30 hits spread over 7 hosts, 3 countries, 4 pages and 5 days, each at hour i mod 24,
        // padded to two digits; every fifth hit also carries a search referrer.
        test::Hit h{"host" + std::to_string(i % 7) + ".example.com",
                    "com",
                    countries[i % 3],
                    "/page" + std::to_string(i % 4) + ".html",
                    std::string(".html"),
                    "2026-03-0" + std::to_string(1 + i % 5),
                    (i % 24 < 10 ? "0" : "") + std::to_string(i % 24) + ":00:00"};
        h.bytes = 100 * i;
        if (i % 5 == 0) h.referrer = "http://www.google.com/search?q=x";
        log.Insert(h);
    }
    quill::test::TempDir out;
    ReportRequest request;
    request.siteName = "demo";
    request.from = *Date::Parse("2026-03-01");
    request.to = *Date::Parse("2026-03-31");
    // Every section is enabled, so the two lists below alone decide which sections must get
    // charts.
    request.sections.fill(true);
    request.outputDir = out.path() / "Html";
    request.tempDir = out.path() / "temp";
    request.enginesIni = out.path() / "engines.ini";
    {
        // The file is written inside its own block, so the stream is closed and flushed before
        // BuildReport reads it. Its one search-engine entry is a substring of the referrers' host.
        std::ofstream ini(request.enginesIni);
        ini << "[searchengines]\nGoogle=google.\n";
    }
    request.images = ChartImageMaker();
    ReportProgress progress;
    auto outcome = BuildReport(log.db, request, progress);
    ASSERT_TRUE(outcome.ok()) << outcome.status().message();

    std::ifstream page(request.outputDir / "default1.htm");
    std::stringstream html;
    html << page.rdbuf();
    // Each charted section needs its GIF, no leftover BMP, and an img tag naming that GIF in
    // default1.htm.
    for (int n : {0, 1, 2, 3, 4, 5, 6, 10, 14, 15, 21, 22, 25}) {
        const std::string name = "chart" + std::to_string(n) + ".gif";
        EXPECT_TRUE(fs::exists(request.outputDir / name)) << name;
        EXPECT_FALSE(fs::exists(request.outputDir / ("chart" + std::to_string(n) + ".bmp")));
        EXPECT_NE(html.str().find("<img src=\"" + name + "\">"), std::string::npos) << name;
    }
    // These sections are built like the others but must produce no chart file.
    for (int n : {11, 12, 13, 16, 20, 23, 24})
        EXPECT_FALSE(fs::exists(request.outputDir / ("chart" + std::to_string(n) + ".gif")));
}

}  // namespace
}  // namespace quill::reports
