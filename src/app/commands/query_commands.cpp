// The Queries page and its commands.
//
// Contract (see command_files.h): QueryCommandsAvailable() turns the feature on;
// InstallQueryCommands installs the handlers with main.SetHandler(Command::..., ...).
// CreateQueriesPage builds the page content (nullptr keeps the placeholder). Commands of this file:
// QueryOpen, QuerySave, QueryRun, QueryEdit, QueryNew, QueryDelete, QueryPrint, QueryExport; the
// query status line through main.SetQueryStatus.
#include <QWidget>

#include "app/commands/command_files.h"
#include "app/main_window.h"

namespace quill::app {

bool QueryCommandsAvailable() {
    return false;
}

void InstallQueryCommands(TFmQOMain& /*main*/) {}

QWidget* CreateQueriesPage(TFmQOMain& /*main*/) {
    return nullptr;
}

}  // namespace quill::app
