/*
 * Checks BuildReport against a small hit store: which files it writes and their exact framing, its
 * progress reports, how it stops on refusal, cancel or failed statements, and how it clears old
 * output, plus the helpers for per-site section choice, hit date range and the report-folder
 * check. The fixture stores three hits over two days and points output, temp folder and engine
 * list into its own folder. Each test picks sections with Choose, then Build runs with the shared
 * RecordingProgress, which keeps the log, overall percentages and section start order and can
 * cancel or alter the database as a chosen section starts.
 */
#include "reports/report_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>

#include "base/paths.h"
#include "store/hit_dates.h"
#include "support/log_fixture.h"

namespace quill::reports {
namespace {

namespace fs = std::filesystem;
using quill::test::Hit;
using quill::test::LogFixture;

// Records what a build reports; may cancel when a given section starts.
class RecordingProgress : public ReportProgress {
public:
    void Log(const std::string& line) override { log.push_back(line); }
    void SetPercent(int percent) override { overall.push_back(percent); }
    // The hook runs before the cancel check, so it can change the database just as that section
    // starts; a cancel here still lets this section finish, as the cancel test shows.
    void SectionStarted(int section, int, int) override {
        started.push_back(section);
        if (onSection) onSection(section);
        if (section == cancelAt) Cancel();
    }
    bool Logged(const std::string& prefix) const {
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }
    std::vector<std::string> log;
    std::vector<int> overall;
    std::vector<int> started;
    // -1 matches no section, so nothing is cancelled unless a test sets it.
    int cancelAt = -1;
    std::function<void(int)> onSection;
};

std::string Read(const fs::path& p) {
    std::string text;
    ReadFile(p, text);
    return text;
}

class GeneratorTest : public ::testing::Test {
protected:
    // Three hits from two hosts over two days; from and to cover exactly those days, and
    // engines.ini lists one engine so the search-engine section has something to match.
    void SetUp() override {
        fixture.Insert("a.example.com", "/index.html", ".html", "2024-03-04", "10:00:00");
        fixture.Insert("a.example.com", "/b.html", ".html", "2024-03-05", "11:00:00");
        fixture.Insert("b.example.de", "/index.html", ".html", "2024-03-05", "12:00:00");
        request.siteName = "Shop";
        request.from = *Date::Parse("2024-03-04");
        request.to = *Date::Parse("2024-03-05");
        request.outputDir = fixture.dir / "Html" / "Shop";
        request.tempDir = fixture.dir / "Data" / "temp";
        request.enginesIni = fixture.dir / "engines.ini";
        WriteFile(request.enginesIni, "[searchengines]\nGoogle=google.\n");
    }
    void Choose(std::initializer_list<int> sections) {
        // Every section is cleared first, so only the listed indexes are built.
        request.sections.fill(false);
        for (int n : sections) request.sections[static_cast<size_t>(n)] = true;
    }
    Result<ReportOutcome> Build() { return BuildReport(fixture.db, request, progress); }
    // default1.htm holds the section bodies; default.htm is the frameset and contents.htm the
    // table of contents.
    std::string Body() { return Read(request.outputDir / "default1.htm"); }

    LogFixture fixture;
    ReportRequest request;
    RecordingProgress progress;
};

// Site names match regardless of case. "1010" turns on sections 0 and 2 only. An unknown site has
// nothing selected, while DefaultReportSelection falls back to every section for it. A
// 30-character string of ones still yields exactly kSectionCount sections.
TEST(ReportSelection, StoredPerSite) {
    quill::test::TempDir dir;
    fs::path ini = dir / "reports.ini";
    WriteFile(ini, "[Shop]\nReportsSelected=1010\n[Long]\nReportsSelected=" + std::string(30, '1') +
                       "\n");
    SectionSelection shop = LoadReportSelection(ini, "shop");
    EXPECT_TRUE(shop[0]);
    EXPECT_FALSE(shop[1]);
    EXPECT_TRUE(shop[2]);
    EXPECT_EQ(std::count(shop.begin(), shop.end(), true), 2);
    EXPECT_FALSE(AnySelected(LoadReportSelection(ini, "Unknown")));
    // A build that is not told: the stored choice, or every section without one.
    EXPECT_EQ(DefaultReportSelection(ini, "shop"), shop);
    const SectionSelection unknown = DefaultReportSelection(ini, "Unknown");
    EXPECT_EQ(std::count(unknown.begin(), unknown.end(), true), kSectionCount);
    SectionSelection all = LoadReportSelection(ini, "Long");
    EXPECT_EQ(std::count(all.begin(), all.end(), true), kSectionCount);

    SectionSelection chosen{};
    // These two sections are saved under a new site and read back unchanged.
    chosen[7] = chosen[26] = true;
    ASSERT_TRUE(SaveReportSelection(ini, "Other", chosen));
    EXPECT_EQ(LoadReportSelection(ini, "Other"), chosen);
    // One character per section; a string stored before the 28th section loads as it was.
    EXPECT_EQ(SelectionString(chosen), "0000000100000000000000000010");
    EXPECT_TRUE(LoadReportSelection(ini, "Shop")[2]) << "other sites keep theirs";
}

// No hits give no range and a label of their own. The label gives the earliest through the latest
// date in month/day/year form, whatever order the hits went in.
TEST(ReportDates, RangeOfTheHits) {
    LogFixture fixture;
    Result<std::optional<std::pair<Date, Date>>> none = store::HitDateRange(fixture.db);
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none->has_value());
    EXPECT_EQ(DateRangeLabel(*none), "Log File contains no data");
    fixture.Insert("a", "/a.html", ".html", "2024-03-05", "10:00:00");
    fixture.Insert("a", "/a.html", ".html", "2024-02-28", "10:00:00");
    auto range = store::HitDateRange(fixture.db);
    ASSERT_TRUE(range.ok() && range->has_value());
    EXPECT_EQ(DateRangeLabel(*range), "Valid dates are 02/28/2024 through 03/05/2024");
}

// Reversed dates are refused even with a valid choice, and the summary section alone is refused;
// neither refusal touches the old default1.htm or creates default.htm.
TEST_F(GeneratorTest, RefusedRequestsTouchNothing) {
    ForceDirectories(request.outputDir);
    WriteFile(request.outputDir / "default1.htm", "old");
    Choose({0, 26});
    std::swap(request.from, request.to);
    Result<ReportOutcome> reversed = Build();
    ASSERT_FALSE(reversed.ok());
    EXPECT_EQ(reversed.status().message(), kReversedDatesMessage);

    std::swap(request.from, request.to);
    Choose({26});
    Result<ReportOutcome> alone = Build();
    ASSERT_FALSE(alone.ok());
    EXPECT_EQ(alone.status().message(), kSummaryAloneMessage);
    EXPECT_EQ(Read(request.outputDir / "default1.htm"), "old");
    EXPECT_FALSE(FileExists(request.outputDir / "default.htm"));
}

TEST_F(GeneratorTest, FileSetWithSummaryLast) {
    Choose({0, 26});
    Result<ReportOutcome> outcome = Build();
    ASSERT_TRUE(outcome.ok()) << outcome.status().message();
    EXPECT_EQ(outcome->defaultHtm, request.outputDir / "default.htm");
    EXPECT_TRUE(outcome->previewAvailable);
    EXPECT_FALSE(outcome->cancelled);
    // The frameset and contents pages are compared byte for byte, CR LF line ends included;
    // contents has one entry per chosen section, each linking to its anchor in default1.htm.
    EXPECT_EQ(
        Read(request.outputDir / "default.htm"),
        "<html>\r\n<head>\r\n<title>Contents</title>\r\n</head>\r\n<frameset cols=\"20%,80%\">\r\n"
        "<frame name=\"toc\" src=\"contents.htm\">\r\n<frame name=\"main\" "
        "src=\"default1.htm\">\r\n"
        "</frameset>\r\n</html>\r\n");
    EXPECT_EQ(Read(request.outputDir / "contents.htm"),
              "<html>\r\n<body>\r\n<font face=\"verdana\" color=\"#3300ff\" size=\"1\">\r\n<ul>\r\n"
              "<li><a href=\"default1.htm#Section0\" target=\"main\">Hits by Date</a><br>\r\n"
              "<li><a href=\"default1.htm#Section26\" target=\"main\">Summary Report</a><br>\r\n"
              "</font>\r\n</ul>\r\n</body>\r\n</html>\r\n");
    std::string body = Body();
    EXPECT_EQ(
        body.find(
            "<html>\r\n<h3>\r\nWeb Site Statistics for Shop<br> For the Period: 03/04/2024 To "
            "03/05/2024\r\n</h3>\r\n<br><br>\r\n<body>\r\n<a name=\"Section0\">\r\n"),
        0u);
    size_t summary = body.find("<a name=\"Section26\">");
    ASSERT_NE(summary, std::string::npos);
    // The summary anchor comes after the first section's heading.
    EXPECT_GT(summary, body.find("Hits by Date"));
    // The last 28 characters close the table, body and html, each tag followed by CR LF.
    EXPECT_EQ(body.substr(body.size() - 28), "</table>\r\n</body>\r\n</html>\r\n");
    EXPECT_FALSE(FileExists(request.outputDir / "summary.txt"));
    EXPECT_EQ(progress.log.back(), "Report Build Complete");
    EXPECT_TRUE(progress.Logged("Extracting Data for: Hits by Date"));
    EXPECT_TRUE(progress.Logged("Building Report for: Summary Report"));
}

// Without the summary section the body is never closed: it ends after the last table and center
// tags, 21 characters.
TEST_F(GeneratorTest, WithoutSummaryThePageStaysOpen) {
    Choose({0});
    ASSERT_TRUE(Build().ok());
    std::string body = Body();
    EXPECT_EQ(body.find("</body>"), std::string::npos);
    EXPECT_EQ(body.substr(body.size() - 21), "</table>\r\n</center>\r\n");
}

TEST_F(GeneratorTest, ContentsAndOverallGauge) {
    Choose({7, 20});
    ASSERT_TRUE(Build().ok());
    std::string contents = Read(request.outputDir / "contents.htm");
    EXPECT_NE(contents.find("default1.htm#Section7\""), std::string::npos);
    EXPECT_NE(contents.find("default1.htm#Section20\""), std::string::npos);
    // Ten lines: four opening tags, two entries and four closing tags.
    EXPECT_EQ(std::count(contents.begin(), contents.end(), '\n'), 10);
    // With two sections, the overall gauge must read exactly 0, 0 and then 100.
    EXPECT_EQ(progress.overall, (std::vector<int>{0, 0, 100}));
    std::string body = Body();
    EXPECT_LT(body.find("<a name=\"Section7\">"), body.find("<a name=\"Section20\">"));
}

// Cancelling when section 5 starts still writes that section, titled Hits by Hour of Day, but
// starts neither 7 nor 20. The outcome is a success marked cancelled, with a preview.
TEST_F(GeneratorTest, CancelEndsAfterTheRunningSection) {
    Choose({0, 2, 5, 7, 20});
    progress.cancelAt = 5;  // the third of five
    Result<ReportOutcome> outcome = Build();
    ASSERT_TRUE(outcome.ok());
    EXPECT_TRUE(outcome->cancelled);
    EXPECT_EQ(progress.started, (std::vector<int>{0, 2, 5}));
    std::string body = Body();
    EXPECT_NE(body.find("<a name=\"Section5\">"), std::string::npos);
    EXPECT_NE(body.find("Hits by Hour of Day"), std::string::npos);
    EXPECT_EQ(body.find("<a name=\"Section7\">"), std::string::npos);
    EXPECT_EQ(progress.log.back(), "Report Build Cancelled");
    EXPECT_FALSE(progress.Logged("Report Build Complete"));
    EXPECT_TRUE(outcome->previewAvailable);
}

// Old files in the output folder are deleted before the build, subfolders are kept, and the temp
// folder is created.
TEST_F(GeneratorTest, OldFilesOfTheDirectoryAreRemoved) {
    ForceDirectories(request.outputDir / "keep");
    WriteFile(request.outputDir / "map8.gif", "GIF89a");
    WriteFile(request.outputDir / "notes.txt", "x");
    Choose({0});
    ASSERT_TRUE(Build().ok());
    EXPECT_FALSE(FileExists(request.outputDir / "map8.gif"));
    EXPECT_FALSE(FileExists(request.outputDir / "notes.txt"));
    EXPECT_TRUE(DirectoryExists(request.outputDir / "keep"));
    EXPECT_TRUE(DirectoryExists(request.tempDir));
}

// Dropping the platform aggregate as section 21 starts makes only that section fail. The build
// succeeds, lists 21 as skipped with a log line, leaves its anchor out and still writes 0 and 26.
TEST_F(GeneratorTest, FailedFinalStatementSkipsOnlyItsSection) {
    // The platform section's statement finds no aggregate to read; the others go on.
    progress.onSection = [&](int section) {
        if (section == 21) {
            ASSERT_TRUE(fixture.db.Exec("DROP TABLE temp.rpt_platform").ok());
        }
    };
    Choose({0, 21, 26});
    Result<ReportOutcome> outcome = Build();
    ASSERT_TRUE(outcome.ok()) << outcome.status().message();
    EXPECT_EQ(outcome->skippedSections, std::vector<int>{21});
    EXPECT_TRUE(progress.Logged("Skipped Platform Statistics: "));
    std::string body = Body();
    EXPECT_NE(body.find("Section0"), std::string::npos);
    EXPECT_EQ(body.find("Section21"), std::string::npos);
    EXPECT_NE(body.find("<a name=\"Section26\">"), std::string::npos);
}

// Names in the report's parent folder other than the report's own.
std::vector<std::string> Beside(const fs::path& outputDir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(outputDir.parent_path()))
        if (e.path() != outputDir) names.push_back(e.path().filename().string());
    return names;
}

// A first good build is kept as the previous report. Dropping the FILE_TYPE column then makes the
// first section's pass fail: the build returns an error, starts no further section, leaves
// default1.htm and contents.htm as they were and leaves nothing else beside the report folder.
TEST_F(GeneratorTest, FailedIntermediateStatementEndsTheBuildAndKeepsThePreviousReport) {
    Choose({20});
    ASSERT_TRUE(Build().ok());
    const std::string previousBody = Body();
    const std::string previousContents = Read(request.outputDir / "contents.htm");
    progress.log.clear();
    progress.started.clear();

    // The pass over the hits fails in the first section: the previous report stays whole.
    ASSERT_TRUE(
        fixture.db.Exec("DROP INDEX log_db.ByFileType; ALTER TABLE LOG DROP COLUMN FILE_TYPE")
            .ok());
    Choose({0, 17, 20});
    Result<ReportOutcome> outcome = Build();
    EXPECT_FALSE(outcome.ok());
    EXPECT_TRUE(progress.Logged("Report build stopped: Hits by Date: "));
    EXPECT_FALSE(progress.Logged("Report Build Complete"));
    EXPECT_EQ(progress.started, std::vector<int>{0});
    EXPECT_EQ(Body(), previousBody);
    EXPECT_EQ(Read(request.outputDir / "contents.htm"), previousContents);
    EXPECT_TRUE(Beside(request.outputDir).empty());  // the unfinished build is cleared away
}

// What a killed build leaves beside the report is cleared by the next build.
TEST_F(GeneratorTest, LeftoversOfAKilledBuildAreCleared) {
    // A folder named like an unfinished build of Shop, lying beside the report folder; the next
    // build deletes it.
    const fs::path stale = request.outputDir.parent_path() / ".Shop.building-999999999-abcdef";
    ForceDirectories(stale);
    WriteFile(stale / "default.htm", "half");
    Choose({0});
    ASSERT_TRUE(Build().ok());
    EXPECT_FALSE(DirectoryExists(stale));
    EXPECT_TRUE(Beside(request.outputDir).empty());
    EXPECT_TRUE(FileExists(request.outputDir / "default1.htm"));
}

// Without engines.ini, section 25 is skipped with a log line naming the file, while 26 is still
// built.
TEST_F(GeneratorTest, MissingEngineListSkipsSearchEngines) {
    fs::remove(request.enginesIni);
    Choose({25, 26});
    Result<ReportOutcome> outcome = Build();
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome->skippedSections, std::vector<int>{25});
    EXPECT_TRUE(
        progress.Logged("Skipped Search Engine Hits: no search engines are listed in engines.ini"));
}

TEST_F(GeneratorTest, ImagesComeFromTheImageMaker) {
    std::vector<int> asked;
    // The image maker is called for each section that takes an image. It gets that section's
    // result rows and folder and returns the file path, and the body then refers to the file by
    // name.
    request.images = [&](int section, SectionImage kind, const ResultSet& result,
                         const fs::path& dir, ReportProgress&) -> Result<fs::path> {
        asked.push_back(section);
        EXPECT_FALSE(result.rows.empty());
        std::string name =
            (kind == SectionImage::Map ? "map" : "chart") + std::to_string(section) + ".gif";
        WriteFile(dir / name, "GIF89a");
        return dir / name;
    };
    Choose({0, 7, 20});
    ASSERT_TRUE(Build().ok());
    // Sections 0 and 7 ask for images and 20 does not; 7 asks for a map and 0 for a chart, as the
    // log lines show.
    EXPECT_EQ(asked, (std::vector<int>{0, 7}));
    std::string body = Body();
    EXPECT_NE(body.find("<img src=\"chart0.gif\">"), std::string::npos);
    EXPECT_NE(body.find("<img src=\"map7.gif\">\r\n<table border=\"0\">"), std::string::npos);
    EXPECT_TRUE(progress.Logged("Building Map Image for: Hits by Domain (Country)"));
    EXPECT_TRUE(progress.Logged("Building Chart Image for: Hits by Date"));
}

TEST_F(GeneratorTest, SiteNameInTheTitleIsEscaped) {
    // Markup and an ampersand in the site name reach the title as entities.
    request.siteName = "<b>Shop & Co</b>";
    Choose({0});
    ASSERT_TRUE(Build().ok());
    EXPECT_NE(
        Body().find("Web Site Statistics for &lt;b&gt;Shop &amp; Co&lt;/b&gt;<br> For the Period"),
        std::string::npos);
}

// A missing folder counts as holding only report files, and so does one with the report's pages,
// map and chart images and a subfolder; one other file makes it false.
TEST(ReportDirectory, HoldsOnlyReportFiles) {
    quill::test::TempDir dir;
    EXPECT_TRUE(HoldsOnlyReportFiles(dir / "missing"));
    for (const char* name :
         {"default.htm", "contents.htm", "default1.htm", "map7.gif", "chart25.gif", "chart3.bmp"})
        WriteFile(dir / name, "x");
    ForceDirectories(dir / "sub");
    EXPECT_TRUE(HoldsOnlyReportFiles(dir.path()));
    WriteFile(dir / "thesis.doc", "x");
    EXPECT_FALSE(HoldsOnlyReportFiles(dir.path()));
}

}  // namespace
}  // namespace quill::reports
