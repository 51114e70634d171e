// quillorbit map-image: the shipped world map drawn into an image file, without a display.
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "cli/command.h"
#include "map/map_painter.h"
#include "store/workspace.h"

namespace quill::cli {

namespace {

constexpr const char* kUsage =
    "Usage: quillorbit map-image --out FILE.(png|gif|bmp) [--size WxH] [--grid]\n"
    "                            [--view LON1,LAT1,LON2,LAT2]\n"
    "Draws the world map of the workspace (MapData/wrldcmpl.dat) into an image file.\n"
    "  --size WxH   image size in pixels (default 1200x600)\n"
    "  --grid       draw meridians and parallels with their labels\n"
    "  --view ...   the part of the world to draw, in decimal degrees (default: all);\n"
    "               it is widened to twice as wide as high around its centre\n";

bool ParseSize(const std::string& text, int& w, int& h) {
    char x = 0, rest = 0;
    return std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &rest) == 3 &&
           (x == 'x' || x == 'X') && w > 0 && h > 0 && w <= 20000 && h <= 20000;
}

bool ParseView(const std::string& text, double v[4]) {
    std::istringstream in(text);
    std::string part;
    int n = 0;
    while (std::getline(in, part, ',')) {
        if (n == 4) return false;
        char* end = nullptr;
        v[n] = std::strtod(part.c_str(), &end);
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
    if (args.Has("size") && !ParseSize(*args.Value("size"), width, height)) {
        ctx.err << "quillorbit: --size wants WxH, e.g. 1200x600\n";
        return kExitUsage;
    }
    double view[4] = {-180, 90, 180, -90};
    if (args.Has("view") && !ParseView(*args.Value("view"), view)) {
        ctx.err << "quillorbit: --view wants LON1,LAT1,LON2,LAT2 in degrees, e.g. -10,60,30,35\n";
        return kExitUsage;
    }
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
    model.DetailOptions = args.Has("grid") ? map::doShowGrid : 0;
    model.SetStartWLongitude(int32_t(std::min(view[0], view[2]) * 60));
    model.SetStartELongitude(int32_t(std::max(view[0], view[2]) * 60));
    model.SetStartNLatitude(int32_t(std::max(view[1], view[3]) * 60));
    model.SetStartSLatitude(int32_t(std::min(view[1], view[3]) * 60));
    model.FixAspectRatio();
    model.SetClientSize(width, height);
    map::MapPainter painter(model);
    Status s = painter.SaveToFile(*args.Value("out"), width, height, model.WaterColor);
    if (!s.ok()) {
        ctx.err << "quillorbit: " << s.message() << "\n";
        return kExitFailure;
    }
    ctx.out << "wrote " << *args.Value("out") << " (" << width << "x" << height << ")\n";
    return kExitOk;
}

}  // namespace quill::cli
