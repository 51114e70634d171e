// Log import, the Log Data page and purge in the main window.
//
// Contract (see command_files.h): ImportCommandsAvailable() turns the feature on;
// InstallImportCommands installs the handlers with main.SetHandler(Command::..., ...).
// CreateLogDataPage builds the page content (nullptr keeps the placeholder). Commands of this file:
// ImportOnly, Purge (and the Log Data page: grid, order, dates, layouts, Save Grid).
#include <QWidget>

#include "app/commands/command_files.h"
#include "app/main_window.h"

namespace quill::app {

bool ImportCommandsAvailable() {
    return false;
}

void InstallImportCommands(TFmQOMain& /*main*/) {}

QWidget* CreateLogDataPage(TFmQOMain& /*main*/) {
    return nullptr;
}

}  // namespace quill::app
