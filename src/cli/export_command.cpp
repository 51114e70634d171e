// quillorbit export --site NAME [--order "By Date"] [--from D --to D] [--group FIELD]...
//                   --out FILE.xlsx|csv|htm
// The log view's Save Grid without the window: every hit of the order, date filter and
// groups, in the grid's columns.
#include <algorithm>
#include <string>

#include "base/date_time.h"
#include "base/number_format.h"
#include "base/strings.h"
#include "cli/command.h"
#include "cli/site_access.h"
#include "logview/grid_export.h"
#include "store/workspace.h"

namespace quill::cli {

namespace {

constexpr const char* kUsage =
    "Usage: quillorbit export --site NAME [--order ITEM] [--from YYYY-MM-DD --to YYYY-MM-DD]\n"
    "                         [--group FIELD]... --out FILE.xlsx|FILE.csv|FILE.htm\n"
    "Writes every hit of the site as the Log Data page's Save Grid does, in the grid's\n"
    "columns. --order is an item of the page's \"Order By:\" list (\"By Date\", \"By Domain\",\n"
    "...); --from and --to keep the hits of those days (--range FROM..TO says the same);\n"
    "each --group groups by a column\n"
    "(a field such as RESULT_CODE or a caption such as Result), outermost first. The format\n"
    "follows the extension: .xlsx (.xls is written as .xlsx), .csv or .htm/.html.\n";

// Returns the index of the first grid column whose field or caption equals name, ignoring case, so
// "result_code" and "result" can both select a column. Returns -1 when none matches.
int ColumnOfName(const std::string& name) {
    for (size_t i = 0; i < logview::LogColumns().size(); ++i) {
        const logview::LogColumn& c = logview::LogColumns()[i];
        if (IEquals(name, c.field) || IEquals(name, c.caption)) return static_cast<int>(i);
    }
    return -1;
}

// Chooses the format from the file name. The Excel test is left to GridExportIsExcel, .csv and
// .htm/.html are matched ignoring case, and any other extension gives nullopt.
std::optional<logview::GridFormat> FormatOf(const std::filesystem::path& file) {
    const std::string ext = file.extension().string();
    if (logview::GridExportIsExcel(file)) return logview::GridFormat::Xlsx;
    if (IEquals(ext, ".csv")) return logview::GridFormat::Csv;
    if (IEquals(ext, ".htm") || IEquals(ext, ".html")) return logview::GridFormat::Html;
    return std::nullopt;
}

}  // namespace

int ExportCommand(Context& ctx, const std::vector<std::string>& argv) {
    Args args;
    int code = kExitOk;
    // group is the only repeatable option here, so "--group A --group B" collects both values.
    if (!ParseOrUsage(
            ctx, argv,
            {{"site"}, {"order"}, {"from"}, {"to"}, {"range"}, {"group", true, true}, {"out"}},
            kUsage, args, code))
        return code;
    Period period;
    // ParsePeriod reads --from, --to and --range and reports its own errors. The check after it
    // still requires that from and to be either both set or both unset.
    if (!ParsePeriod(ctx, args, period)) return kExitUsage;
    if (!args.Has("site") || !args.Has("out") || period.from.has_value() != period.to.has_value() ||
        !args.Positional().empty()) {
        ctx.err << kUsage;
        return kExitUsage;
    }
    logview::LogQuery query;
    if (args.Has("order")) {
        auto choice = logview::OrderChoiceOf(*args.Value("order"));
        if (!choice) {
            ctx.err << "quillorbit: --order is one of:";
            for (const logview::OrderChoice& c : logview::OrderChoices())
                ctx.err << " \"" << c.item << "\"";
            ctx.err << "\n";
            return kExitUsage;
        }
        const logview::LogColumn& column = logview::LogColumns()[choice->column];
        // The sort direction comes from the chosen column's own descending setting; the user
        // cannot flip it.
        query.order = {{choice->column, column.descending}};
    }
    // The date range is passed on as the two dates' ToString texts.
    if (period.from) query.dateRange = {{period.from->ToString(), period.to->ToString()}};
    std::vector<int> groups;
    for (const std::string& name : args.Values("group")) {
        const int column = ColumnOfName(name);
        if (column < 0) {
            ctx.err << "quillorbit: no grid column named \"" << name << "\"\n";
            return kExitUsage;
        }
        // A column named twice is kept only at its first position: "--group Result --group Domain
        // --group Result" gives two groups, Result outermost.
        if (std::find(groups.begin(), groups.end(), column) == groups.end())
            groups.push_back(column);
    }
    // Groups are folded into the order, whether that order came from --order or is the query's
    // default.
    if (!groups.empty()) query.order = logview::GroupedOrder(query.order, groups);
    const std::filesystem::path out = *args.Value("out");
    // The output format is checked before the site is opened, so a bad extension costs no database
    // work.
    const auto format = FormatOf(out);
    if (!format) {
        ctx.err << "quillorbit: --out names a .xlsx, .csv or .htm file\n";
        return kExitUsage;
    }

    SiteAccess site;
    // The default connection kind is used here, because SaveGrid reads the hits through site.db.
    if (int rc = OpenSite(ctx, *args.Value("site"), site); rc != kExitOk) return rc;
    // Every grid column is exported, in grid order.
    std::vector<int> columns;
    for (size_t i = 0; i < logview::LogColumns().size(); ++i)
        columns.push_back(static_cast<int>(i));
    // The file actually written can differ from --out, so the report below names target, not out.
    const std::filesystem::path target = logview::GridExportFileName(out);
    TerminalProgress progress(ctx);
    progress.SetCaption("Save Grid");
    Result<int64_t> written =
        logview::SaveGrid(site.db, query, columns, target, *format, "Log Data", &progress);
    progress.Finish();
    if (!written) {
        ctx.err << "quillorbit: " << written.status().message() << "\n";
        return kExitFailure;
    }
    ctx.out << FormatCount(*written) << " Log Records written to " << target.string() << "\n";
    return kExitOk;
}

}  // namespace quill::cli
