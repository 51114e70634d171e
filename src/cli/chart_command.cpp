// quillorbit chart --site NAME --type 0..12 [--multi] [--range FROM..TO] --out FILE [--size WxH]
#include <ostream>
#include <string>

#include "base/strings.h"
#include "charts/chart_data.h"
#include "charts/chart_render.h"
#include "cli/command.h"
#include "cli/site_access.h"
#include "query/macro_expansion.h"
#include "query/parameter_lists.h"
#include "store/workspace.h"

namespace quill::cli {

namespace {

constexpr const char* kUsage =
    "Usage: quillorbit chart --site NAME --type 0..12 [--multi] [--from D --to D]\n"
    "                        --out FILE.(png|gif|bmp|svg|pdf) [--size WxH]\n"
    "Draws a traffic chart of a site into an image file. Types:\n"
    "   0 Bandwidth By Date          7 User Sessions By Hour\n"
    "   1 Bandwidth By Hour          8 User Sessions By Country\n"
    "   2 Bandwidth By Country       9 Platforms\n"
    "   3 Hits By Date              10 Hits By Day of Week\n"
    "   4 Hits By Hour              11 Bandwidth By Day of Week\n"
    "   5 Hits By Country           12 User Sessions By Day of Week\n"
    "   6 User Sessions By Date\n"
    "--multi draws one line per day (types 1, 4 and 7 only). Without --from and --to the\n"
    "chart covers every day of the site's hits; dates are YYYY-MM-DD (--range FROM..TO says\n"
    "the same). --size defaults to 800x500;\n"
    "a chart of names without --size grows taller so that every name is shown.\n";

}  // namespace

int ChartCommand(Context& ctx, const std::vector<std::string>& argv) {
    Args args;
    int code = kExitOk;
    if (!ParseOrUsage(
            ctx, argv,
            {{"site"}, {"type"}, {"multi", false}, {"from"}, {"to"}, {"range"}, {"out"}, {"size"}},
            kUsage, args, code))
        return code;
    // site, type and out are required and positional words are refused; only the usage text is
    // printed.
    if (!args.Has("site") || !args.Has("type") || !args.Has("out") || !args.Positional().empty()) {
        ctx.err << kUsage;
        return kExitUsage;
    }
    long long type = -1;
    // Trim lets a value with surrounding spaces, such as " 3 ", pass.
    if (!ParseInt(Trim(*args.Value("type")), type) || !charts::ValidChartType(int(type))) {
        ctx.err << "quillorbit: --type takes a chart number from 0 to 12\n";
        return kExitUsage;
    }
    const bool multi = args.Has("multi");
    // --multi on another type only warns; the command goes on and BuildChart still receives the
    // flag.
    if (multi && !charts::UsesMultiSeries(int(type)))
        ctx.err << "quillorbit: --multi applies to types 1, 4 and 7 only; it is ignored\n";
    const std::filesystem::path out = *args.Value("out");
    const std::string ext = ToLower(out.extension().string());
    // Only these five extensions pass, compared after lowering the case, so SaveChart's bitmap
    // fallback for other extensions is never reached from here.
    if (ext != ".png" && ext != ".gif" && ext != ".bmp" && ext != ".svg" && ext != ".pdf") {
        ctx.err << "quillorbit: --out must name a .png, .gif, .bmp, .svg or .pdf file\n";
        return kExitUsage;
    }
    DrawingTarget target;
    // The defaults of 800 by 500 are handed to OpenDrawingTarget, which fills in the site, range,
    // width and height used below; a non-zero code is returned unchanged.
    if (int rc = OpenDrawingTarget(ctx, args, "chart", 800, 500, target); rc != kExitOk) return rc;

    // The Expansion is only checked for failure; the joined lines are what BuildChart runs.
    std::vector<std::string> lines = charts::ChartStatementLines(int(type));
    query::MacroValues values;
    values.range = target.range;
    query::ValuePrompter prompter(values);
    if (Result<query::Expansion> expanded = query::ExpandMacros(lines, prompter); !expanded) {
        ctx.err << "quillorbit: " << expanded.status().message() << "\n";
        return kExitFailure;
    }

    TerminalProgress progress(ctx);
    // Finish is called before either result is looked at, so the progress display ends on both
    // paths.
    auto chart =
        charts::BuildChart(target.site.db, int(type), multi, query::JoinLines(lines), progress);
    progress.Finish();
    if (!chart) {
        ctx.err << "quillorbit: " << chart.status().message() << "\n";
        return kExitFailure;
    }
    // A successful result holding no chart means the range had no hits.
    if (!*chart) {
        ctx.err << "quillorbit: there are no hits from " << target.range.from.ToString() << " to "
                << target.range.to.ToString() << "; no chart was drawn\n";
        return kExitFailure;
    }
    // Only without --size does a chart of names grow tall enough for every name, capped at 8000
    // pixels; an explicit size is used as given, and the labels may then be thinned.
    if (!args.Has("size"))
        target.height = std::min(charts::HeightForAllLabels(**chart, target.height), 8000);
    if (Status saved = charts::SaveChart(**chart, QSize(target.width, target.height), out);
        !saved.ok()) {
        ctx.err << "quillorbit: " << saved.message() << "\n";
        return kExitFailure;
    }
    // The absolute path of the written file is the only line printed on out.
    ctx.out << std::filesystem::absolute(out).string() << "\n";
    return kExitOk;
}

}  // namespace quill::cli
