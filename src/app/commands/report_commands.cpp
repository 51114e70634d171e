// Reports in the main window.
//
// Contract (see command_files.h): ReportCommandsAvailable() turns the feature on;
// InstallReportCommands installs the handlers with main.SetHandler(Command::..., ...). Commands of
// this file: BuildReport, PreviewReport (main.SetCommandEnabled after a build;
// main.SetLastReportPath), DistributeReport, MaintainDistribution, PublishReports,
// PublishingOptions.
#include <QWidget>

#include "app/commands/command_files.h"
#include "app/main_window.h"

namespace quill::app {

bool ReportCommandsAvailable() {
    return false;
}

void InstallReportCommands(TFmQOMain& /*main*/) {}

}  // namespace quill::app
