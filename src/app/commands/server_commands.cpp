// The Web Server page: FTP connection, remote browsing, download.
//
// Contract (see command_files.h): ServerCommandsAvailable() turns the feature on;
// InstallServerCommands installs the handlers with main.SetHandler(Command::..., ...).
// CreateWebServerPage builds the page content (nullptr keeps the placeholder). Commands of this
// file: ConnectToServer, DownloadAndImport, DownloadOnly; status panels through
// main.SetServerStatus.
#include <QWidget>

#include "app/commands/command_files.h"
#include "app/main_window.h"

namespace quill::app {

bool ServerCommandsAvailable() {
    return false;
}

void InstallServerCommands(TFmQOMain& /*main*/) {}

QWidget* CreateWebServerPage(TFmQOMain& /*main*/) {
    return nullptr;
}

}  // namespace quill::app
