// The World Map page and the country list viewer.
//
// Contract (see command_files.h): MapCommandsAvailable() turns the feature on; InstallMapCommands
// installs the handlers with main.SetHandler(Command::..., ...). CreateWorldMapPage builds the page
// content (nullptr keeps the placeholder). Commands of this file: MapPrint, MapSave, MapDraw,
// MapZoom, MapSelect, ViewCountries; main.SetLegendHooks and main.SetMapDrawn.
#include <QWidget>

#include "app/commands/command_files.h"
#include "app/main_window.h"

namespace quill::app {

bool MapCommandsAvailable() {
    return false;
}

void InstallMapCommands(TFmQOMain& /*main*/) {}

QWidget* CreateWorldMapPage(TFmQOMain& /*main*/) {
    return nullptr;
}

}  // namespace quill::app
