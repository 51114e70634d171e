// Name resolution in the main window.
//
// Contract (see command_files.h): ResolveCommandsAvailable() turns the feature on;
// InstallResolveCommands installs the handlers with main.SetHandler(Command::..., ...). Commands of
// this file: ResolveIP, ViewDnsData, ExportDns, ImportDns, Whois.
#include <QWidget>

#include "app/commands/command_files.h"
#include "app/main_window.h"

namespace quill::app {

bool ResolveCommandsAvailable() {
    return false;
}

void InstallResolveCommands(TFmQOMain& /*main*/) {}

}  // namespace quill::app
