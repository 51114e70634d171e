/*
 * Describes every report section in one compile-time table and turns a section number into the
 * work that section needs, then into a SectionPlan that another caller renders. ExtractSection
 * makes sure the period aggregates the row reads are filled, or builds the scratch table
 * temp.rptdata, or writes summary.txt, and then returns the plan. RunSectionStatement runs the
 * plan's final statement into a typed ResultSet. State shared through SectionContext is the set of
 * aggregates already filled and the period totals. The Single Hit Pages and Search Engine Hits
 * sections both rebuild temp.rptdata, so each section's statement must run after its own
 * ExtractSection and before the next section is extracted. A static_assert checks at compile time
 * that every aggregate-reading statement names its own aggregate's table.
 */
#include "reports/report_sections.h"

#include <fstream>
#include <string_view>

#include "base/number_format.h"
#include "base/strings.h"

namespace quill::reports {

namespace {

using store::Database;
using store::Statement;
namespace fs = std::filesystem;

// The scratch result of the sections that need one.
constexpr const char* kScratch = "temp.rptdata";

// The work a section does before its final statement.
enum class Preparation {
    Aggregate,       // the period aggregate it reads (see period_aggregates.h)
    SingleHitPages,  // the visitors with one page hit, in rptdata
    SearchEngines,   // the referrers of the listed search engines, in rptdata
    Summary,         // writes summary.txt; no statement
    None,            // the final statement reads LOG itself
};

// Everything about one report section; a table of them, one row each in section order, is
// the catalogue. Rows are written as Section("item").Reads(…).Statement(…)….
struct SectionRow {
    // The text passed to Section(); SectionItemText returns it, and out-of-range numbers get ""
    // from the default row.
    const char* item;  // in the generator's list
    SectionImage image = SectionImage::None;
    charts::ChartStyle chartStyle = charts::ChartStyle::NamedBars;  // of a charted section
    // Rows after the Part's report classify visitors (robots, browsers): they answer "Who".
    ReportQuestion question = ReportQuestion::Who;
    // Rows that never call Prepare keep Aggregate, which means the row must name an aggregate with
    // Reads; ExtractSection and ReadsItsAggregate both dereference it.
    Preparation prepare = Preparation::Aggregate;
    // Left empty only when Reads is never called; AggregatesOfSections skips rows without one.
    std::optional<Aggregate> aggregate{};  // the period aggregate it reads
    const char* statement = "";  // the final statement (binds :from and :to when it uses them)
    // One letter per result column: D date, I integer, F float, T text.
    const char* columns = "";
    // Bit c marks result column c (counted from 0), as built by Total(); PlanOf copies only the
    // bits that fit in SectionPlan::totalColumns.
    unsigned totals = 0;  // a bit per column with a total line
    const char* title = "";
    const char* description = "";
    int rowLimit = 0;
    // Kept as an int so that "never set" (-1) can be told apart from an explicit false; PlanOf
    // leaves the plan's own default in that case.
    int dayNames = -1;  // 1 day names, 0 none, -1 leaves the writer's choice
    bool hourLabels = false;
    bool linkReferrers = false;
    bool resultCodeLabels = false;

    // Each builder returns a modified copy and leaves *this unchanged, so a chain like
    // Section("x").Map().Reads(…) can be evaluated entirely in a constant expression.
    constexpr SectionRow Map() const { return With(&SectionRow::image, SectionImage::Map); }
    constexpr SectionRow Chart(charts::ChartStyle v) const {
        // A charted row needs both the Chart image and a style, so one call sets both fields.
        return With(&SectionRow::image, SectionImage::Chart).With(&SectionRow::chartStyle, v);
    }
    constexpr SectionRow Answers(ReportQuestion v) const { return With(&SectionRow::question, v); }
    constexpr SectionRow Prepare(Preparation v) const { return With(&SectionRow::prepare, v); }
    constexpr SectionRow Reads(Aggregate v) const {
        return With(&SectionRow::aggregate, std::optional<Aggregate>(v));
    }
    constexpr SectionRow Statement(const char* v) const { return With(&SectionRow::statement, v); }
    constexpr SectionRow Columns(const char* v) const { return With(&SectionRow::columns, v); }
    constexpr SectionRow Totals(unsigned v) const { return With(&SectionRow::totals, v); }
    constexpr SectionRow Title(const char* v) const { return With(&SectionRow::title, v); }
    constexpr SectionRow Description(const char* v) const {
        return With(&SectionRow::description, v);
    }
    constexpr SectionRow RowLimit(int v) const { return With(&SectionRow::rowLimit, v); }
    // The bool is stored as 1 or 0; only rows that never call DayNames keep -1.
    constexpr SectionRow DayNames(bool v) const { return With(&SectionRow::dayNames, v ? 1 : 0); }
    constexpr SectionRow HourLabels() const { return With(&SectionRow::hourLabels, true); }
    constexpr SectionRow LinkReferrers() const { return With(&SectionRow::linkReferrers, true); }
    constexpr SectionRow ResultCodeLabels() const {
        return With(&SectionRow::resultCodeLabels, true);
    }

private:
    // Copies the row and assigns through a pointer to member, so one constexpr helper serves every
    // field type; the value converts to the field's type on assignment, as in Reads wrapping its
    // Aggregate in an optional first.
    template <typename T, typename V>
    constexpr SectionRow With(T SectionRow::*field, V value) const {
        SectionRow row = *this;
        row.*field = value;
        return row;
    }
};

// Aggregate initialisation sets only the first member, item; every other field keeps its default
// member initialiser until a builder changes it.
constexpr SectionRow Section(const char* item) {
    return SectionRow{item};
}

// The bit of a column in SectionRow::totals.
constexpr unsigned Total(int column) {
    // Example: a "TIF" row totalling Hits and Bandwidth uses Total(1) | Total(2) = 2 | 4 = 6;
    // column 0 (the text column) gets no total.
    return 1u << column;
}

using charts::ChartStyle;

// A row's position is its section number for every function below, so reordering rows renumbers
// sections. Row comments inside the table: entry and exit pages take each visitor's earliest hit
// or the latest hit of the visitor's earliest day, Platform counts once per hit, Visiting Spiders
// counts robots.txt-like hits (plus robot agents with ModernSpiders), and Browser sessions are a
// visitor on a day.
constexpr SectionRow kSections[kSectionCount] = {
    Section("Hits by Date")
        .Answers(ReportQuestion::When)
        .Chart(ChartStyle::NamedBars)
        .Reads(Aggregate::Date)
        .Statement("SELECT d AS \"Date\", hits AS \"Hits\" FROM temp.rpt_date ORDER BY d")
        .Columns("DI")
        .Totals(Total(1))
        .Title("Hits by Date")
        .Description(
            "This section shows hits by date.  All hits are included for all files types."),
    Section("User Sessions by Date")
        .Answers(ReportQuestion::When)
        .Chart(ChartStyle::NamedBars)
        .Reads(Aggregate::Session)
        .Statement("SELECT d AS \"Date\", sessions AS \"User Sessions\" FROM temp.rpt_session "
                   "ORDER BY d")
        .Columns("DI")
        .Totals(Total(1))
        .Title("User Sessions by Date")
        .Description("This section reflects user sessions by date.  A user domain may originate "
                     "from an internet service provider and accordingly one identifiable user "
                     "session may actually indicate many different visitors."),
    Section("Bandwidth by Date")
        .Answers(ReportQuestion::When)
        .Chart(ChartStyle::NamedBars)
        .Reads(Aggregate::Date)
        .Statement("SELECT d AS \"Date\", bw AS Bandwidth FROM temp.rpt_date ORDER BY d")
        .Columns("DF")
        .Totals(Total(1))
        .Title("Bandwidth by Date")
        .Description("This section shows Bandwidth by date"),
    Section("Hits by Day of Week")
        .Answers(ReportQuestion::When)
        .Chart(ChartStyle::Bars)
        .Reads(Aggregate::Date)
        .Statement("SELECT CAST(strftime('%w', d) AS INTEGER) + 1 AS \"Day\", SUM(hits) AS Hits "
                   "FROM temp.rpt_date GROUP BY 1 ORDER BY 1")
        .Columns("II")
        .Totals(Total(1))
        .Title("Hits by Day of Week")
        .Description("This section shows Hits by day of the week. If the reporting period "
                     "includes more than one Monday (for example) the data is summed for each day "
                     "of the week in the reporting cycle.")
        .DayNames(true),
    Section("Bandwidth by Day of Week")
        .Answers(ReportQuestion::When)
        .Chart(ChartStyle::Bars)
        .Reads(Aggregate::Date)
        .Statement("SELECT CAST(strftime('%w', d) AS INTEGER) + 1 AS \"Day\", SUM(bw) AS "
                   "Bandwidth FROM temp.rpt_date GROUP BY 1 ORDER BY 1")
        .Columns("IF")
        .Totals(Total(1))
        .Title("Bandwidth by Day of Week")
        .Description("This section shows Bandwidth by day of the week.  If the reporting period "
                     "includes more than one Monday (for example) the data is summed for each day "
                     "of the week in the reporting cycle.")
        .DayNames(true),
    Section("Hits by Hour of Day")
        .Answers(ReportQuestion::When)
        .Chart(ChartStyle::Line)
        .Reads(Aggregate::Hour)
        .Statement("SELECT h AS \"Hour\", hits AS Hits FROM temp.rpt_hour ORDER BY h")
        .Columns("II")
        .Totals(Total(1))
        .Title("Hits by Hour of Day")
        .Description("This section shows Hits by Hour of the day. The data is a composite of the "
                     "indicated time period over the number of days in the reporting cycle.")
        .DayNames(false)
        .HourLabels(),
    Section("Bandwidth by Hour of Day")
        .Answers(ReportQuestion::When)
        .Chart(ChartStyle::Line)
        .Reads(Aggregate::Hour)
        .Statement("SELECT h AS \"Hour\", bw AS Bandwidth FROM temp.rpt_hour ORDER BY h")
        .Columns("IF")
        .Totals(Total(1))
        .Title("Bandwidth by Hour of Day")
        .Description("This section Bandwidth by Hour of the day.  The data is a composite of the "
                     "indicated time period over the number of days in the reporting cycle.")
        .DayNames(false)
        .HourLabels(),
    Section("Hits by Domain (Country)")
        .Answers(ReportQuestion::Where)
        .Map()
        .Reads(Aggregate::Country)
        .Statement("SELECT c AS \"Country / Domain\", hits AS Hits FROM temp.rpt_country ORDER BY "
                   "hits DESC, c")
        .Columns("TI")
        .Totals(Total(1))
        .Title("Hits by Country/Domain")
        .Description("This section reflects hits by country (domain).  This information can be "
                     "helpful in identifying if you need multi-lingual versions of your site."),
    Section("User Sessions by Domain (Country)")
        .Answers(ReportQuestion::Where)
        .Map()
        .Reads(Aggregate::UserCountry)
        .Statement("SELECT c AS \"Country / Domain\", COUNT(c) AS \"User Sessions\" FROM "
                   "temp.rpt_usercountry GROUP BY c ORDER BY \"User Sessions\" DESC, c")
        .Columns("TI")
        .Totals(Total(1))
        .Title("User Sessions by Country/Domain")
        .Description("This section reflects user sessions by country (domain). This information "
                     "can be helpful in identifying if you need multi-lingual versions of your "
                     "site."),
    Section("Bandwidth by Domain (Country)")
        .Answers(ReportQuestion::Where)
        .Map()
        .Reads(Aggregate::Country)
        .Statement("SELECT c AS \"Country / Domain\", bw AS Bandwidth FROM temp.rpt_country ORDER "
                   "BY bw DESC, c")
        .Columns("TF")
        .Totals(Total(1))
        .Title("Bandwidth by Country/Domain")
        .Description("This section reflects bandwidth by country (domain).  This information can "
                     "be helpful in identifying if you need multi-lingual versions of your site."),
    Section("Page Hits/Bandwidth Statistics (Html)")
        .Answers(ReportQuestion::What)
        .Chart(ChartStyle::NamedBars)
        .Reads(Aggregate::Page)
        .Statement("SELECT f AS Document, hits AS Hits, bw AS \"Bandwidth\" FROM temp.rpt_page "
                   "ORDER BY hits DESC, f")
        .Columns("TIF")
        .Totals(Total(1) | Total(2))
        .Title("Hits and Bandwidth by Page")
        .Description("This section reflects hits and bandwidth by page (html document).  This "
                     "information can help to identify the most popular pages on the site and "
                     "how often they were accessed.  Only successful page hits (result code = "
                     "200) or cached hits (result code = 304) are included.  The document \"/\" "
                     "indicates the default page for your site."),
    Section("Page Hits/Bandwidth By Country")
        .Answers(ReportQuestion::What)
        .Reads(Aggregate::PageCountry)
        .Statement("SELECT f AS Document, c AS Country, hits AS Hits, bw AS Bandwidth FROM "
                   "temp.rpt_pagecountry ORDER BY f, hits DESC, c")
        .Columns("TTIF")
        .Totals(Total(2) | Total(3))
        .Title("Page Hits by Country/Domain")
        .Description("This section reflects Page hits by country or domain."),
    Section("Exe and Zip Files Downloaded")
        .Answers(ReportQuestion::What)
        .Reads(Aggregate::Download)
        .Statement("SELECT f AS File, n AS Downloads, bw AS Bandwidth FROM temp.rpt_download "
                   "ORDER BY n DESC, f")
        .Columns("TIF")
        .Totals(Total(1) | Total(2))
        .Title("Downloads and Bandwidth by File")
        .Description("This section reflects downloads and bandwidth by file name.  Only exe and "
                     "zip files are included.  Failed or cached transfers are not included."),
    Section("Exe and Zip Files Downloaded by Country")
        .Answers(ReportQuestion::What)
        .Reads(Aggregate::DownloadCountry)
        .Statement("SELECT f AS File, c AS Country, n AS Downloads, bw AS Bandwidth FROM "
                   "temp.rpt_downloadcountry ORDER BY f, n DESC, c")
        .Columns("TTIF")
        .Totals(Total(2) | Total(3))
        .Title("File Downloads by Country/Domain")
        .Description("This section reflects zip and exe file downloads to the destination country "
                     "or domain.  Only successful (result code = 200) downloads are included."),
    Section("Hits by File Type")
        .Answers(ReportQuestion::What)
        .Chart(ChartStyle::NamedBars)
        .Reads(Aggregate::FileType)
        .Statement("SELECT t AS \"File Type\", hits AS Hits FROM temp.rpt_filetype ORDER BY hits "
                   "DESC, t")
        .Columns("TI")
        .Totals(Total(1))
        .Title("Hits by File Type")
        .Description("This section reflects hits by file type.  Only successful (result code = "
                     "200) hits are included."),
    Section("Bandwidth by File Type")
        .Answers(ReportQuestion::What)
        .Chart(ChartStyle::NamedBars)
        .Reads(Aggregate::FileType)
        .Statement("SELECT t AS \"File Type\", bw AS Bandwidth FROM temp.rpt_filetype ORDER BY bw "
                   "DESC, t")
        .Columns("TF")
        .Totals(Total(1))
        .Title("Bandwidth by File Type")
        .Description("This section reflects Bandwidth by file type"),
    Section("Referring URL Statistics")
        .Answers(ReportQuestion::HowTheyCame)
        .Reads(Aggregate::Referrer)
        .Statement("SELECT r AS \"Referring Page\", hits AS Hits, bw AS \"Bandwidth\" FROM "
                   "temp.rpt_referrer ORDER BY hits DESC, r")
        .Columns("TIF")
        .Totals(Total(1) | Total(2))
        .Title("Hits and Bandwidth by Referring URL")
        .Description("This section reflects hits and bandwidth by referring url")
        .RowLimit(50)
        .LinkReferrers(),
    // Each visitor's first page-like hit: the earliest, or for exits the latest of the
    // visitor's earliest day.
    Section("Top Entry Pages")
        .Answers(ReportQuestion::HowTheyCame)
        .Reads(Aggregate::Entry)
        .Statement("SELECT Page, COUNT(Page) AS Hits FROM temp.rpt_entry GROUP BY Page ORDER BY "
                   "Hits DESC, Page")
        .Columns("TI")
        .Totals(Total(1))
        .Title("Top Entry Pages")
        .Description("This section reflects the top entry pages (or downloadable/executable file) "
                     "to the site.  This information indicates the pages or files that were hit "
                     "first by a new user entering the site. "),
    Section("Top Exit Pages")
        .Answers(ReportQuestion::HowTheyCame)
        .Reads(Aggregate::Exit)
        .Statement("SELECT Page, COUNT(Page) AS Hits FROM temp.rpt_exit GROUP BY Page ORDER BY "
                   "Hits DESC, Page")
        .Columns("TI")
        .Totals(Total(1))
        .Title("Top Exit Pages")
        .Description("This section reflects the top exit pages or (downloadable/executable files) "
                     "to the site.  This information indicates which pages or files users were on "
                     "when they left the site."),
    Section("Single Hit Pages")
        .Answers(ReportQuestion::HowTheyCame)
        .Prepare(Preparation::SingleHitPages)
        .Reads(Aggregate::User)
        .Statement("SELECT FILE_NAME AS Page, COUNT(FILE_NAME) AS Hits FROM temp.rptdata GROUP BY "
                   "FILE_NAME ORDER BY Hits DESC, Page")
        .Columns("TI")
        .Totals(Total(1))
        .Title("Single Hit Pages")
        .Description("This section reflects Single Hit Pages.  Single hit pages are identified as "
                     "pages that users viewed and then left the site without viewing any other "
                     "pages."),
    Section("Most Active Visitors")
        .Answers(ReportQuestion::Who)
        .Reads(Aggregate::User)
        .Statement("SELECT u AS \"Visitor Domain\", hits AS Hits, bw AS Bandwidth FROM "
                   "temp.rpt_user ORDER BY hits DESC, u")
        .Columns("TIF")
        .Totals(Total(1) | Total(2))
        .Title("Most Active Visitors")
        .Description("This section reflects most active visitors to the web site.  Note that any "
                     "particular ip address or user domain may originate from an internet service "
                     "provider and therefore could represent many visitors.  This listing is "
                     "limited to the top 50 user domains.")
        .RowLimit(50),
    // One count per hit.
    Section("Platform Statistics")
        .Answers(ReportQuestion::Who)
        .Chart(ChartStyle::NamedBars)
        .Reads(Aggregate::Platform)
        .Statement(
            "SELECT p AS PLATFORM, hits AS Hits FROM temp.rpt_platform ORDER BY hits DESC, p")
        .Columns("TI")
        .Totals(Total(1))
        .Title("Most Active Platforms")
        .Description("This section contains Data on various computer platforms used visitors to "
                     "the site."),
    Section("Result Code Statistics")
        .Answers(ReportQuestion::ResultCodes)
        .Chart(ChartStyle::NamedBars)
        .Reads(Aggregate::Code)
        .Statement("SELECT code AS \"Result Code\", hits AS Hits FROM temp.rpt_code ORDER BY code")
        .Columns("TI")
        .Totals(Total(1))
        .Title("Result Code Statistics")
        .Description("This section contains Data Result codes.  This information can be used to "
                     "determine problems with your site or server performance.")
        .ResultCodeLabels(),
    Section("Page Not Found Errors")
        .Answers(ReportQuestion::What)
        .Reads(Aggregate::NotFound)
        .Statement(
            "SELECT f AS \"File / Document\", hits AS Hits FROM temp.rpt_notfound ORDER BY f")
        .Columns("TI")
        .Title("File Not Found Statistics")
        .Description("This section contains information on file not found errors.  Pages listed "
                     "in this section represent broken links on the referrer site or missing "
                     "pages on this site. "),
    // A spider's hits on files named like robots.txt, for visitors known by name; with
    // ModernSpiders also the hits of robot agents (the aggregate counts both).
    Section("Visiting Spiders")
        .Answers(ReportQuestion::Who)
        .Reads(Aggregate::User)
        .Statement("SELECT u AS USER_NAME, robotHits AS Hits FROM temp.rpt_user WHERE robotHits > "
                   "0 ORDER BY robotHits DESC, u")
        .Columns("TI")
        .Totals(Total(1))
        .Title("Visiting Spiders")
        .Description("This section identifies visiting spiders to your site.  Spiders are "
                     "typically programs that review site content for the purpose of indexing in "
                     "a search engine.  The list is limited to the top 50.")
        .RowLimit(50),
    Section("Search Engine Hits")
        .Answers(ReportQuestion::HowTheyCame)
        .Chart(ChartStyle::NamedBars)
        .Prepare(Preparation::SearchEngines)
        .Reads(Aggregate::Referrer)
        .Statement("SELECT REFERRER, COUNT(REFERRER) AS Hits FROM temp.rptdata GROUP BY REFERRER "
                   "ORDER BY Hits DESC, REFERRER")
        .Columns("TI")
        .Totals(Total(1))
        .Title("Search Engine Activity")
        .Description("This section identifies hits from popular search engines."),
    Section("Summary Report")
        .Answers(ReportQuestion::Summary)
        .Prepare(Preparation::Summary)
        .Reads(Aggregate::Session),
    // Sessions as everywhere in the report: a visitor on a day. Hits stored before browsers
    // were named have none until they are classified again.
    Section("Browser Statistics")
        .Answers(ReportQuestion::Who)
        .Reads(Aggregate::Browser)
        .Statement("SELECT b AS Browser, hits AS Hits, sessions AS \"User Sessions\", bw AS "
                   "Bandwidth FROM temp.rpt_browser ORDER BY hits DESC, b")
        .Columns("TIIF")
        .Totals(Total(1) | Total(2) | Total(3))
        .Title("Browser Statistics")
        .Description("This section shows the browsers and other programs that visitors used, "
                     "with their hits, user sessions and bandwidth."),
};

// A statement that reads a period aggregate reads the one its row names: "temp.rpt_<name>"
// not followed by more of a name.
constexpr bool ReadsItsAggregate(const SectionRow& row) {
    // Rows with another preparation read temp.rptdata or write a file, so there is no aggregate
    // table name to check even though such rows name an aggregate.
    if (row.prepare != Preparation::Aggregate) return true;
    const std::string_view sql = row.statement;
    const std::string_view table = "temp.rpt_";
    // Only rows with Aggregate preparation get here, and these must have called Reads.
    const std::string_view name = AggregateName(*row.aggregate);
    // Every occurrence of "temp.rpt_" in the statement is tried; advancing by one from p finds the
    // next occurrence without skipping any.
    for (size_t p = sql.find(table); p != std::string_view::npos; p = sql.find(table, p + 1)) {
        const std::string_view rest = sql.substr(p + table.size());
        // The character just after the candidate name, or a space when the statement ends exactly
        // at the name. If a row naming an aggregate called page read temp.rpt_pagecountry, next
        // would be 'c', so that occurrence would not count as reading temp.rpt_page.
        const char next = rest.size() > name.size() ? rest[name.size()] : ' ';
        const bool nameGoesOn =
            (next >= 'a' && next <= 'z') || (next >= '0' && next <= '9') || next == '_';
        // Only lower-case letters, digits and '_' count as the name going on, so a quote, space or
        // end of text after the name is accepted.
        if (rest.substr(0, name.size()) == name && !nameGoesOn) return true;
    }
    // No occurrence named the row's own aggregate, which makes the static_assert below fail and
    // stops the build.
    return false;
}

// Runs over all kSectionCount rows during constant evaluation, so a mismatched row is caught when
// compiling rather than when a report is generated.
constexpr bool EverySectionReadsItsAggregate() {
    for (const SectionRow& row : kSections)
        if (!ReadsItsAggregate(row)) return false;
    return true;
}
static_assert(EverySectionReadsItsAggregate(),
              "a section's statement reads the TEMP table of the aggregate its row names");

// The row of a section; a row of defaults (no text, no image) for a number no row has.
const SectionRow& RowOf(int section) {
    // A default row: item "", image None, chart NamedBars, question Who and dayNames -1, which
    // gives the accessors below harmless answers for numbers such as -1 or kSectionCount.
    static constexpr SectionRow kNoSection = Section("");
    return section >= 0 && section < kSectionCount ? kSections[section] : kNoSection;
}

// 'T' and any letter not listed fall to Text, so a typo in a columns string shows up as a text
// column.
FieldKind KindOfLetter(char letter) {
    switch (letter) {
        case 'D':
            return FieldKind::Date;
        case 'I':
            return FieldKind::Integer;
        case 'F':
            return FieldKind::Float;
        default:
            return FieldKind::Text;
    }
}

// Indexes kSections without a range check; the only caller shown, ExtractSection, has already
// rejected out-of-range numbers.
SectionPlan PlanOf(int section) {
    const SectionRow& row = kSections[section];
    SectionPlan plan;
    plan.anchor = SectionAnchor(section);
    plan.image = row.image;
    plan.finalSql = row.statement;
    // One FieldKind per letter in order; columns the statement returns beyond this string become
    // Text in RunSectionStatement.
    for (const char* c = row.columns; *c; ++c) plan.kinds.push_back(KindOfLetter(*c));
    for (size_t c = 0; c < plan.totalColumns.size(); ++c)
        if (row.totals & (1u << c)) plan.totalColumns.set(c);
    plan.title = row.title;
    plan.description = row.description;
    plan.rowLimit = row.rowLimit;
    // -1 means the row never chose, so the plan keeps whatever default SectionPlan gives dayNames.
    if (row.dayNames >= 0) plan.dayNames = row.dayNames == 1;
    plan.hourLabels = row.hourLabels;
    plan.linkReferrers = row.linkReferrers;
    plan.resultCodeLabels = row.resultCodeLabels;
    return plan;
}

// The if-conditions treat an index of 0 as "no such parameter", so a statement without :from or
// :to is left unbound for that name and works unchanged; dates are bound as their ToString text.
Statement& BindDates(Statement& st, const Date& from, const Date& to) {
    if (int i = st.ParameterIndex(":from")) st.Bind(i, from.ToString());
    if (int i = st.ParameterIndex(":to")) st.Bind(i, to.ToString());
    return st;
}

// An aggregate already filled returns at once. Otherwise one pass fills the wanted set (or every
// aggregate when none is wanted), plus the one asked for, minus those already filled. Example:
// wanted {Date, Hour}, nothing filled, asking for Date fills both, and a later call for Hour
// returns immediately.
Status EnsureAggregate(SectionContext& ctx, Aggregate aggregate) {
    if (ctx.aggregates.test(Bit(aggregate))) return Status::Ok();
    AggregateSet fill = ctx.wanted.any() ? ctx.wanted : AggregateSet().set();
    fill.set(Bit(aggregate));
    fill &= ~ctx.aggregates;
    PeriodTotals totals;
    QUILL_RETURN_IF_ERROR(FillPeriodAggregates(
        ctx.db, ctx.from, ctx.to, ctx.scanWholeTable, fill, totals,
        [&](int p) { ctx.progress.SetSectionPercent(p); }, ctx.modernSpiders));
    // The period totals come from the same pass, but are copied only when Session was part of it;
    // ComputeSummary relies on this after ensuring Session.
    if (fill.test(Bit(Aggregate::Session))) ctx.totals = totals;
    // The set is marked filled only after FillPeriodAggregates succeeds, so after an error a later
    // call tries the same aggregates again.
    ctx.aggregates |= fill;
    return Status::Ok();
}

// Builds temp.rptdata for the Single Hit Pages statement from the user aggregate, which this row
// also names with Reads.
Status SingleHitPages(SectionContext& ctx) {
    ctx.progress.SetSectionPercent(0);
    QUILL_RETURN_IF_ERROR(EnsureAggregate(ctx, Aggregate::User));
    // The scratch table may be left from an earlier section, and CREATE TEMP TABLE would fail if
    // it still existed.
    QUILL_RETURN_IF_ERROR(ctx.db.Exec(std::string("DROP TABLE IF EXISTS ") + kScratch));
    // One row per visitor with one hit on a page (a null type counts as ".htm").
    QUILL_RETURN_IF_ERROR(
        ctx.db.Exec("CREATE TEMP TABLE rptdata AS SELECT u AS USER_NAME, f AS FILE_NAME, t AS "
                    "FILE_TYPE, hits AS Hits"
                    " FROM temp.rpt_user WHERE hits = 1"
                    " AND lower(coalesce(t, '.htm')) IN ('.htm', '.html', '.asp', '.shtml')"));
    // EnsureAggregate may have moved the section bar through its own fill; this sets it to
    // complete.
    ctx.progress.SetSectionPercent(100);
    return Status::Ok();
}

// Search engines: every distinct referring address that holds an engine's match text is
// replaced by that text as spelled in the address; the final statement counts addresses
// per engine.
Status SearchEngineReferrers(SectionContext& ctx, bool& haveEngines) {
    // A missing file or a file with no usable entries gives no engines; the caller then skips the
    // section instead of running its statement.
    std::vector<SearchEngine> engines = ReadSearchEngines(ctx.enginesIni);
    haveEngines = !engines.empty();
    if (!haveEngines) return Status::Ok();
    std::vector<std::string> texts;
    // Match texts and addresses are both lower-cased, so matching ignores case while the inserted
    // text is cut from the address as it was written.
    for (const SearchEngine& e : engines) texts.push_back(ToLower(e.matchText));

    ctx.progress.SetSectionPercent(0);
    // temp.rptdata is rebuilt with a single REFERRER column, replacing whatever an earlier section
    // left in it.
    QUILL_RETURN_IF_ERROR(ctx.db.Exec(std::string("DROP TABLE IF EXISTS ") + kScratch));
    QUILL_RETURN_IF_ERROR(ctx.db.Exec("CREATE TEMP TABLE rptdata (REFERRER TEXT)"));
    try {
        // The insert is prepared once and reused for every match with Bind, Run and Reset.
        Statement insert = ctx.db.MustPrepare("INSERT INTO temp.rptdata (REFERRER) VALUES (?)");
        // EnsureAggregate reports errors as a Status rather than throwing, so its result is
        // checked here even though the code is inside the try.
        Status aggregate = EnsureAggregate(ctx, Aggregate::Referrer);
        if (!aggregate.ok()) return aggregate;
        Statement referrers =
            ctx.db.MustPrepare("SELECT r FROM temp.rpt_referrer WHERE r IS NOT NULL");
        while (referrers.Step()) {
            std::string_view referrer = referrers.TextView(0);
            std::string lower = ToLower(referrer);
            for (const std::string& text : texts) {
                size_t p = lower.find(text);
                if (p == std::string::npos) continue;
                // The final statement groups by this exact text, so differently written spellings
                // of one engine's text are counted as separate rows.
                insert.Bind(1, referrer.substr(p, text.size()));
                insert.Run();
                insert.Reset();
                break;
            }
        }
    } catch (const Error& e) {
        return e.status();
    }
    ctx.progress.SetSectionPercent(100);
    return Status::Ok();
}

// Writes the summary block as HTML lines into the report folder, replacing any earlier
// summary.txt.
Status WriteSummary(SectionContext& ctx) {
    Result<SummaryFigures> figures = ComputeSummary(ctx);
    if (!figures) return figures.status();
    fs::path file = ctx.outputDir / "summary.txt";
    // Binary mode keeps the explicit "\r\n" endings from being translated on any platform.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out.is_open()) return Status::Io("cannot create " + file.string());
    for (const std::string& line : SummaryLines(*figures)) out << line << "\r\n";
    // Closing flushes the buffer, so write errors that only appear at the flush are caught by the
    // fail() check that follows.
    out.close();
    if (out.fail()) return Status::Io("cannot write " + file.string());
    return Status::Ok();
}

}  // namespace

// True when at least one fifth of LOG's rows fall in the inclusive date range. Example: with 1000
// rows, 200 in range gives 200 * 5 = 1000 >= 1000, which is true, while 199 gives 995, which is
// false. An empty LOG gives false.
Result<bool> PeriodCoversMostHits(Database& db, const Date& from, const Date& to) {
    try {
        Statement all = db.MustPrepare("SELECT COUNT(*) FROM LOG");
        int64_t total = all.Step() ? all.Int64(0) : 0;
        Statement inRange =
            db.MustPrepare("SELECT COUNT(*) FROM LOG WHERE LOG_DATE BETWEEN :from AND :to");
        BindDates(inRange, from, to);
        int64_t count = inRange.Step() ? inRange.Int64(0) : 0;
        return total > 0 && count * 5 >= total;
    } catch (const Error& e) {
        return e.status();
    }
}

// These accessors all go through RowOf, so any int is accepted and unknown numbers get the default
// row's values.
const char* SectionItemText(int section) {
    return RowOf(section).item;
}

SectionImage SectionImageKind(int section) {
    return RowOf(section).image;
}

charts::ChartStyle SectionChartStyle(int section) {
    return RowOf(section).chartStyle;
}

// A row that never called DayNames (-1) reads as false here.
bool SectionShowsDayNames(int section) {
    return RowOf(section).dayNames == 1;
}

ReportQuestion SectionQuestion(int section) {
    return RowOf(section).question;
}

// The return after the switch covers values that match none of the cases.
const char* QuestionHeading(ReportQuestion question) {
    switch (question) {
        case ReportQuestion::Summary:
            return "Summary";
        case ReportQuestion::When:
            return "When";
        case ReportQuestion::Where:
            return "Where";
        case ReportQuestion::What:
            return "What";
        case ReportQuestion::HowTheyCame:
            return "How they came";
        case ReportQuestion::Who:
            return "Who";
        case ReportQuestion::ResultCodes:
            return "Result codes";
    }
    return "";
}

// Total page hits over the period from the page aggregate; COALESCE turns the NULL of an empty
// table into 0.
Result<int64_t> PageHits(SectionContext& ctx) {
    QUILL_RETURN_IF_ERROR(EnsureAggregate(ctx, Aggregate::Page));
    try {
        Statement st = ctx.db.MustPrepare("SELECT COALESCE(SUM(hits), 0) FROM temp.rpt_page");
        return st.Step() ? st.Int64(0) : int64_t{0};
    } catch (const Error& e) {
        return e.status();
    }
}

std::vector<SearchEngine> ReadSearchEngines(const fs::path& enginesIni) {
    // Read line by line rather than by key: the list keeps its file order and an engine may
    // be listed twice with different match texts.
    std::vector<SearchEngine> engines;
    std::ifstream in(enginesIni, std::ios::binary);
    // A missing or unreadable file yields an empty list, which callers treat as "no engines".
    if (!in.is_open()) return engines;
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        // Strips the carriage return of CRLF files, which getline leaves on the line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string t = Trim(line);
        if (t.empty() || t[0] == ';') continue;
        if (t.front() == '[') {
            size_t close = t.find(']');
            // Section names compare trimmed and case-insensitively; a header without ']' ends the
            // section as well.
            inSection = close != std::string::npos &&
                        IEquals(Trim(t.substr(1, close - 1)), "searchengines");
            continue;
        }
        if (!inSection) continue;
        // The split uses the untrimmed line at its first '='; the name is trimmed but the match
        // text is kept as written, so spaces after '=' become part of the text and a later '='
        // stays in it.
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        SearchEngine e{Trim(line.substr(0, eq)), line.substr(eq + 1)};
        // An empty match text would match every address.
        if (e.matchText.empty()) continue;
        engines.push_back(std::move(e));
    }
    return engines;
}

Result<SummaryFigures> ComputeSummary(SectionContext& ctx) {
    QUILL_RETURN_IF_ERROR(EnsureAggregate(ctx, Aggregate::Session));
    SummaryFigures f;
    // Days are counted inclusively: from the 1st to the 7th gives 7 - 1 + 1 = 7.
    f.days = ctx.to.Days() - ctx.from.Days() + 1;
    // These totals are only valid because Session was ensured just above, which is the case that
    // copies ctx.totals.
    f.hits = ctx.totals.hits;
    f.bandwidth = ctx.totals.bandwidth;
    f.sessions = ctx.totals.sessions;
    f.unknownSessions = ctx.totals.unknownSessions;
    f.domesticSessions = ctx.totals.domesticSessions;
    f.foreignSessions = ctx.totals.foreignSessions;
    return f;
}

// Collects the aggregates the given sections name with Reads, including rows that prepare rptdata
// or the summary; numbers outside the table are skipped.
AggregateSet AggregatesOfSections(const std::vector<int>& sections) {
    AggregateSet aggregates;
    for (int n : sections)
        if (n >= 0 && n < kSectionCount && kSections[n].aggregate)
            aggregates.set(Bit(*kSections[n].aggregate));
    return aggregates;
}

std::vector<std::pair<std::string, std::string>> SummaryRows(const SummaryFigures& f) {
    const std::string pattern = "###,###,###,###,###,##0";
    // A zero or negative day count is treated as 1, so the averages never divide by zero.
    const int64_t days = f.days > 0 ? f.days : 1;
    return {
        {"Number of Days in Reporting Period", FormatFloat("##0", static_cast<double>(f.days))},
        {"Total Bandwidth (in bytes)", FormatFloat(pattern, static_cast<double>(f.bandwidth))},
        {"Average Bandwidth Per Day (in bytes)",
         FormatFloat(pattern, static_cast<double>(f.bandwidth / days))},
        {"Total Hits", FormatFloat(pattern, static_cast<double>(f.hits))},
        {"Average Hits Per Day", FormatFloat(pattern, static_cast<double>(f.hits / days))},
        {"Total User Sessions", FormatFloat(pattern, static_cast<double>(f.sessions))},
        {"Average User Sessions Per Day",
         FormatFloat(pattern, static_cast<double>(f.sessions / days))},
        {"Total User Sessions of Unknown Origin",
         FormatFloat(pattern, static_cast<double>(f.unknownSessions))},
        {"Average User Sessions Per Day of Unknown Origin",
         FormatFloat(pattern, static_cast<double>(f.unknownSessions / days))},
        {"Total User Sessions Originating from .com,.org,.net,.edu,.gov and .mil domains",
         FormatFloat(pattern, static_cast<double>(f.domesticSessions))},
        {"Average User Sessions Per Day Originating from .com,.org,.net,.edu,.gov and .mil domains",
         FormatFloat(pattern, static_cast<double>(f.domesticSessions / days))},
        {"Total User Sessions Originating from foreign domains",
         FormatFloat(pattern, static_cast<double>(f.foreignSessions))},
        {"Average User Sessions Per Day Originating from foreign domains",
         FormatFloat(pattern, static_cast<double>(f.foreignSessions / days))},
    };
}

// Returns the lines that WriteSummary writes to summary.txt, beginning with the anchor of the
// summary section so the report can link to it.
std::vector<std::string> SummaryLines(const SummaryFigures& f) {
    const std::string font = "<Font Face=\"Verdana\" color=\"black\" size=\"2\">";
    std::vector<std::string> lines = {"<a name=\"" + SectionAnchor(kSummarySection) + "\">",
                                      "<br><br><hr>", "<h4>Report Summary</h4>",
                                      "<center><table width=\"75%\" border=\"1\">"};
    bool first = true;
    for (const auto& [label, value] : SummaryRows(f)) {
        // The first label cell starts without "<tr>" and each later label cell opens a new row;
        // the value cell goes on the same row as its label.
        lines.push_back(std::string(first ? "" : "<tr>") + "<td align=\"left\">" + font +
                        "<small><b>" + label + "</b></small></font></td>");
        lines.push_back("<td align=\"right\">" + font + "<small><b>" + value +
                        "</b></small></font></td>");
        first = false;
    }
    lines.push_back("</table>");
    return lines;
}

// A number outside the table is returned as an Invalid status rather than indexed.
Result<SectionPlan> ExtractSection(int section, SectionContext& ctx) {
    if (section < 0 || section >= kSectionCount)
        return Status::Invalid("no report section " + std::to_string(section));
    const SectionRow& row = kSections[section];
    switch (row.prepare) {
        case Preparation::Aggregate:
            QUILL_RETURN_IF_ERROR(EnsureAggregate(ctx, *row.aggregate));
            break;
        case Preparation::SingleHitPages:
            QUILL_RETURN_IF_ERROR(SingleHitPages(ctx));
            break;
        case Preparation::SearchEngines: {
            bool haveEngines = false;
            QUILL_RETURN_IF_ERROR(SearchEngineReferrers(ctx, haveEngines));
            // The returned plan has only skipReason set, which tells the caller not to run any
            // statement for this section.
            if (!haveEngines) {
                SectionPlan plan;
                plan.skipReason =
                    "no search engines are listed in " + ctx.enginesIni.filename().string();
                return plan;
            }
            break;
        }
        case Preparation::None:
            break;
        // The summary has no final statement; its plan keeps SectionPlan's defaults apart from
        // appendOnly and writeTail, and carries no title or anchor from PlanOf.
        case Preparation::Summary: {
            QUILL_RETURN_IF_ERROR(WriteSummary(ctx));
            SectionPlan plan;
            plan.appendOnly = true;
            plan.writeTail = true;
            return plan;
        }
    }
    return PlanOf(section);
}

Result<ResultSet> RunSectionStatement(Database& db, const SectionPlan& plan, const Date& from,
                                      const Date& to) {
    // Prepare returns its failure as a Result instead of throwing, so this step sits outside the
    // try.
    Result<Statement> st = db.Prepare(plan.finalSql);
    if (!st) return st.status();
    ResultSet result;
    const int columns = st->ColumnCount();
    for (int c = 0; c < columns; ++c) {
        // The declared kinds label the fields, but each cell below keeps the storage type SQLite
        // actually returned, so the two can differ.
        FieldKind kind = static_cast<size_t>(c) < plan.kinds.size()
                             ? plan.kinds[static_cast<size_t>(c)]
                             : FieldKind::Text;
        result.fields.push_back({st->ColumnName(c), kind});
    }
    try {
        // Binding happens inside the try because binding and stepping report errors by throwing
        // Error.
        BindDates(*st, from, to);
        while (st->Step()) {
            std::vector<Cell> row;
            row.reserve(static_cast<size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                switch (st->ColumnType(c)) {
                    case 1:  // SQLITE_INTEGER
                        row.emplace_back(st->Int64(c));
                        break;
                    case 2:  // SQLITE_FLOAT
                        row.emplace_back(st->Double(c));
                        break;
                    case 5:  // SQLITE_NULL
                        row.emplace_back();
                        break;
                    // Text and blob values, SQLite types 3 and 4, are both read as text.
                    default:
                        row.emplace_back(st->Text(c));
                }
            }
            result.rows.push_back(std::move(row));
        }
    } catch (const Error& e) {
        return e.status();
    }
    return result;
}

}  // namespace quill::reports
