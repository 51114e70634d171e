// The modern report page: the same figures as the classic report in every section, its
// self-contained markup, and the page itself in headless Chromium (no console error, no
// request leaving the page, no page wider than a 390-pixel phone).
#include <gtest/gtest.h>

#include <cstring>
// GCC 12 with the sanitizers warns of an uninitialized std::function inside std::regex's
// compiler that is not (scripts/sanitize.sh builds with -Werror).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop

#include "base/paths.h"
#include "base/strings.h"
#include "reports/modern_page.h"
#include "reports/report_generator.h"
#include "reports/svg_charts.h"
#include "support/log_fixture.h"
#include "support/run_program.h"
#include "support/test_paths.h"

namespace quill::reports {
namespace {

namespace fs = std::filesystem;
using quill::test::Hit;
using quill::test::LogFixture;

std::string Unescape(std::string text) {
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, plain] : kEntities) {
        for (size_t p = text.find(entity); p != std::string::npos;
             p = text.find(entity, p + std::strlen(plain)))
            text.replace(p, std::strlen(entity), plain);
    }
    return text;
}

// The texts of the cells (td and th) of `html`, tags removed and entities read.
std::vector<std::string> CellTexts(const std::string& html) {
    static const std::regex cell(R"(<(td|th)\b[^>]*>([\s\S]*?)</\1>)", std::regex::icase);
    static const std::regex tag("<[^>]*>");
    std::vector<std::string> texts;
    for (std::sregex_iterator it(html.begin(), html.end(), cell), end; it != end; ++it)
        texts.push_back(Trim(Unescape(std::regex_replace((*it)[2].str(), tag, ""))));
    return texts;
}

// The classic body page's table of section n: from its anchor to the end of its table.
std::optional<std::string> ClassicTable(const std::string& page, int n) {
    size_t start = page.find("<a name=\"Section" + std::to_string(n) + "\">");
    if (start == std::string::npos) return std::nullopt;
    start = page.find("<table width=\"75%\" border=\"1\">", start);
    size_t end = page.find("</table>", start);
    if (start == std::string::npos || end == std::string::npos) return std::nullopt;
    return page.substr(start, end - start);
}

// The modern page's table of section n.
std::optional<std::string> ModernTable(const std::string& page, int n) {
    size_t start = page.find("id=\"section" + std::to_string(n) + "\"");
    if (start == std::string::npos) return std::nullopt;
    start = page.find("<table class=\"data\">", start);
    size_t end = page.find("</table>", start);
    if (start == std::string::npos || end == std::string::npos) return std::nullopt;
    // The caption names the table; it is not a cell.
    return page.substr(start, end - start);
}

TEST(ChartFigures, AxesReadInThousandsAndByteUnits) {
    constexpr double kGiB = 1024.0 * 1024 * 1024;
    const struct {
        double value;
        ValueUnit unit;
        const char* axis;
        const char* exact;
    } cases[] = {
        {0, ValueUnit::Count, "0", "0"},
        {1234567, ValueUnit::Count, "1,234,567", "1,234,567"},
        {1023, ValueUnit::Bytes, "1,023", "1,023 bytes"},
        {1536, ValueUnit::Bytes, "1.5 KB", "1,536 bytes (1.5 KB)"},
        {5 * 1024 * 1024, ValueUnit::Bytes, "5.0 MB", "5,242,880 bytes (5.0 MB)"},
        {3e9, ValueUnit::Bytes, "2.8 GB", "3,000,000,000 bytes (2.8 GB)"},
        {200 * kGiB, ValueUnit::Bytes, "200 GB", "214,748,364,800 bytes (200 GB)"},
        {3 * 1024 * kGiB, ValueUnit::Bytes, "3.0 TB", "3,298,534,883,328 bytes (3.0 TB)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AxisFigure(c.value, c.unit), c.axis) << c.value;
        EXPECT_EQ(ExactFigure(c.value, c.unit), c.exact) << c.value;
    }
}

// A site whose hits give every section rows: pages, downloads, a 404, referrers of a search
// engine and of other sites (more than the referrer section's 50), robots known by name,
// visitors with one hit, several countries and days, and values HTML must escape.
class ModernReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture.Fill(1500, 12);
        quill::test::HitWriter hits(fixture.db);
        for (int i = 0; i < 60; ++i)
            hits.Add(
                Hit{}
                    .User("ref" + std::to_string(i) + ".example.de")
                    .Domain("de")
                    .Country("Germany")
                    .File("/landing.html")
                    .Type(".html")
                    .Date("2026-03-0" + std::to_string(1 + i % 9))
                    .Time("08:00:00")
                    .Bytes(1500 + i)
                    .Referrer(i % 3 == 0
                                  ? "http://www.google.com/search?q=" + std::to_string(i)
                                  : "https://site" + std::to_string(i) + ".example/<b>&\"link\""));
        for (const char* file : {"/robots.txt", "/tool.zip", "/setup.EXE"})
            for (int i = 0; i < 4; ++i)
                hits.Add(Hit{}
                             .User("crawl" + std::to_string(i) + ".search.example")
                             .Domain("com")
                             .Country("US Commercial")
                             .File(file)
                             .Type(fs::path(file).extension().string())
                             .Date("2026-03-04")
                             .Time("0" + std::to_string(i) + ":30:00")
                             .Bytes(3'000'000'000LL + i)
                             .Platform("Linux"));
        hits.Add(Hit{}
                     .User("lost.example.fr")
                     .Domain("fr")
                     .Country("France")
                     .File("/gone.html")
                     .Type(".html")
                     .Date("2026-03-05")
                     .Time("12:00:00")
                     .Code("404"));
        WriteFile(fixture.dir / "engines.ini", "[searchengines]\nGoogle=google.\n");
    }

    std::string Build(ReportTheme theme, const fs::path& out, const fs::path& mapFile = {}) {
        ReportRequest request;
        request.siteName = "Shop <&> \"Main\"";
        request.from = *Date::Parse("2026-03-01");
        request.to = *Date::Parse("2026-03-31");
        request.sections.fill(true);
        request.outputDir = out;
        request.enginesIni = fixture.dir / "engines.ini";
        request.theme = theme;
        request.mapFile = mapFile;
        ReportProgress progress;
        Result<ReportOutcome> outcome = BuildReport(fixture.db, request, progress);
        EXPECT_TRUE(outcome.ok()) << outcome.status().message();
        if (!outcome.ok()) return {};
        EXPECT_TRUE(outcome->skippedSections.empty());
        EXPECT_EQ(outcome->defaultHtm.filename(), ReportMainPage(theme));
        std::string page;
        EXPECT_TRUE(ReadFile(
            theme == ReportTheme::Modern ? out / "index.html" : out / "default1.htm", page));
        return page;
    }

    LogFixture fixture;
};

TEST(ModernPageTables, ALongTableShowsItsFirstRowsAndSaysHowManyThereAre) {
    ModernPage page;
    page.siteName = "example.org";
    for (int rows : {250, 3000}) {
        ModernSection section;
        section.number = 11;
        section.title = "Page Hits by Country/Domain";
        section.table.columns = {{"Page", false, false}, {"Hits", true, false}};
        for (int r = 0; r < rows; ++r)
            section.table.rows.push_back({{"/page" + std::to_string(r), false, false, {}},
                                          {std::to_string(r), true, false, {}}});
        section.table.totals = {{"Totals", false, false, {}}, {"1", true, false, {}}};
        page.sections = {section};
        const std::string html = RenderModernPage(page);
        EXPECT_NE(html.find("/page249<"), std::string::npos);
        EXPECT_EQ(html.find("/page250<"), std::string::npos);
        EXPECT_NE(html.find(">Totals<"), std::string::npos);
        EXPECT_EQ(html.find("The first 250 of 3,000 rows") != std::string::npos, rows == 3000);
    }
}

TEST_F(ModernReportTest, EverySectionShowsTheClassicFigures) {
    const std::string classic = Build(ReportTheme::Classic, fixture.dir / "classic");
    const std::string modern = Build(ReportTheme::Modern, fixture.dir / "modern");
    for (int n = 0; n < kSectionCount; ++n) {
        SCOPED_TRACE("section " + std::to_string(n) + " " + SectionItemText(n));
        std::optional<std::string> a = ClassicTable(classic, n);
        std::optional<std::string> b = ModernTable(modern, n);
        ASSERT_TRUE(a && b);
        const std::vector<std::string> classicCells = CellTexts(*a);
        std::vector<std::string> modernCells = CellTexts(*b);
        // The classic summary has no headings; the modern one names its two columns.
        if (n == kSummarySection && modernCells.size() >= 2)
            modernCells.erase(modernCells.begin(), modernCells.begin() + 2);
        // Headings and a totals row at least, and rows of figures in every section.
        EXPECT_GT(classicCells.size(), 6u);
        EXPECT_EQ(classicCells, modernCells);
    }
}

TEST_F(ModernReportTest, TheModernThemeWritesOneSelfContainedPage) {
    const fs::path out = fixture.dir / "modern";
    const std::string page = Build(ReportTheme::Modern, out);
    std::vector<std::string> files;
    for (const fs::directory_entry& e : fs::directory_iterator(out))
        files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"index.html"});
    EXPECT_NE(page.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
                        "'none'; style-src 'unsafe-inline'; script-src '" +
                        std::string(ModernPageScriptHash()) + "'"),
              std::string::npos);
    // Nothing that would fetch: no external sources, links only from the referrer table.
    for (const char* fetch : {"src=", "<link", "@import", "url(", "<iframe", "<object"})
        EXPECT_EQ(page.find(fetch), std::string::npos) << fetch;
    // One h1; the header's key figures; every section in its group, each with a heading.
    size_t h1 = 0;
    for (size_t p = page.find("<h1"); p != std::string::npos; p = page.find("<h1", p + 1)) ++h1;
    EXPECT_EQ(h1, 1u);
    EXPECT_NE(page.find("<h1>Web Site Statistics for Shop &lt;&amp;&gt; &quot;Main&quot;</h1>"),
              std::string::npos);
    for (const char* figure : {"<dt>Hits</dt>", "<dt>User sessions</dt>", "<dt>Bandwidth</dt>",
                               "<dt>Page hits</dt>", "<dt>Sessions of unknown origin</dt>"})
        EXPECT_NE(page.find(figure), std::string::npos) << figure;
    for (const char* group : {"When", "Where", "What", "How they came", "Who", "Result codes"})
        EXPECT_NE(page.find("-h\">" + std::string(group) + "</h2>"), std::string::npos) << group;
    // A chart over every section that has an image in the classic report, with a title on
    // each bar, and a table under it.
    const std::regex chart(
        R"re(<svg class="chart \w+" id="figure(\d+)"[^>]*role="img" aria-label="[^"]+")re");
    int charts = 0;
    for (std::sregex_iterator it(page.begin(), page.end(), chart), end; it != end; ++it) {
        const int n = std::stoi((*it)[1].str());
        EXPECT_EQ(SectionImageKind(n), SectionImage::Chart) << n;
        const size_t svgEnd = page.find("</svg>", static_cast<size_t>(it->position()));
        const std::string svg = page.substr(static_cast<size_t>(it->position()),
                                            svgEnd - static_cast<size_t>(it->position()));
        size_t bars = 0, titles = 0;
        for (size_t p = svg.find("<rect"); p != std::string::npos; p = svg.find("<rect", p + 1))
            ++bars;
        for (size_t p = svg.find("<title>"); p != std::string::npos; p = svg.find("<title>", p + 1))
            ++titles;
        EXPECT_GT(bars, 0u);
        EXPECT_EQ(bars, titles);
        EXPECT_NE(page.find("<table class=\"data\">", svgEnd), std::string::npos);
        ++charts;
    }
    // The Part's thirteen charts (sections added later may bring their own).
    EXPECT_GE(charts, 13);
    // Bandwidth axes read in bytes' units.
    EXPECT_NE(page.find(" GB</text>"), std::string::npos);
    EXPECT_TRUE(
        std::regex_search(page, std::regex(R"re(: [0-9,]+ bytes \([0-9.]+ GB\)</title>)re")));
}

TEST_F(ModernReportTest, TheThemeIsASettingOfTheSite) {
    const fs::path ini = fixture.dir / "reports.ini";
    EXPECT_EQ(LoadReportTheme(ini, "Shop"), ReportTheme::Classic);
    ASSERT_TRUE(SaveReportTheme(ini, "Shop", ReportTheme::Modern));
    EXPECT_EQ(LoadReportTheme(ini, "shop"), ReportTheme::Modern);
    EXPECT_EQ(LoadReportTheme(ini, "Other"), ReportTheme::Classic);
    const struct {
        const char* text;
        std::optional<ReportTheme> theme;
    } cases[] = {{"classic", ReportTheme::Classic},
                 {" Modern ", ReportTheme::Modern},
                 {"MODERN", ReportTheme::Modern},
                 {"dark", std::nullopt},
                 {"", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(ParseReportTheme(c.text), c.theme) << c.text;
}

TEST_F(ModernReportTest, TheMainPageOfAReportFolderIsTheOneItsThemeWrote) {
    const fs::path out = fixture.dir / "report";
    EXPECT_EQ(FindReportMainPage(out), out / "default.htm");
    Build(ReportTheme::Modern, out);
    EXPECT_EQ(FindReportMainPage(out), out / "index.html");
    EXPECT_TRUE(HoldsOnlyReportFiles(out));
    // A classic build over it replaces the modern page.
    Build(ReportTheme::Classic, out);
    EXPECT_FALSE(fs::exists(out / "index.html"));
    EXPECT_EQ(FindReportMainPage(out), out / "default.htm");
}

// The page as a browser shows it, with the installed world map: on a phone and on a wide
// screen, in both colour schemes.
TEST_F(ModernReportTest, ThePageLoadsCleanlyInHeadlessChromium) {
    const fs::path mapFile = quill::test::BinaryDir() / "share/quillorbit/MapData/wrldcmpl.dat";
    ASSERT_TRUE(fs::exists(mapFile)) << mapFile;
    const fs::path out = fixture.dir / "modern";
    const std::string page = Build(ReportTheme::Modern, out, mapFile);
    EXPECT_NE(page.find("<svg class=\"map\""), std::string::npos);
    EXPECT_NE(page.find("<title>Germany: "), std::string::npos);
    const struct {
        const char* width;
        const char* height;
        bool dark;
    } views[] = {{"390", "844", false}, {"390", "844", true}, {"1440", "900", false}};
    for (const auto& v : views) {
        std::vector<std::string> args = {
            "/usr/bin/python3",
            (quill::test::SourceDir() / "tests/reports/page_check.py").string(),
            "check",
            (out / "index.html").string(),
            "--width",
            v.width,
            "--height",
            v.height};
        if (v.dark) args.push_back("--dark");
        quill::test::ChildProgram chromium(args);
        const int rc = chromium.Wait();
        SCOPED_TRACE(std::string(v.width) + (v.dark ? " dark" : " light") + ": " + chromium.Out() +
                     chromium.Err());
        ASSERT_EQ(rc, 0);
        const std::string report = chromium.Out();
        EXPECT_NE(report.find("\"errors\": []"), std::string::npos);
        EXPECT_NE(report.find("\"requests\": []"), std::string::npos);
        EXPECT_NE(report.find("\"h1\": 1"), std::string::npos);
        // Every text shown has a contrast of at least 4.5:1 against its background (3:1 when
        // large), measured on the page as drawn.
        EXPECT_NE(report.find("\"lowContrast\": []"), std::string::npos);
        // The script ran (the page's policy allowed it): a filter box on every table and a
        // sort button in every heading.
        const std::regex counts(
            R"("tables": (\d+), "filters": (\d+), "sortButtons": (\d+), "headers": (\d+))");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(report, m, counts));
        EXPECT_EQ(m[1].str(), std::to_string(kSectionCount));
        EXPECT_EQ(m[1].str(), m[2].str());
        EXPECT_EQ(m[3].str(), m[4].str());
        EXPECT_NE(report.find("\"themeButtonShown\": true"), std::string::npos);
    }
}

}  // namespace
}  // namespace quill::reports
