// Document names.
//
// Contract (see command_files.h): MaintCommandsAvailable() turns the feature on;
// InstallMaintCommands installs the handlers with main.SetHandler(Command::..., ...). Commands of
// this file: DocumentNames.
#include <QWidget>

#include "app/commands/command_files.h"
#include "app/main_window.h"

namespace quill::app {

bool MaintCommandsAvailable() {
    return false;
}

void InstallMaintCommands(TFmQOMain& /*main*/) {}

}  // namespace quill::app
