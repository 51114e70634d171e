// The catalogue of the report sections: for a section number, the statements over the
// site's hits (LOG) for the report's date range, the title, the description and the writer
// options. Sections that need an intermediate result build it in the TEMP table rptdata of
// the build's connection. The summary writes its own table to summary.txt.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/date_time.h"
#include "base/status.h"
#include "charts/chart_data.h"
#include "reports/period_aggregates.h"
#include "reports/report_progress.h"
#include "reports/result_set.h"
#include "reports/section_plan.h"
#include "store/sqlite_db.h"

namespace quill::reports {

// The original 27 sections keep their numbers (stored section choices name them); the
// sections added since follow the summary in number but are built before it.
inline constexpr int kSectionCount = 28;
inline constexpr int kSummarySection = 26;

// The item text of a section in the generator's list ("Hits by Date").
const char* SectionItemText(int section);

SectionImage SectionImageKind(int section);
// How a charted section's chart draws its values; true when its first column is a day of the
// week (1 Sunday to 7) that charts and tables show by name.
charts::ChartStyle SectionChartStyle(int section);
bool SectionShowsDayNames(int section);

// The question a section answers; the modern page groups its sections by it, in this order.
enum class ReportQuestion { When, Where, What, HowTheyCame, Who, ResultCodes, Summary };
inline constexpr int kQuestionCount = 7;
ReportQuestion SectionQuestion(int section);
// The heading of a question's group ("When", "How they came").
const char* QuestionHeading(ReportQuestion question);

struct SectionContext {
    store::Database& db;  // the build's connection, LOG attached
    Date from;
    Date to;
    std::filesystem::path outputDir;   // where summary.txt goes
    std::filesystem::path enginesIni;  // the search engine list
    ReportProgress& progress;
    // The period holds most of the hits: statements read the whole table (see
    // PeriodCoversMostHits).
    bool scanWholeTable = false;
    // The aggregates the build's sections will need (all when empty): the first section
    // that needs any fills them all in one pass over the hits (see period_aggregates.h).
    AggregateSet wanted{};
    AggregateSet aggregates{};  // built so far
    PeriodTotals totals{};      // with Aggregate::Session
    // "Visiting Spiders" counts robot agents too (the setting ModernSpiders).
    bool modernSpiders = false;
};

// The aggregates the given sections read.
AggregateSet AggregatesOfSections(const std::vector<int>& sections);

// True when the period holds at least a fifth of the hits, so that reading the table from
// start to end is cheaper than finding the hits through the date index.
Result<bool> PeriodCoversMostHits(store::Database& db, const Date& from, const Date& to);

// Runs the section's intermediate work (TEMP tables, walks, summary.txt) and returns what
// the driver needs next. A failure here ends the build.
Result<SectionPlan> ExtractSection(int section, SectionContext& ctx);

// Runs a final statement with the report's dates bound and reads its rows.
Result<ResultSet> RunSectionStatement(store::Database& db, const SectionPlan& plan,
                                      const Date& from, const Date& to);

// The entries of the "searchengines" section of engines.ini, in file order: the name before
// the first "=", the match text after it. Entries without "=" or without a match text are
// left out.
struct SearchEngine {
    std::string name;
    std::string matchText;
};
std::vector<SearchEngine> ReadSearchEngines(const std::filesystem::path& enginesIni);

// The hits on pages (the "Hits" total of "Hits and Bandwidth by Page").
Result<int64_t> PageHits(SectionContext& ctx);

// The thirteen figures of the summary.
struct SummaryFigures {
    int64_t days = 0;
    int64_t bandwidth = 0;
    int64_t hits = 0;
    int64_t sessions = 0;
    int64_t unknownSessions = 0;
    int64_t domesticSessions = 0;  // .com, .org, .net, .edu, .gov, .mil
    int64_t foreignSessions = 0;
};
Result<SummaryFigures> ComputeSummary(SectionContext& ctx);
// The summary's rows: label and formatted value.
std::vector<std::pair<std::string, std::string>> SummaryRows(const SummaryFigures& figures);
// The summary table as the body page shows it (lines without line ends).
std::vector<std::string> SummaryLines(const SummaryFigures& figures);

}  // namespace quill::reports
