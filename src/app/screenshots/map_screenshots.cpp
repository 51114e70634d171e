/*
 * Writes pictures of a standalone TWorldMap in three views, of the World Map page for each map
 * type, and of the country viewer after a choice in its list and a click on its map. Page pictures
 * are grabbed from the screen around the window rather than from the widget, so legend windows
 * over the map are included. A map file that fails to load ends WriteMapScreenshots before any
 * picture.
 */
#include "app/screenshots/screenshots.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTableWidget>

#include "app/main_window.h"
#include "app/worldmap/country_viewer.h"
#include "app/worldmap/map_page.h"
#include "app/worldmap/world_map.h"
#include "query/parameter_lists.h"
#include "reports/report_generator.h"
#include "store/workspace.h"

namespace quill::app {

namespace {

void Settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// The screen around a window, so that the legend windows over the map are in the picture.
void SaveScreen(QWidget& window, const QDir& dir, const QString& name) {
    Settle();
    // Ten pixels are added on each side: a frame at (100,50) sized 800x600 grabs (90,40) sized
    // 820x620.
    const QRect frame = window.frameGeometry().adjusted(-10, -10, 10, 10);
    window.screen()
        ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .save(dir.filePath(name + QStringLiteral(".png")));
}

// The World Map page with each map type drawn over the demo site's hits, and its legend.
void WriteMapTypeScreenshots(TFmQOMain& main, const QDir& dir) {
    auto* page = qobject_cast<MapPage*>(main.pageWidget(Page::WorldMap));
    if (!page) return;
    std::optional<query::MacroValues> whole = WholePeriodValues(main.workspace());
    if (!whole) return;
    query::MacroValues values = *whole;
    // A file choice is set so any prompt for a file is answered without a dialog.
    values.file = query::FileChoice{"/index.html", "Home page"};
    page->SetMacroPrompter([values] { return std::make_unique<query::ValuePrompter>(values); });
    main.ShowPage(Page::WorldMap);
    // Activated so the main window is in front when the screen is grabbed.
    main.activateWindow();
    for (int type = 0; type < map::kMapTypeCount; ++type) {
        page->SetType(static_cast<map::MapType>(type));
        page->Draw();
        page->worldMap()->repaint();
        SaveScreen(main, dir, QStringLiteral("map-type-%1").arg(type));
    }
    // The legend windows left by Draw are closed before the page changes.
    page->CloseLegends();
    main.ShowPage(Page::LogData);
}

// The country list viewer with a country chosen in the list and another clicked on the map.
void WriteCountryViewerScreenshots(TFmQOMain& main, const QDir& dir) {
    ShowCountryViewer(main.services());
    // The viewer is looked up among the main window's children; without it nothing is pictured.
    auto* viewer = main.findChild<TFmCountries*>();
    if (!viewer) return;
    Settle();
    viewer->worldMap()->repaint();
    const int row = viewer->RowOfCountry(QStringLiteral("Brazil"));
    // A negative row means the country is not listed, and the list step is skipped.
    if (row >= 0) {
        viewer->countryList()->setCurrentCell(row, 2);
        viewer->countryList()->scrollToItem(viewer->countryList()->item(row, 2));
        viewer->CountryListClicked();
    }
    viewer->worldMap()->repaint();
    Settle();
    viewer->grab().save(dir.filePath(QStringLiteral("dialog-countries-list.png")));
    const auto& polys = viewer->worldMap()->model().GetPolyList();
    // The first polygon named Australia is clicked; with no match the second picture shows the
    // viewer unchanged.
    for (size_t i = 0; i < polys.size(); ++i)
        if (polys[i].Name == "Australia") {
            viewer->MapPolygonClicked(static_cast<int>(i));
            break;
        }
    viewer->worldMap()->repaint();
    Settle();
    viewer->grab().save(dir.filePath(QStringLiteral("dialog-countries-map-click.png")));
    viewer->hide();
}

}  // namespace

void WriteMapScreenshots(TFmQOMain& main, const QDir& dir) {
    {
        TWorldMap map;
        // Returning here also skips the page and viewer pictures below.
        if (!map.model().SetMapfile(main.workspace().MapDataDir() / "wrldcmpl.dat").ok()) return;
        map.resize(900, 450);
        map.setWindowTitle(QStringLiteral("World Map"));
        map.SetActiveDraw(true);
        map.show();
        auto save = [&](const char* name) {
            map.repaint();
            Settle();
            map.grab().save(dir.filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
        };
        save("map-world");
        map.ZoomInByFactor(50 * 60, 10 * 60, 4);  // Europe
        save("map-zoomed");
        // Back to the full view before states and grid are turned on for the last picture.
        map.FullScreen();
        map.SetDetailOptions(map::doShowStates | map::doShowGrid);
        save("map-grid");
        map.hide();
    }
    WriteMapTypeScreenshots(main, dir);
    WriteCountryViewerScreenshots(main, dir);
}

}  // namespace quill::app
