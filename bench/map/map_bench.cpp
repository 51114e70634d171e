// Times the world map on the shipped map file.
//
//   map_bench MAPFILE   prints the median and slowest of: a full redraw of the whole world at
//                       1200 x 600, a redraw zoomed on Europe, and one polygon hit test
#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "map/map_painter.h"

using namespace quill;

namespace {

using Clock = std::chrono::steady_clock;

// Calls f once per run with the run index, sorts the times and takes element size / 2 as the
// median; with 30 runs that is the 16th fastest.
template <typename F>
void Time(const char* what, int runs, F&& f) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        auto t = Clock::now();
        f(i);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s median %8.3f ms   slowest %8.3f ms   (%d runs)\n", what, ms[ms.size() / 2],
                ms.back(), runs);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: map_bench MAPFILE\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    map::WorldMapModel model;
    if (Status s = model.SetMapfile(argv[1]); !s.ok()) {
        std::fprintf(stderr, "map_bench: %s\n", s.message().c_str());
        return 1;
    }
    model.ActiveDraw = true;
    model.DetailOptions = 0;
    map::MapPainter painter(model);
    auto load = Clock::now();
    if (Status s = model.EnsureLoaded(); !s.ok()) {
        std::fprintf(stderr, "map_bench: %s\n", s.message().c_str());
        return 1;
    }
    std::printf("%-44s %8.3f ms   (%zu polygons)\n", "load the map file",
                std::chrono::duration<double, std::milli>(Clock::now() - load).count(),
                model.Data().polys().size());

    // NeedsRebuild is set before every call so that each run pays for a full Rebuild.
    Time("full redraw, whole world, 1200x600", 30, [&](int) {
        model.NeedsRebuild = true;
        (void)painter.Rebuild(QSize(1200, 600));
    });
    model.DetailOptions = map::doShowStates | map::doShowGrid;
    Time("full redraw with states and grid, 1200x600", 30, [&](int) {
        model.NeedsRebuild = true;
        (void)painter.Rebuild(QSize(1200, 600));
    });
    model.DetailOptions = 0;
    model.SetClientSize(1200, 600);
    // The zoom is applied after the client size is set to the same 1200 x 600 the redraws use.
    model.ZoomInByFactor(50 * 60, 10 * 60, 6);  // Europe
    Time("full redraw, zoomed on Europe, 1200x600", 30, [&](int) {
        model.NeedsRebuild = true;
        (void)painter.Rebuild(QSize(1200, 600));
    });
    // The view is reset to the whole world and its spans recomputed, so the hit-test spots are
    // client positions on the full map.
    model.FullScreen();
    model.RecomputeSpans();
    // Positions inside large and small countries and out at sea.
    const int spots[][2] = {{600, 200},  {900, 150}, {300, 180}, {620, 230},
                            {1000, 400}, {100, 300}, {660, 120}, {850, 260}};
    int found = 0;
    // 400 runs cycle through the eight spots, 50 times each; a result of 0 or more counts as a
    // country found.
    Time("polygon hit test", 400, [&](int i) {
        const int* s = spots[i % 8];
        if (model.HitTestPolygon(s[0], s[1]) >= 0) ++found;
    });
    std::printf("(%d of 400 hit tests found a country)\n", found);
    return 0;
}
