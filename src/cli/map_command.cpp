// quillorbit map-image: the shipped world map drawn into an image file, without a display.
// quillorbit map: a site's traffic map drawn the same way.
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "base/strings.h"
#include "cli/command.h"
#include "cli/site_access.h"
#include "map/map_painter.h"
#include "map/traffic_query.h"
#include "query/parameter_lists.h"
#include "store/workspace.h"

namespace quill::cli {

namespace {

// Serves two drawing commands that both draw the world map file wrldcmpl.dat from the workspace's
// MapDataDir and write an image with MapPainter::SaveToFile. map-image parses its own size, grid
// and view options, then sets the model's bounds in minutes of arc before fixing the aspect ratio.
// map goes through OpenDrawingTarget for the site, size and date range. It loads traffic figures
// through a query prompter and colours the model from them. map-image refuses to run without a
// QGuiApplication instance, and each command prints one line on success.
constexpr const char* kUsage =
    "Usage: quillorbit map-image --out FILE.(png|gif|bmp) [--size WxH] [--grid]\n"
    "                            [--view LON1,LAT1,LON2,LAT2]\n"
    "Draws the world map of the workspace (MapData/wrldcmpl.dat) into an image file.\n"
    "  --size WxH   image size in pixels (default 1200x600)\n"
    "  --grid       draw meridians and parallels with their labels\n"
    "  --view ...   the part of the world to draw, in decimal degrees (default: all);\n"
    "               it is widened to twice as wide as high around its centre\n";

// Fills v with exactly four comma-separated numbers, in the order lon1, lat1, lon2, lat2. It fails
// on a fifth part, an empty part, trailing text, degrees out of range, or a box of zero width or
// height. e.g. "-10,60,30,35" passes, while "-10,60,-10,35" fails because the longitudes match. v
// may be partly overwritten on failure, and the caller then stops.
bool ParseView(const std::string& text, double v[4]) {
    std::istringstream in(text);
    std::string part;
    int n = 0;
    while (std::getline(in, part, ',')) {
        // A fifth part is refused before strtod would write past v[3].
        if (n == 4) return false;
        char* end = nullptr;
        v[n] = std::strtod(part.c_str(), &end);
        // strtod leaves end at the terminating zero for an empty part, so emptiness is checked
        // separately.
        if (part.empty() || *end != '\0') return false;
        ++n;
    }
    return n == 4 && v[0] >= -180 && v[2] >= -180 && v[0] <= 180 && v[2] <= 180 && v[1] >= -90 &&
           v[3] >= -90 && v[1] <= 90 && v[3] <= 90 && v[0] != v[2] && v[1] != v[3];
}

}  // namespace

int MapImageCommand(Context& ctx, const std::vector<std::string>& argv) {
    Args args;
    int code = kExitOk;
    if (!ParseOrUsage(ctx, argv, {{"out"}, {"size"}, {"grid", false}, {"view"}}, kUsage, args,
                      code))
        return code;
    if (!args.Positional().empty() || !args.Has("out")) {
        ctx.err << kUsage;
        return kExitUsage;
    }
    int width = 1200, height = 600;
    if (args.Has("size") && !ParseImageSize(Trim(*args.Value("size")), width, height)) {
        ctx.err << "quillorbit: --size wants WxH, e.g. 1200x600\n";
        return kExitUsage;
    }
    // Whole world by default, in the order west longitude, north latitude, east longitude, south
    // latitude.
    double view[4] = {-180, 90, 180, -90};
    if (args.Has("view") && !ParseView(*args.Value("view"), view)) {
        ctx.err << "quillorbit: --view wants LON1,LAT1,LON2,LAT2 in degrees, e.g. -10,60,30,35\n";
        return kExitUsage;
    }
    // Checked before the workspace is opened, so a run without a QGuiApplication fails before any
    // file is read.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        ctx.err << "quillorbit: map-image needs the program's drawing support\n";
        return kExitFailure;
    }
    store::Workspace* ws = ctx.OpenWorkspace();
    if (!ws) return kExitFailure;

    map::WorldMapModel model;
    if (Status s = model.SetMapfile(ws->MapDataDir() / "wrldcmpl.dat"); !s.ok()) {
        ctx.err << "quillorbit: " << s.message() << "\n";
        return kExitFailure;
    }
    model.ActiveDraw = true;
    model.DetailOptions = args.Has("grid") ? uint32_t{map::doShowGrid} : 0u;
    // min and max accept the corners in either order; degrees become minutes by a truncating cast,
    // e.g. 30.5 gives 1830.
    model.SetStartWLongitude(int32_t(std::min(view[0], view[2]) * 60));
    model.SetStartELongitude(int32_t(std::max(view[0], view[2]) * 60));
    model.SetStartNLatitude(int32_t(std::max(view[1], view[3]) * 60));
    model.SetStartSLatitude(int32_t(std::min(view[1], view[3]) * 60));
    // Runs after the bounds are set, because it widens them to the shape the usage describes.
    model.FixAspectRatio();
    model.SetClientSize(width, height);
    map::MapPainter painter(model);
    // The water colour serves as the image background.
    Status s = painter.SaveToFile(*args.Value("out"), width, height, model.WaterColor);
    if (!s.ok()) {
        ctx.err << "quillorbit: " << s.message() << "\n";
        return kExitFailure;
    }
    ctx.out << "wrote " << *args.Value("out") << " (" << width << "x" << height << ")\n";
    return kExitOk;
}

namespace {

constexpr const char* kMapUsage =
    "Usage: quillorbit map --site NAME --type all|hits|bandwidth|sessions|file [--file PATH]\n"
    "                      [--from D --to D] --out FILE.(png|gif|bmp) [--size WxH]\n"
    "Draws the traffic map of a site into an image file, each country coloured by its hits\n"
    "(all), or the ten leading countries by hits, bandwidth or user sessions in ten rank\n"
    "colours, or (file, with --file) the countries that fetched that file in red. Without\n"
    "--from and --to the map covers every day of the site's hits; dates are YYYY-MM-DD\n"
    "(--range FROM..TO says the same).\n"
    "--size defaults to 1200x600. The title is printed on standard output.\n";

// Names match without regard to case on the trimmed text; an unknown name gives nullopt, which
// MapCommand reports as a usage error.
std::optional<map::MapType> ParseMapType(const std::string& text) {
    static const std::pair<const char*, map::MapType> kTypes[] = {
        {"all", map::MapType::kAllHits},
        {"hits", map::MapType::kTopHits},
        {"bandwidth", map::MapType::kTopBandwidth},
        {"sessions", map::MapType::kTopSessions},
        {"file", map::MapType::kSelectedFile}};
    for (const auto& [name, type] : kTypes)
        if (IEquals(text, name)) return type;
    return std::nullopt;
}

}  // namespace

int MapCommand(Context& ctx, const std::vector<std::string>& argv) {
    Args args;
    int code = kExitOk;
    if (!ParseOrUsage(
            ctx, argv,
            {{"site"}, {"type"}, {"file"}, {"from"}, {"to"}, {"range"}, {"out"}, {"size"}},
            kMapUsage, args, code))
        return code;
    if (!args.Has("site") || !args.Has("type") || !args.Has("out") || !args.Positional().empty()) {
        ctx.err << kMapUsage;
        return kExitUsage;
    }
    std::optional<map::MapType> type = ParseMapType(Trim(*args.Value("type")));
    if (!type) {
        ctx.err << "quillorbit: --type takes all, hits, bandwidth, sessions or file\n";
        return kExitUsage;
    }
    // --file is required for the file type and refused for every other type, e.g. "--type hits
    // --file x" fails.
    if ((*type == map::MapType::kSelectedFile) != args.Has("file")) {
        ctx.err << "quillorbit: --file goes with --type file, and only with it\n";
        return kExitUsage;
    }
    DrawingTarget target;
    // OpenDrawingTarget supplies the site, the image size (1200x600 unless --size) and the date
    // range, or returns the exit code to stop with.
    if (int rc = OpenDrawingTarget(ctx, args, "map", 1200, 600, target); rc != kExitOk) return rc;
    SiteAccess& site = target.site;
    const int width = target.width, height = target.height;
    query::MacroValues values;
    values.range = target.range;
    // The given path fills both fields of FileChoice.
    if (auto file = args.Value("file")) values.file = query::FileChoice{*file, *file};
    // The prompter is built from values, so LoadTrafficMap gets the date range and file from them.
    query::ValuePrompter prompter(values);
    TerminalProgress progress(ctx);
    progress.SetCaption("Generating Map Data...");
    Result<map::TrafficMapData> data = map::LoadTrafficMap(site.db, *type, prompter, {}, &progress);
    progress.Finish();
    if (!data) {
        ctx.err << "quillorbit: " << data.status().message() << "\n";
        return kExitFailure;
    }

    map::WorldMapModel model;
    if (Status s = model.SetMapfile(site.ws->MapDataDir() / "wrldcmpl.dat"); !s.ok()) {
        ctx.err << "quillorbit: " << s.message() << "\n";
        return kExitFailure;
    }
    map::ApplyTrafficMapLook(model);
    // The colouring reads the land colour after ApplyTrafficMapLook has styled the model.
    map::TrafficColouring colouring(*type, data->rows, model.LandBrush.color);
    map::AttachColouring(model, colouring);
    model.SetClientSize(width, height);
    map::MapPainter painter(model);
    if (Status s = painter.SaveToFile(*args.Value("out"), width, height, model.WaterColor);
        !s.ok()) {
        ctx.err << "quillorbit: " << s.message() << "\n";
        return kExitFailure;
    }
    // As the usage states, the map's title goes to standard output once the image is written.
    ctx.out << data->Title() << "\n";
    return kExitOk;
}

}  // namespace quill::cli
