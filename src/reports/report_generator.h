// The report build: the chosen sections for a date range, written into the site's report
// directory in the site's theme: the classic frameset, table of contents and body page, or
// the modern theme's one self-contained index.html (modern_page.h). The dialog and the
// command line both call BuildReport on a connection of their own; it runs on whatever
// thread calls it and reports through ReportProgress.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/date_time.h"
#include "base/status.h"
#include "reports/report_progress.h"
#include "reports/report_sections.h"
#include "reports/result_set.h"
#include "store/sqlite_db.h"

namespace quill::reports {

using SectionSelection = std::array<bool, kSectionCount>;

// The stored selection of a site in reports.ini (key ReportsSelected, one "1"/"0" a
// section); nothing is chosen when the key is missing. Extra characters are ignored.
SectionSelection LoadReportSelection(const std::filesystem::path& reportsIni,
                                     const std::string& site);
// What a build of the site reports when it is not told: the stored selection, or every
// section when none is stored (the dialog and the command line alike).
SectionSelection DefaultReportSelection(const std::filesystem::path& reportsIni,
                                        const std::string& site);
bool SaveReportSelection(const std::filesystem::path& reportsIni, const std::string& site,
                         const SectionSelection& selection);
std::string SelectionString(const SectionSelection& selection);
bool AnySelected(const SectionSelection& selection);

// How a report looks: the classic frameset or one modern page.
enum class ReportTheme { Classic, Modern };
// The site's theme in reports.ini (key ReportTheme, "Classic" or "Modern"); Classic when the
// key is missing or holds anything else.
ReportTheme LoadReportTheme(const std::filesystem::path& reportsIni, const std::string& site);
bool SaveReportTheme(const std::filesystem::path& reportsIni, const std::string& site,
                     ReportTheme theme);
const char* ReportThemeName(ReportTheme theme);  // "Classic", "Modern"
// "classic" or "modern" in any letter case.
std::optional<ReportTheme> ParseReportTheme(const std::string& text);
// The main page a theme writes: default.htm or index.html.
const char* ReportMainPage(ReportTheme theme);
// The main page of the report in `dir` (a build leaves one theme's files there): default.htm
// of a classic report, else index.html of a modern one; default.htm when neither is there.
std::filesystem::path FindReportMainPage(const std::filesystem::path& dir);

// The text the dialog shows for the range of the site's hits (store::HitDateRange): "Valid
// dates are … through …" or
// "Log File contains no data".
std::string DateRangeLabel(const std::optional<std::pair<Date, Date>>& range);

// Makes the image of a section from its open result (maps and charts); returns the image
// file, or an empty path when there is none.
using SectionImageMaker = std::function<Result<std::filesystem::path>(
    int section, SectionImage kind, const ResultSet& result, const std::filesystem::path& outputDir,
    ReportProgress& progress)>;

struct ReportRequest {
    std::string siteName;
    Date from;
    Date to;
    SectionSelection sections{};
    std::filesystem::path outputDir;   // Html/<site>/
    std::filesystem::path tempDir;     // Data/temp/
    std::filesystem::path enginesIni;  // engines.ini of the workspace
    SectionImageMaker images;          // may be empty: sections then have no image
    ReportTheme theme = ReportTheme::Classic;
    // The installed map data the modern page draws its map from; without it the country
    // sections have their tables only.
    std::filesystem::path mapFile;
    bool modernSpiders = false;  // the setting ModernSpiders
};

// The checks made before anything is written; the message is the one the user sees.
inline constexpr const char* kReversedDatesMessage =
    "The Beginning date is after the ending date !";
inline constexpr const char* kSummaryAloneMessage =
    "You must select at least one other item in order to generate a summary report";
Status ValidateReportRequest(const ReportRequest& request);

struct ReportOutcome {
    std::filesystem::path defaultHtm;  // the last report path (index.html for a modern page)
    bool previewAvailable = false;     // default1.htm (or index.html) exists
    bool cancelled = false;
    std::vector<int> skippedSections;  // final statement failed
};

// Builds the report in a new folder beside outputDir and puts it in outputDir's place at the
// end; the previous report's files go, its subfolders are kept. Until then the previous
// report stays whole: a build that fails (an intermediate statement or a file that cannot be
// written) or is killed leaves it as it was. A section whose final statement fails is skipped
// and named in the build log. Cancel is checked before each section; a cancelled build still
// completes and swaps in the report of the sections done.
Result<ReportOutcome> BuildReport(store::Database& db, const ReportRequest& request,
                                  ReportProgress& progress);

// True when every file in `dir` is one a report build writes (so emptying it loses nothing
// else); a missing or empty directory qualifies.
bool HoldsOnlyReportFiles(const std::filesystem::path& dir);

}  // namespace quill::reports
