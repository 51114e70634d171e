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

// Every statement of a section is limited to the report's dates, bound as :from and :to.
// When the period holds most of the hits, reading the whole table in order beats looking
// each hit up through an index (ByDate, or the index of the grouped column).
std::string InRange(bool scanWholeTable) {
    return scanWholeTable ? " WHERE +LOG_DATE BETWEEN :from AND :to"
                          : " WHERE LOG_DATE BETWEEN :from AND :to";
}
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

// Runs a statement that returns no rows with the dates bound.
Status RunInRange(Database& db, const std::string& sql, const Date& from, const Date& to) {
    Result<Statement> st = db.Prepare(sql);
    if (!st) return st.status();
    try {
        BindDates(*st, from, to).Run();
    } catch (const Error& e) {
        return e.status();
    }
    return Status::Ok();
}

// Replaces the scratch result by the rows of `select`.
Status FillScratch(Database& db, const std::string& select, const Date& from, const Date& to) {
    QUILL_RETURN_IF_ERROR(db.Exec(std::string("DROP TABLE IF EXISTS ") + kScratch));
    return RunInRange(db, std::string("CREATE TEMP TABLE rptdata AS ") + select, from, to);
}

// The shared aggregates of the period. Grouping a million hits costs a sort each time, so
// sections that group by the same key read one TEMP table built by the first of them.
std::string AggregateSelect(const std::string& name, const std::string& range) {
    if (name == "date")
        return "SELECT LOG_DATE AS d, COUNT(LOG_DATE) AS hits, SUM(BYTES_TRANSFERRED) AS bw FROM "
               "LOG" +
               range + " GROUP BY LOG_DATE";
    if (name == "hour")
        // The leading digits of "HH:MM:SS" are the hour.
        return "SELECT CAST(LOG_TIME AS INTEGER) AS h, COUNT(LOG_TIME) AS hits, "
               "SUM(BYTES_TRANSFERRED) AS bw"
               " FROM LOG" +
               range + " GROUP BY 1";
    if (name == "country")
        return "SELECT COUNTRY_NAME AS c, COUNT(COUNTRY_NAME) AS hits, SUM(BYTES_TRANSFERRED) AS "
               "bw FROM LOG" +
               range + " GROUP BY COUNTRY_NAME";
    if (name == "referrer")
        return "SELECT REFERRER AS r, COUNT(REFERRER) AS hits, SUM(BYTES_TRANSFERRED) AS bw FROM "
               "LOG" +
               range + " GROUP BY REFERRER";
    if (name == "filetype")
        return "SELECT FILE_TYPE AS t, COUNT(FILE_TYPE) AS hits, SUM(BYTES_TRANSFERRED) AS bw FROM "
               "LOG" +
               range +
               " AND RESULT_CODE = '200' AND FILE_TYPE <> '' AND FILE_TYPE IS NOT NULL GROUP BY "
               "FILE_TYPE";
    if (name == "user")
        // f and t are the file of a visitor with one hit (any of the visitor's otherwise).
        return "SELECT USER_NAME AS u, COUNT(USER_NAME) AS hits, SUM(BYTES_TRANSFERRED) AS bw,"
               " SUM(lower(FILE_NAME) LIKE '%robot%' AND IS_IPADDRESS = 0) AS robotHits,"
               " FILE_NAME AS f, FILE_TYPE AS t FROM LOG" +
               range + " GROUP BY USER_NAME";
    if (name == "session")
        // A session is one visitor on one day.
        return "SELECT USER_NAME AS u, LOG_DATE AS d, MAX(DOMAIN_COUNTRY = '?\?') AS isUnknown,"
               " MAX(lower(DOMAIN_COUNTRY) IN ('com', 'net', 'edu', 'gov', 'org', 'mil')) AS "
               "isDomestic,"
               " MAX(lower(DOMAIN_COUNTRY) NOT IN ('com', 'net', 'edu', 'gov', 'org', 'mil', "
               "'?\?')) AS isForeign"
               " FROM LOG" +
               range + " GROUP BY LOG_DATE, USER_NAME";
    return {};
}

Status EnsureAggregate(SectionContext& ctx, const std::string& name) {
    if (ctx.aggregates.count(name)) return Status::Ok();
    QUILL_RETURN_IF_ERROR(ctx.db.Exec("DROP TABLE IF EXISTS temp.rpt_" + name));
    QUILL_RETURN_IF_ERROR(RunInRange(ctx.db,
                                     "CREATE TEMP TABLE rpt_" + name + " AS " +
                                         AggregateSelect(name, InRange(ctx.scanWholeTable)),
                                     ctx.from, ctx.to));
    ctx.aggregates.insert(name);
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

// Entry and exit pages: each visitor's first page-like hit in the order given (the walk
// over the visitor's hits keeps the first page-like one and drops hits without a visitor).
Status FirstPages(SectionContext& ctx, bool exitPages) {
    ctx.progress.SetSectionPercent(0);
    std::string select =
        std::string(
            "SELECT USER_NAME, LOG_DATE, LOG_TIME, Page, FILE_TYPE FROM ("
            " SELECT USER_NAME, LOG_DATE, LOG_TIME, FILE_NAME AS Page, FILE_TYPE,"
            " row_number() OVER (PARTITION BY USER_NAME ORDER BY LOG_DATE, LOG_TIME") +
        (exitPages ? " DESC" : "") + ", RECORD_NO) AS rn FROM LOG" + InRange(ctx.scanWholeTable) +
        " AND USER_NAME <> ''"
        " AND (FILE_TYPE IS NULL OR lower(FILE_TYPE) IN "
        "('', '.htm', '.asp', '.html', '.shtml', '.exe', '.zip'))"
        ") WHERE rn = 1";
    Status s = FillScratch(ctx.db, select, ctx.from, ctx.to);
    ctx.progress.SetSectionPercent(100);
    return s;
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
    SummaryFigures f;
    f.days = ctx.to.Days() - ctx.from.Days() + 1;
    QUILL_RETURN_IF_ERROR(EnsureAggregate(ctx, "date"));
    QUILL_RETURN_IF_ERROR(EnsureAggregate(ctx, "session"));
    try {
        Statement totals = ctx.db.MustPrepare("SELECT SUM(hits), SUM(bw) FROM temp.rpt_date");
        if (totals.Step()) {
            f.hits = totals.Int64(0);
            if (totals.ColumnType(1) == 1)  // SQLITE_INTEGER
                f.bandwidth = totals.Int64(1);
            else if (!totals.IsNull(1))
                f.bandwidth = static_cast<int64_t>(totals.Double(1));
        }
        Statement sessions = ctx.db.MustPrepare(
            "SELECT COUNT(*), SUM(isUnknown), SUM(isDomestic), SUM(isForeign) FROM "
            "temp.rpt_session");
        if (sessions.Step()) {
            f.sessions = sessions.Int64(0);
            f.unknownSessions = sessions.Int64(1);
            f.domesticSessions = sessions.Int64(2);
            f.foreignSessions = sessions.Int64(3);
        }
    } catch (const Error& e) {
        return e.status();
    }
    return f;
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
    const std::string range = InRange(ctx.scanWholeTable);
    const Date& from = ctx.from;
    const Date& to = ctx.to;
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
                "SELECT d AS \"Date\", COUNT(d) AS \"User Sessions\" FROM temp.rpt_session GROUP "
                "BY d ORDER BY d",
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
        case 8: {
            QUILL_RETURN_IF_ERROR(FillScratch(
                ctx.db,
                "SELECT DISTINCT USER_NAME, COUNTRY_NAME AS \"Country / Domain\" FROM LOG" + range,
                from, to));
            return Plan(
                "SELECT \"Country / Domain\", COUNT(\"Country / Domain\") AS \"User Sessions\" "
                "FROM temp.rptdata"
                " GROUP BY \"Country / Domain\" ORDER BY \"User Sessions\" DESC, \"Country / "
                "Domain\"",
                {kText, kInt}, {1}, "User Sessions by Country/Domain",
                "This section reflects user sessions by country (domain). This information can be "
                "helpful in "
                "identifying if you need multi-lingual versions of your site.");
        }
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
            return Plan(
                "SELECT FILE_NAME AS Document, COUNT(FILE_NAME) AS Hits, SUM(BYTES_TRANSFERRED) AS "
                "\"Bandwidth\" "
                "FROM LOG" +
                    range +
                    " AND (RESULT_CODE = '200' OR RESULT_CODE = '304')"
                    " AND (lower(FILE_TYPE) IN ('.htm', '.html', '.shtml') OR FILE_TYPE = '' OR "
                    "FILE_TYPE IS NULL)"
                    " GROUP BY FILE_NAME ORDER BY Hits DESC, Document",
                {kText, kInt, kFloat}, {1, 2}, "Hits and Bandwidth by Page",
                "This section reflects hits and bandwidth by page (html document).  This "
                "information can help to "
                "identify the most popular pages on the site and how often they were accessed.  "
                "Only successful "
                "page hits (result code = 200) or cached hits (result code = 304) are included.  "
                "The document "
                "\"/\" indicates the default page for your site.");
        case 11:
            return Plan(
                "SELECT FILE_NAME AS Document, COUNTRY_NAME AS Country, COUNT(COUNTRY_NAME) AS "
                "Hits,"
                " SUM(BYTES_TRANSFERRED) AS Bandwidth FROM LOG" +
                    range +
                    " AND lower(FILE_NAME) LIKE '%.%htm%'"
                    " GROUP BY FILE_NAME, COUNTRY_NAME ORDER BY Document, Hits DESC, Country",
                {kText, kText, kInt, kFloat}, {2, 3}, "Page Hits by Country/Domain",
                "This section reflects Page hits by country or domain.");
        case 12:
            return Plan(
                "SELECT FILE_NAME AS File, COUNT(FILE_NAME) AS Downloads, SUM(BYTES_TRANSFERRED) "
                "AS Bandwidth "
                "FROM LOG" +
                    range +
                    " AND RESULT_CODE = '200' AND lower(FILE_TYPE) IN ('.exe', '.zip')"
                    " AND BYTES_TRANSFERRED IS NOT NULL GROUP BY FILE_NAME ORDER BY Downloads "
                    "DESC, File",
                {kText, kInt, kFloat}, {1, 2}, "Downloads and Bandwidth by File",
                "This section reflects downloads and bandwidth by file name.  Only exe and zip "
                "files are included.  "
                "Failed or cached transfers are not included.");
        case 13:
            return Plan(
                "SELECT FILE_NAME AS File, COUNTRY_NAME AS Country, COUNT(COUNTRY_NAME) AS "
                "Downloads,"
                " SUM(BYTES_TRANSFERRED) AS Bandwidth FROM LOG" +
                    range +
                    " AND RESULT_CODE = '200' AND lower(FILE_TYPE) IN ('.zip', '.exe')"
                    " GROUP BY FILE_NAME, COUNTRY_NAME ORDER BY File, Downloads DESC, Country",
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
            const bool exits = section == 18;
            QUILL_RETURN_IF_ERROR(FirstPages(ctx, exits));
            return Plan(
                "SELECT Page, COUNT(Page) AS Hits FROM temp.rptdata GROUP BY Page ORDER BY Hits "
                "DESC, Page",
                {kText, kInt}, {1}, exits ? "Top Exit Pages" : "Top Entry Pages",
                exits ? "This section reflects the top exit pages or (downloadable/executable "
                        "files) to the site.  "
                        "This information indicates which pages or files users were on when they "
                        "left the site."
                      : "This section reflects the top entry pages (or downloadable/executable "
                        "file) to the site.  "
                        "This information indicates the pages or files that were hit first by a "
                        "new user entering "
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
            // One count per hit: grouped straight from LOG (a copy of the period's rows first
            // would give the same rows).
            return Plan("SELECT PLATFORM, COUNT(PLATFORM) AS Hits FROM LOG" + range +
                            " GROUP BY PLATFORM ORDER BY Hits DESC, PLATFORM",
                        {kText, kInt}, {1}, "Most Active Platforms",
                        "This section contains Data on various computer platforms used visitors to "
                        "the site.");
        case 22: {
            SectionPlan plan =
                Plan("SELECT RESULT_CODE AS \"Result Code\", COUNT(RESULT_CODE) AS Hits FROM LOG" +
                         range +
                         " AND RESULT_CODE IS NOT NULL GROUP BY RESULT_CODE ORDER BY RESULT_CODE",
                     {kText, kInt}, {1}, "Result Code Statistics",
                     "This section contains Data Result codes.  This information can be used to "
                     "determine problems "
                     "with your site or server performance.");
            plan.resultCodeLabels = true;
            return plan;
        }
        case 23:
            return Plan(
                "SELECT FILE_NAME AS \"File / Document\", COUNT(FILE_NAME) AS Hits FROM LOG" +
                    range + " AND RESULT_CODE = '404' GROUP BY FILE_NAME ORDER BY FILE_NAME",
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
