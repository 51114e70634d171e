// The World Map page.
//
// Contract (see command_files.h): InstallMapCommands installs the handlers with
// main.SetHandler(Command::..., ...). CreateWorldMapPage builds the page content. Commands of
// this file: MapPrint, MapSave, MapDraw, MapZoom, MapSelect, ViewCountries; main.SetLegendHooks
// and main.SetMapDrawn (on the page's drawn()).
#include <QWidget>

#include "app/commands/command_files.h"
#include "app/logview/log_view.h"
#include "app/main_window.h"
#include "app/worldmap/country_viewer.h"
#include "app/worldmap/map_page.h"

namespace quill::app {

QWidget* CreateWorldMapPage(TFmQOMain& main) {
    return new MapPage(main.services(), qobject_cast<LogView*>(main.pageWidget(Page::LogData)));
}

void InstallMapCommands(TFmQOMain& main) {
    TFmQOMain* window = &main;
    main.SetHandler(Command::ViewCountries, [window] { ShowCountryViewer(window->services()); });
    auto* page = qobject_cast<MapPage*>(main.pageWidget(Page::WorldMap));
    if (!page) return;
    main.SetHandler(Command::MapPrint, [page] { page->Print(); });
    main.SetHandler(Command::MapSave, [page] { page->Save(); });
    main.SetHandler(Command::MapDraw, [page] { page->Draw(); });
    main.SetHandler(Command::MapZoom, [page] { page->FullScreen(); });
    main.SetHandler(Command::MapSelect, [page] { page->Select(); });
    main.SetLegendHooks([page] { page->CloseLegends(); }, [page] { page->ShowLegend(); });
    QObject::connect(page, &MapPage::drawn, &main, [&main] { main.SetMapDrawn(true); });
    QObject::connect(&main.services(), &AppServices::activeSiteChanged, page,
                     [page] { page->Forget(); });
}

}  // namespace quill::app
