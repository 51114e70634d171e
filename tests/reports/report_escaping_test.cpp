// Values from the logs never become markup in a report: a full build of every section over
// hits whose texts carry tags and quotes gives a page with no tag from the data, in the
// classic body page and in the modern page (whose one script is its own).
#include <gtest/gtest.h>

#include "base/paths.h"
#include "base/strings.h"
#include "import/import_driver.h"
#include "reports/report_generator.h"
#include "support/log_fixture.h"

namespace quill::reports {
namespace {

namespace fs = std::filesystem;
using quill::test::Hit;
using quill::test::LogFixture;

size_t Occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

class EscapingTest : public ::testing::TestWithParam<ReportTheme> {
protected:
    bool Modern() const { return GetParam() == ReportTheme::Modern; }
    // The page's own script tags: none in the classic page, one in the modern page.
    size_t OwnScripts() const { return Modern() ? 1 : 0; }

    std::string BuildAll() {
        ReportRequest request;
        request.siteName = "Shop";
        request.from = *Date::Parse("2024-03-01");
        request.to = *Date::Parse("2024-03-31");
        request.sections.fill(true);
        request.theme = GetParam();
        request.outputDir = fixture.dir / "Html";
        request.enginesIni = fixture.dir / "engines.ini";
        WriteFile(request.enginesIni, "[searchengines]\nEvil=evil.example\n");
        ReportProgress progress;
        Result<ReportOutcome> outcome = BuildReport(fixture.db, request, progress);
        EXPECT_TRUE(outcome.ok()) << outcome.status().message();
        EXPECT_TRUE(outcome.ok() && outcome->skippedSections.empty());
        std::string page;
        EXPECT_TRUE(ReadFile(request.outputDir / (Modern() ? "index.html" : "default1.htm"), page));
        return page;
    }
    LogFixture fixture;
};

TEST_P(EscapingTest, LogLineWithMarkupThroughTheImport) {
    WriteFile(
        fixture.dir / "access.log",
        "evil.example.com - - [04/Mar/2024:09:10:00 +0000] "
        "\"GET /a\\\"><script>alert('p')</script>.html HTTP/1.1\" 200 1000 "
        "\"http://evil.example/\\\"><script>alert(1)</script>\" \"<script>alert('ua')</script>\"\n"
        "<b>x</b> - - [04/Mar/2024:09:11:00 +0000] \"GET /<img src=x onerror=alert(2)>.htm "
        "HTTP/1.1\" "
        "404 0 \"javascript:alert('r')\" \"Mozilla/5.0 \\\"<i>\\\"\"\n");
    import::ImportSettings settings;
    settings.siteName = "Shop";
    settings.logFormat = import::LogFormat::Common;
    import::ImportProgress progress;
    import::ImportResult imported =
        import::ImportLogFile(fixture.db, settings, fixture.dir / "access.log", progress);
    ASSERT_TRUE(imported.ok()) << imported.status.message();
    ASSERT_EQ(imported.files.at(0).hitsStored, 2);

    std::string page = ToLower(BuildAll());
    EXPECT_EQ(Occurrences(page, "<script"), OwnScripts());
    EXPECT_EQ(page.find("<img src=x"), std::string::npos);
    EXPECT_EQ(page.find("<b>x"), std::string::npos);
    EXPECT_EQ(page.find("<i>"), std::string::npos);
    EXPECT_EQ(page.find("href=\"javascript"), std::string::npos);
}

TEST_P(EscapingTest, EveryTextColumnIsEscaped) {
    // Stored as it stands, whatever the import would have cut.
    const std::string tag = "\"'><script>alert(1)</script>";
    Hit h{"v" + tag,
          "com",
          "C" + tag,
          "/p" + tag + ".html",
          ".html",
          "2024-03-04",
          "10:00:00",
          "404",
          10,
          false,
          "http://evil.example/" + tag,
          "P" + tag};
    fixture.Insert(h);
    h.file = "/robot" + tag + ".zip";
    h.type = ".zip";
    h.code = "200";
    h.referrer = "javascript:" + tag;
    fixture.Insert(h);
    h.referrer = tag;
    h.code = "2<3";
    h.time = "11:00:00";
    fixture.Insert(h);

    std::string page = BuildAll();
    EXPECT_EQ(Occurrences(ToLower(page), "<script"), OwnScripts());
    EXPECT_NE(page.find("&quot;&#39;&gt;&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(page.find("2&lt;3 - Other (not known)"), std::string::npos);
    // The only links are the web address among the referrers.
    size_t links = 0;
    for (size_t p = page.find("<a href="); p != std::string::npos;
         p = page.find("<a href=", p + 1)) {
        if (page.compare(p, 10, "<a href=\"#") == 0) continue;  // the modern page's own
        ++links;
        EXPECT_EQ(page.compare(p, 29, "<a href=\"http://evil.example/"), 0) << page.substr(p, 60);
    }
    EXPECT_EQ(links, 1u);
}

INSTANTIATE_TEST_SUITE_P(Themes, EscapingTest,
                         ::testing::Values(ReportTheme::Classic, ReportTheme::Modern),
                         [](const auto& info) { return std::string(ReportThemeName(info.param)); });

}  // namespace
}  // namespace quill::reports
