#include "reports/report_sections.h"

#include <fstream>

#include "base/number_format.h"
#include "base/strings.h"

namespace quill::reports {

namespace {

using store::Database;
using store::Statement;
namespace fs = std::filesystem;

const char* const kItemTexts[kSectionCount] = {
    "Hits by Date",
    "User Sessions by Date",
    "Bandwidth by Date",
    "Hits by Day of Week",
    "Bandwidth by Day of Week",
    "Hits by Hour of Day",
    "Bandwidth by Hour of Day",
    "Hits by Domain (Country)",
    "User Sessions by Domain (Country)",
    "Bandwidth by Domain (Country)",
    "Page Hits/Bandwidth Statistics (Html)",
    "Page Hits/Bandwidth By Country",
    "Exe and Zip Files Downloaded",
    "Exe and Zip Files Downloaded by Country",
    "Hits by File Type",
    "Bandwidth by File Type",
    "Referring URL Statistics",
    "Top Entry Pages",
    "Top Exit Pages",
    "Single Hit Pages",
    "Most Active Visitors",
    "Platform Statistics",
    "Result Code Statistics",
    "Page Not Found Errors",
    "Visiting Spiders",
    "Search Engine Hits",
    "Summary Report",
};

// The scratch result of the sections that need one.
constexpr const char* kScratch = "temp.rptdata";

constexpr FieldKind kText = FieldKind::Text;
constexpr FieldKind kInt = FieldKind::Integer;
constexpr FieldKind kFloat = FieldKind::Float;
constexpr FieldKind kDate = FieldKind::Date;

Statement& BindDates(Statement& st, const Date& from, const Date& to) {
    if (int i = st.ParameterIndex(":from")) st.Bind(i, from.ToString());
    if (int i = st.ParameterIndex(":to")) st.Bind(i, to.ToString());
    return st;
}

const char* AggregateOf(int section) {
    switch (section) {
        case 0:
        case 2:
        case 3:
        case 4:
            return "date";
        case 1:
        case 26:
            return "session";
        case 5:
        case 6:
            return "hour";
        case 7:
        case 9:
            return "country";
        case 8:
            return "usercountry";
        case 10:
            return "page";
        case 11:
            return "pagecountry";
        case 12:
            return "download";
        case 13:
            return "downloadcountry";
        case 14:
        case 15:
            return "filetype";
        case 16:
        case 25:
            return "referrer";
        case 17:
            return "entry";
        case 18:
            return "exit";
        case 19:
        case 20:
        case 24:
            return "user";
        case 21:
            return "platform";
        case 22:
            return "code";
        case 23:
            return "notfound";
        default:
            return "";
    }
}

Status EnsureAggregate(SectionContext& ctx, const std::string& name) {
    if (ctx.aggregates.count(name)) return Status::Ok();
    std::set<std::string> fill;
    if (ctx.wanted.empty()) {
        size_t count = 0;
        const char* const* names = AggregateNames(count);
        fill.insert(names, names + count);
    } else {
        fill = ctx.wanted;
    }
    fill.insert(name);
    for (const std::string& built : ctx.aggregates) fill.erase(built);
    PeriodTotals totals;
    QUILL_RETURN_IF_ERROR(FillPeriodAggregates(ctx.db, ctx.from, ctx.to, ctx.scanWholeTable, fill,
                                               totals,
                                               [&](int p) { ctx.progress.SetSectionPercent(p); }));
    if (fill.count("session")) ctx.totals = totals;
    ctx.aggregates.insert(fill.begin(), fill.end());
    return Status::Ok();
}

SectionPlan Plan(std::string sql, std::vector<FieldKind> kinds, std::initializer_list<int> totals,
                 std::string title, std::string description) {
    SectionPlan plan;
    plan.finalSql = std::move(sql);
    plan.kinds = std::move(kinds);
    for (int c : totals) plan.totalColumns.set(static_cast<size_t>(c));
    plan.title = std::move(title);
    plan.description = std::move(description);
    return plan;
}

Status SingleHitPages(SectionContext& ctx) {
    ctx.progress.SetSectionPercent(0);
    QUILL_RETURN_IF_ERROR(EnsureAggregate(ctx, "user"));
    QUILL_RETURN_IF_ERROR(ctx.db.Exec(std::string("DROP TABLE IF EXISTS ") + kScratch));
    // One row per visitor with one hit on a page (a null type counts as ".htm").
    QUILL_RETURN_IF_ERROR(
        ctx.db.Exec("CREATE TEMP TABLE rptdata AS SELECT u AS USER_NAME, f AS FILE_NAME, t AS "
                    "FILE_TYPE, hits AS Hits"
                    " FROM temp.rpt_user WHERE hits = 1"
                    " AND lower(coalesce(t, '.htm')) IN ('.htm', '.html', '.asp', '.shtml')"));
    ctx.progress.SetSectionPercent(100);
    return Status::Ok();
}

// Search engines: every distinct referring address that holds an engine's match text is
// replaced by that text as spelled in the address; the final statement counts addresses
// per engine.
Status SearchEngineReferrers(SectionContext& ctx, bool& haveEngines) {
    std::vector<SearchEngine> engines = ReadSearchEngines(ctx.enginesIni);
    haveEngines = !engines.empty();
    if (!haveEngines) return Status::Ok();
    std::vector<std::string> texts;
    for (const SearchEngine& e : engines) texts.push_back(ToLower(e.matchText));

    ctx.progress.SetSectionPercent(0);
    QUILL_RETURN_IF_ERROR(ctx.db.Exec(std::string("DROP TABLE IF EXISTS ") + kScratch));
    QUILL_RETURN_IF_ERROR(ctx.db.Exec("CREATE TEMP TABLE rptdata (REFERRER TEXT)"));
    try {
        Statement insert = ctx.db.MustPrepare("INSERT INTO temp.rptdata (REFERRER) VALUES (?)");
        Status aggregate = EnsureAggregate(ctx, "referrer");
        if (!aggregate.ok()) return aggregate;
        Statement referrers =
            ctx.db.MustPrepare("SELECT r FROM temp.rpt_referrer WHERE r IS NOT NULL");
        while (referrers.Step()) {
            std::string_view referrer = referrers.TextView(0);
            std::string lower = ToLower(referrer);
            for (const std::string& text : texts) {
                size_t p = lower.find(text);
                if (p == std::string::npos) continue;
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

Status WriteSummary(SectionContext& ctx) {
    Result<SummaryFigures> figures = ComputeSummary(ctx);
    if (!figures) return figures.status();
    fs::path file = ctx.outputDir / "summary.txt";
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out.is_open()) return Status::Io("cannot create " + file.string());
    for (const std::string& line : SummaryLines(*figures)) out << line << "\r\n";
    out.close();
    if (out.fail()) return Status::Io("cannot write " + file.string());
    return Status::Ok();
}

}  // namespace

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

const char* SectionItemText(int section) {
    return section >= 0 && section < kSectionCount ? kItemTexts[section] : "";
}

SectionImage SectionImageKind(int section) {
    switch (section) {
        case 7:
        case 8:
        case 9:
            return SectionImage::Map;
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 10:
        case 14:
        case 15:
        case 21:
        case 22:
        case 25:
            return SectionImage::Chart;
        default:
            return SectionImage::None;
    }
}

std::vector<SearchEngine> ReadSearchEngines(const fs::path& enginesIni) {
    // Read line by line rather than by key: the list keeps its file order and an engine may
    // be listed twice with different match texts.
    std::vector<SearchEngine> engines;
    std::ifstream in(enginesIni, std::ios::binary);
    if (!in.is_open()) return engines;
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string t = Trim(line);
        if (t.empty() || t[0] == ';') continue;
        if (t.front() == '[') {
            size_t close = t.find(']');
            inSection = close != std::string::npos &&
                        IEquals(Trim(t.substr(1, close - 1)), "searchengines");
            continue;
        }
        if (!inSection) continue;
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
    QUILL_RETURN_IF_ERROR(EnsureAggregate(ctx, "session"));
    SummaryFigures f;
    f.days = ctx.to.Days() - ctx.from.Days() + 1;
    f.hits = ctx.totals.hits;
    f.bandwidth = ctx.totals.bandwidth;
    f.sessions = ctx.totals.sessions;
    f.unknownSessions = ctx.totals.unknownSessions;
    f.domesticSessions = ctx.totals.domesticSessions;
    f.foreignSessions = ctx.totals.foreignSessions;
    return f;
}

std::set<std::string> AggregatesOfSections(const std::vector<int>& sections) {
    std::set<std::string> names;
    for (int n : sections)
        if (*AggregateOf(n)) names.insert(AggregateOf(n));
    return names;
}

std::vector<std::string> SummaryLines(const SummaryFigures& f) {
    const std::string pattern = "###,###,###,###,###,##0";
    const int64_t days = f.days > 0 ? f.days : 1;
    const std::pair<std::string, std::string> rows[] = {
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
    const std::string font = "<Font Face=\"Verdana\" color=\"black\" size=\"2\">";
    std::vector<std::string> lines = {"<a name=\"Section26\">", "<br><br><hr>",
                                      "<h4>Report Summary</h4>",
                                      "<center><table width=\"75%\" border=\"1\">"};
    bool first = true;
    for (const auto& [label, value] : rows) {
        lines.push_back(std::string(first ? "" : "<tr>") + "<td align=\"left\">" + font +
                        "<small><b>" + label + "</b></small></font></td>");
        lines.push_back("<td align=\"right\">" + font + "<small><b>" + value +
                        "</b></small></font></td>");
        first = false;
    }
    lines.push_back("</table>");
    return lines;
}

Result<SectionPlan> ExtractSection(int section, SectionContext& ctx) {
    switch (section) {
        case 0:
            QUILL_RETURN_IF_ERROR(EnsureAggregate(ctx, "date"));
            return Plan(
                "SELECT d AS \"Date\", hits AS \"Hits\" FROM temp.rpt_date ORDER BY d",
                {kDate, kInt}, {1}, "Hits by Date",
                "This section shows hits by date.  All hits are included for all files types.");
        case 1: {
            QUILL_RETURN_IF_ERROR(EnsureAggregate(ctx, "session"));
            return Plan(
                "SELECT d AS \"Date\", sessions AS \"User Sessions\" FROM temp.rpt_session ORDER "
                "BY d",
                {kDate, kInt}, {1}, "User Sessions by Date",
                "This section reflects user sessions by date.  A user domain may originate from an "
                "internet "
                "service provider and accordingly one identifiable user session may actually "
                "indicate many "
                "different visitors.");
        }
        case 2:
            QUILL_RETURN_IF_ERROR(EnsureAggregate(ctx, "date"));
            return Plan("SELECT d AS \"Date\", bw AS Bandwidth FROM temp.rpt_date ORDER BY d",
                        {kDate, kFloat}, {1}, "Bandwidth by Date",
                        "This section shows Bandwidth by date");
        case 3:
        case 4: {
            const bool hits = section == 3;
            QUILL_RETURN_IF_ERROR(EnsureAggregate(ctx, "date"));
            SectionPlan plan =
                Plan(std::string("SELECT CAST(strftime('%w', d) AS INTEGER) + 1 AS \"Day\", ") +
                         (hits ? "SUM(hits) AS Hits" : "SUM(bw) AS Bandwidth") +
                         " FROM temp.rpt_date GROUP BY 1 ORDER BY 1",
                     {kInt, hits ? kInt : kFloat}, {1},
                     hits ? "Hits by Day of Week" : "Bandwidth by Day of Week",
                     hits ? "This section shows Hits by day of the week. If the reporting period "
                            "includes more than one "
                            "Monday (for example) the data is summed for each day of the week in "
                            "the reporting cycle."
                          : "This section shows Bandwidth by day of the week.  If the reporting "
                            "period includes more "
                            "than one Monday (for example) the data is summed for each day of the "
                            "week in the reporting "
                            "cycle.");
            plan.dayNames = true;
            return plan;
        }
        case 5:
        case 6: {
            const bool hits = section == 5;
            QUILL_RETURN_IF_ERROR(EnsureAggregate(ctx, "hour"));
            SectionPlan plan = Plan(
                std::string("SELECT h AS \"Hour\", ") +
                    (hits ? "hits AS Hits" : "bw AS Bandwidth") + " FROM temp.rpt_hour ORDER BY h",
                {kInt, hits ? kInt : kFloat}, {1},
                hits ? "Hits by Hour of Day" : "Bandwidth by Hour of Day",
                hits ? "This section shows Hits by Hour of the day. The data is a composite of the "
                       "indicated time "
                       "period over the number of days in the reporting cycle."
                     : "This section Bandwidth by Hour of the day.  The data is a composite of the "
                       "indicated time "
                       "period over the number of days in the reporting cycle.");
            plan.dayNames = false;
            plan.hourLabels = true;
            return plan;
        }
        case 7:
            QUILL_RETURN_IF_ERROR(EnsureAggregate(ctx, "country"));
            return Plan(
                "SELECT c AS \"Country / Domain\", hits AS Hits FROM temp.rpt_country ORDER BY "
                "hits DESC, c",
                {kText, kInt}, {1}, "Hits by Country/Domain",
                "This section reflects hits by country (domain).  This information can be helpful "
                "in "
                "identifying if you need multi-lingual versions of your site.");
        case 8:
            QUILL_RETURN_IF_ERROR(EnsureAggregate(ctx, "usercountry"));
            return Plan(
                "SELECT c AS \"Country / Domain\", COUNT(c) AS \"User Sessions\" FROM "
                "temp.rpt_usercountry"
                " GROUP BY c ORDER BY \"User Sessions\" DESC, c",
                {kText, kInt}, {1}, "User Sessions by Country/Domain",
                "This section reflects user sessions by country (domain). This information can be "
                "helpful in "
                "identifying if you need multi-lingual versions of your site.");
        case 9:
            QUILL_RETURN_IF_ERROR(EnsureAggregate(ctx, "country"));
            return Plan(
                "SELECT c AS \"Country / Domain\", bw AS Bandwidth FROM temp.rpt_country ORDER BY "
                "bw DESC, c",
                {kText, kFloat}, {1}, "Bandwidth by Country/Domain",
                "This section reflects bandwidth by country (domain).  This information can be "
                "helpful in "
                "identifying if you need multi-lingual versions of your site.");
        case 10:
            QUILL_RETURN_IF_ERROR(EnsureAggregate(ctx, "page"));
            return Plan(
                "SELECT f AS Document, hits AS Hits, bw AS \"Bandwidth\" FROM temp.rpt_page ORDER "
                "BY hits DESC, f",
                {kText, kInt, kFloat}, {1, 2}, "Hits and Bandwidth by Page",
                "This section reflects hits and bandwidth by page (html document).  This "
                "information can help to "
                "identify the most popular pages on the site and how often they were accessed.  "
                "Only successful "
                "page hits (result code = 200) or cached hits (result code = 304) are included.  "
                "The document "
                "\"/\" indicates the default page for your site.");
        case 11:
            QUILL_RETURN_IF_ERROR(EnsureAggregate(ctx, "pagecountry"));
            return Plan(
                "SELECT f AS Document, c AS Country, hits AS Hits, bw AS Bandwidth FROM "
                "temp.rpt_pagecountry"
                " ORDER BY f, hits DESC, c",
                {kText, kText, kInt, kFloat}, {2, 3}, "Page Hits by Country/Domain",
                "This section reflects Page hits by country or domain.");
        case 12:
            QUILL_RETURN_IF_ERROR(EnsureAggregate(ctx, "download"));
            return Plan(
                "SELECT f AS File, n AS Downloads, bw AS Bandwidth FROM temp.rpt_download ORDER BY "
                "n DESC, f",
                {kText, kInt, kFloat}, {1, 2}, "Downloads and Bandwidth by File",
                "This section reflects downloads and bandwidth by file name.  Only exe and zip "
                "files are included.  "
                "Failed or cached transfers are not included.");
        case 13:
            QUILL_RETURN_IF_ERROR(EnsureAggregate(ctx, "downloadcountry"));
            return Plan(
                "SELECT f AS File, c AS Country, n AS Downloads, bw AS Bandwidth"
                " FROM temp.rpt_downloadcountry ORDER BY f, n DESC, c",
                {kText, kText, kInt, kFloat}, {2, 3}, "File Downloads by Country/Domain",
                "This section reflects zip and exe file downloads to the destination country or "
                "domain.  Only "
                "successful (result code = 200) downloads are included.");
        case 14:
            QUILL_RETURN_IF_ERROR(EnsureAggregate(ctx, "filetype"));
            return Plan(
                "SELECT t AS \"File Type\", hits AS Hits FROM temp.rpt_filetype ORDER BY hits "
                "DESC, t",
                {kText, kInt}, {1}, "Hits by File Type",
                "This section reflects hits by file type.  Only successful (result code = 200) "
                "hits are "
                "included.");
        case 15:
            QUILL_RETURN_IF_ERROR(EnsureAggregate(ctx, "filetype"));
            return Plan(
                "SELECT t AS \"File Type\", bw AS Bandwidth FROM temp.rpt_filetype ORDER BY bw "
                "DESC, t",
                {kText, kFloat}, {1}, "Bandwidth by File Type",
                "This section reflects Bandwidth by file type");
        case 16: {
            QUILL_RETURN_IF_ERROR(EnsureAggregate(ctx, "referrer"));
            SectionPlan plan = Plan(
                "SELECT r AS \"Referring Page\", hits AS Hits, bw AS \"Bandwidth\""
                " FROM temp.rpt_referrer ORDER BY hits DESC, r",
                {kText, kInt, kFloat}, {1, 2}, "Hits and Bandwidth by Referring URL",
                "This section reflects hits and bandwidth by referring url");
            plan.rowLimit = 50;
            plan.linkReferrers = true;
            return plan;
        }
        case 17:
        case 18: {
            // Each visitor's first page-like hit: the earliest, or for exits the latest of the
            // visitor's earliest day.
            const bool exits = section == 18;
            QUILL_RETURN_IF_ERROR(EnsureAggregate(ctx, exits ? "exit" : "entry"));
            return Plan(std::string("SELECT Page, COUNT(Page) AS Hits FROM temp.") +
                            (exits ? "rpt_exit" : "rpt_entry") +
                            " GROUP BY Page ORDER BY Hits DESC, Page",
                        {kText, kInt}, {1}, exits ? "Top Exit Pages" : "Top Entry Pages",
                        exits ? "This section reflects the top exit pages or "
                                "(downloadable/executable files) to the site.  "
                                "This information indicates which pages or files users were on "
                                "when they left the site."
                              : "This section reflects the top entry pages (or "
                                "downloadable/executable file) to the site.  "
                                "This information indicates the pages or files that were hit first "
                                "by a new user entering "
                                "the site. ");
        }
        case 19:
            QUILL_RETURN_IF_ERROR(SingleHitPages(ctx));
            return Plan(
                "SELECT FILE_NAME AS Page, COUNT(FILE_NAME) AS Hits FROM temp.rptdata"
                " GROUP BY FILE_NAME ORDER BY Hits DESC, Page",
                {kText, kInt}, {1}, "Single Hit Pages",
                "This section reflects Single Hit Pages.  Single hit pages are identified as pages "
                "that users "
                "viewed and then left the site without viewing any other pages.");
        case 20: {
            QUILL_RETURN_IF_ERROR(EnsureAggregate(ctx, "user"));
            SectionPlan plan = Plan(
                "SELECT u AS \"Visitor Domain\", hits AS Hits, bw AS Bandwidth FROM temp.rpt_user"
                " ORDER BY hits DESC, u",
                {kText, kInt, kFloat}, {1, 2}, "Most Active Visitors",
                "This section reflects most active visitors to the web site.  Note that any "
                "particular ip "
                "address or user domain may originate from an internet service provider and "
                "therefore could "
                "represent many visitors.  This listing is limited to the top 50 user domains.");
            plan.rowLimit = 50;
            return plan;
        }
        case 21:
            // One count per hit.
            QUILL_RETURN_IF_ERROR(EnsureAggregate(ctx, "platform"));
            return Plan(
                "SELECT p AS PLATFORM, hits AS Hits FROM temp.rpt_platform ORDER BY hits DESC, p",
                {kText, kInt}, {1}, "Most Active Platforms",
                "This section contains Data on various computer platforms used visitors to the "
                "site.");
        case 22: {
            QUILL_RETURN_IF_ERROR(EnsureAggregate(ctx, "code"));
            SectionPlan plan = Plan(
                "SELECT code AS \"Result Code\", hits AS Hits FROM temp.rpt_code ORDER BY code",
                {kText, kInt}, {1}, "Result Code Statistics",
                "This section contains Data Result codes.  This information can be used to "
                "determine problems "
                "with your site or server performance.");
            plan.resultCodeLabels = true;
            return plan;
        }
        case 23:
            QUILL_RETURN_IF_ERROR(EnsureAggregate(ctx, "notfound"));
            return Plan(
                "SELECT f AS \"File / Document\", hits AS Hits FROM temp.rpt_notfound ORDER BY f",
                {kText, kInt}, {}, "File Not Found Statistics",
                "This section contains information on file not found errors.  Pages listed in this "
                "section "
                "represent broken links on the referrer site or missing pages on this site. ");
        case 24: {
            // A spider's hits on files named like robots.txt, for visitors known by name.
            QUILL_RETURN_IF_ERROR(EnsureAggregate(ctx, "user"));
            SectionPlan plan = Plan(
                "SELECT u AS USER_NAME, robotHits AS Hits FROM temp.rpt_user WHERE robotHits > 0"
                " ORDER BY robotHits DESC, u",
                {kText, kInt}, {1}, "Visiting Spiders",
                "This section identifies visiting spiders to your site.  Spiders are typically "
                "programs that "
                "review site content for the purpose of indexing in a search engine.  The list is "
                "limited to "
                "the top 50.");
            plan.rowLimit = 50;
            return plan;
        }
        case 25: {
            bool haveEngines = false;
            QUILL_RETURN_IF_ERROR(SearchEngineReferrers(ctx, haveEngines));
            if (!haveEngines) {
                SectionPlan plan;
                plan.skipReason =
                    "no search engines are listed in " + ctx.enginesIni.filename().string();
                return plan;
            }
            return Plan(
                "SELECT REFERRER, COUNT(REFERRER) AS Hits FROM temp.rptdata GROUP BY REFERRER"
                " ORDER BY Hits DESC, REFERRER",
                {kText, kInt}, {1}, "Search Engine Activity",
                "This section identifies hits from popular search engines.");
        }
        case kSummarySection: {
            QUILL_RETURN_IF_ERROR(WriteSummary(ctx));
            SectionPlan plan;
            plan.appendOnly = true;
            plan.writeTail = true;
            return plan;
        }
        default:
            return Status::Invalid("no report section " + std::to_string(section));
    }
}

Result<ResultSet> RunSectionStatement(Database& db, const SectionPlan& plan, const Date& from,
                                      const Date& to) {
    Result<Statement> st = db.Prepare(plan.finalSql);
    if (!st) return st.status();
    ResultSet result;
    const int columns = st->ColumnCount();
    for (int c = 0; c < columns; ++c) {
        FieldKind kind =
            static_cast<size_t>(c) < plan.kinds.size() ? plan.kinds[static_cast<size_t>(c)] : kText;
        result.fields.push_back({st->ColumnName(c), kind});
    }
    try {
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
