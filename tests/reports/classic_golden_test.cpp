// A whole classic report of every section over a fixture site, compared byte for byte with the
// pages kept in tests/data/reports/classic/. The fixture has what each section's options act
// on: more than 50 visitors and referrers (the "All Others" row), downloads, search engines,
// robots, result codes, hours, days of the week, nulls and text that HTML must escape.
// A page that differs is written into the build folder for a diff; QUILL_RECORD_GOLDEN=1
// writes the built pages over the kept ones.
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/paths.h"
#include "reports/report_generator.h"
#include "support/log_fixture.h"
#include "support/test_paths.h"

namespace quill::reports {
namespace {

namespace fs = std::filesystem;
using quill::test::Hit;
using quill::test::LogFixture;

std::string Read(const fs::path& p) {
    std::string text;
    EXPECT_TRUE(ReadFile(p, text)) << p;
    return text;
}

void AddVisitors(LogFixture& fixture) {
    static const char* kFiles[] = {"/index.html", "/setup.exe", "/tools.zip", "/robots.txt",
                                   "/about.htm",  "/a.asp",     "/logo.gif"};
    static const char* kTypes[] = {".html", ".exe", ".zip", ".txt", ".htm", ".asp", ".gif"};
    static const char* kCodes[] = {"200", "200", "404", "200", "304", "200", "206"};
    static const char* kPlatforms[] = {"Windows", "Linux", "MacOS", "Unknown"};
    for (int i = 0; i < 120; ++i) {
        const size_t k = static_cast<size_t>(i) % 7;
        Hit h;
        h.User(i % 11 == 4 ? "192.0.2." + std::to_string(i)
                           : "v" + std::to_string(i) + ".example.net")
            .Domain(i % 11 == 4  ? "??"
                    : i % 3 == 0 ? "net"
                                 : "uk")
            .Country(i % 11 == 4  ? "[Unknown]"
                     : i % 3 == 0 ? "Network"
                                  : "United Kingdom")
            .Ip(i % 11 == 4)
            .File(kFiles[k])
            .Type(kTypes[k])
            .Code(kCodes[k])
            .Date("2026-03-0" + std::to_string(1 + i % 9))
            .Time((i % 24 < 10 ? "0" : "") + std::to_string(i % 24) + ":30:00")
            .Bytes(1000 * (i + 1))
            .Platform(kPlatforms[static_cast<size_t>(i) % 4])
            .Referrer(i % 5 == 0   ? "http://www.google.com/search?q=" + std::to_string(i)
                      : i % 5 == 4 ? std::string("-")
                                   : "http://ref" + std::to_string(i) + ".example/a?b=1&c=2");
        fixture.Insert(h);
    }
}

TEST(ClassicGolden, EverySectionOnTheFixtureSite) {
    LogFixture fixture;
    fixture.Fill(600, 10);
    AddVisitors(fixture);

    ReportRequest request;
    request.siteName = "Golden <Site> & Co";
    request.from = *Date::Parse("2026-03-01");
    request.to = *Date::Parse("2026-03-09");
    // The 28 sections the kept pages hold: a section added later leaves them as they are.
    for (size_t n = 0; n < 28; ++n) request.sections[n] = true;
    request.outputDir = fixture.dir / "Html" / "Golden";
    request.tempDir = fixture.dir / "Data" / "temp";
    request.enginesIni = fixture.dir / "engines.ini";
    WriteFile(request.enginesIni, "[searchengines]\nGoogle=google.com\nBing=bing.com\n");
    // Images as the build names them: the page shows each one, maps with their legend.
    request.images = [](int section, SectionImage kind, const ResultSet&, const fs::path& dir,
                        ReportProgress&) -> Result<fs::path> {
        const fs::path file = dir / ((kind == SectionImage::Map ? "map" : "chart") +
                                     std::to_string(section) + ".gif");
        WriteFile(file, "GIF89a");
        return file;
    };
    ReportProgress progress;
    Result<ReportOutcome> outcome = BuildReport(fixture.db, request, progress);
    ASSERT_TRUE(outcome.ok()) << outcome.status().message();
    EXPECT_TRUE(outcome->skippedSections.empty());

    const fs::path golden = test::DataDir() / "reports" / "classic";
    const fs::path differs = test::BinaryDir() / "classic_golden";
    for (const char* page : {"default.htm", "contents.htm", "default1.htm"}) {
        const std::string built = Read(request.outputDir / page);
        if (std::getenv("QUILL_RECORD_GOLDEN")) {
            ForceDirectories(golden);
            WriteFile(golden / page, built);
        }
        const std::string kept = Read(golden / page);
        EXPECT_TRUE(built == kept) << page << " differs from " << (golden / page).string()
                                   << "; the built page is " << (differs / page).string();
        if (built != kept) {
            ForceDirectories(differs);
            WriteFile(differs / page, built);
        }
    }
}

}  // namespace
}  // namespace quill::reports
