/*
 * Writes three PNG pictures of a standalone map control into the given folder: the whole world, a
 * zoomed view, and the full view with states and grid. Nothing is written if the map file does not
 * load.
 */
#include "app/worldmap/screenshots.h"

#include <QApplication>
#include <QDir>

#include "app/main_window.h"
#include "app/worldmap/world_map.h"
#include "store/workspace.h"

namespace quill::app {

void WriteMapScreenshots(TFmQOMain& main, const QDir& dir) {
    TWorldMap map;
    if (!map.model().SetMapfile(main.workspace().MapDataDir() / "wrldcmpl.dat").ok()) return;
    map.resize(900, 450);
    map.setWindowTitle(QStringLiteral("World Map"));
    map.SetActiveDraw(true);
    map.show();
    auto save = [&](const char* name) {
        map.repaint();
        // A few event passes let the pending paint finish before grab.
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        map.grab().save(dir.filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
    };
    save("map-world");
    map.ZoomInByFactor(50 * 60, 10 * 60, 4);  // Europe
    save("map-zoomed");
    map.FullScreen();
    map.SetDetailOptions(map::doShowStates | map::doShowGrid);
    save("map-grid");
    map.hide();
}

}  // namespace quill::app
