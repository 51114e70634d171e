// Reports in the main window.
//
// Contract (see command_files.h): ReportCommandsAvailable() turns the feature on;
// InstallReportCommands installs the handlers with main.SetHandler(Command::..., ...). Commands of
// this file: BuildReport, PreviewReport (main.SetCommandEnabled after a build;
// main.SetLastReportPath), DistributeReport, MaintainDistribution, PublishReports,
// PublishingOptions.
#include <QFileInfo>
#include <QUrl>
#include <QWidget>

#include "app/commands/command_files.h"
#include "app/main_window.h"
#include "app/reports/report_generator_dialog.h"
#include "store/workspace.h"

namespace quill::app {

bool ReportCommandsAvailable() {
    return true;
}

void InstallReportCommands(TFmQOMain& main) {
    main.SetHandler(Command::BuildReport, [&main] {
        if (!main.workspace().HasActiveSite()) {
            main.Warn(QStringLiteral("alert.wav"), QStringLiteral("There is no active web site"));
            return;
        }
        TFmReportGenerator dialog(main);
        dialog.exec();
    });
    // Opens the last report in the user's browser when it is there.
    main.SetHandler(Command::PreviewReport, [&main] {
        const QString path = main.LastReportPath();
        if (!path.isEmpty() && QFileInfo::exists(path)) main.OpenUrl(QUrl::fromLocalFile(path));
    });
    main.SetCommandEnabled(Command::PreviewReport, false);
}

}  // namespace quill::app
