// The Charts page.
//
// Contract (see command_files.h): ChartCommandsAvailable() turns the feature on;
// InstallChartCommands installs the handlers with main.SetHandler(Command::..., ...).
// CreateChartsPage builds the page content (nullptr keeps the placeholder). Commands of this file:
// ChartPrint, ChartRefresh, ChartSelect, ChartSave.
#include <QWidget>

#include "app/commands/command_files.h"
#include "app/main_window.h"

namespace quill::app {

bool ChartCommandsAvailable() {
    return false;
}

void InstallChartCommands(TFmQOMain& /*main*/) {}

QWidget* CreateChartsPage(TFmQOMain& /*main*/) {
    return nullptr;
}

}  // namespace quill::app
