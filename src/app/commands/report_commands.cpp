// Reports in the main window.
//
// Contract (see command_files.h): InstallReportCommands installs the handlers with
// main.SetHandler(Command::..., ...). Commands of this file: BuildReport, PreviewReport
// (main.SetCommandEnabled after a build; main.SetLastReportPath), DistributeReport,
// MaintainDistribution, PublishReports, PublishingOptions.
#include <QFileInfo>
#include <QUrl>
#include <QWidget>

#include "app/commands/command_files.h"
#include "app/main_window.h"
#include "app/reports/distribute_dialog.h"
#include "app/reports/distribution_dialog.h"
#include "app/reports/publish_dialogs.h"
#include "app/reports/report_generator_dialog.h"
#include "store/workspace.h"

namespace quill::app {

void InstallReportCommands(TFmQOMain& main) {
    main.SetHandler(Command::BuildReport, [&main] {
        if (!main.workspace().HasActiveSite()) {
            main.services().Warn(QStringLiteral("alert.wav"),
                                 QStringLiteral("There is no active web site"));
            return;
        }
        TFmReportGenerator dialog(main.services());
        // Distribution follows a report built for the active site.
        QObject::connect(&dialog, &TFmReportGenerator::buildFinished, &main, [&main] {
            const QString path = main.services().LastReportPath();
            main.services().SetCommandEnabled(Command::DistributeReport,
                                              !path.isEmpty() && QFileInfo::exists(path));
        });
        dialog.exec();
    });
    // Opens the last report in the user's browser when it is there.
    main.SetHandler(Command::PreviewReport, [&main] {
        const QString path = main.services().LastReportPath();
        if (!path.isEmpty() && QFileInfo::exists(path))
            main.services().OpenUrl(QUrl::fromLocalFile(path));
    });
    main.services().SetCommandEnabled(Command::PreviewReport, false);

    auto needsSite = [&main](auto open) {
        return [&main, open] {
            if (!main.workspace().HasActiveSite()) {
                main.services().Warn(QStringLiteral("alert.wav"),
                                     QStringLiteral("There is no active web site"));
                return;
            }
            open();
        };
    };
    main.SetHandler(Command::DistributeReport, needsSite([&main] {
                        TFmDistribute dialog(main.services());
                        dialog.exec();
                    }));
    main.services().SetCommandEnabled(Command::DistributeReport, false);
    main.SetHandler(Command::MaintainDistribution, needsSite([&main] {
                        TFmDistribution dialog(main.services());
                        dialog.exec();
                    }));
    auto publish = needsSite([&main] {
        TFmPublish dialog(main.services());
        dialog.exec();
    });
    auto options = needsSite([&main] {
        TFmPublishOptions dialog(main.services());
        dialog.exec();
    });
    // The menu items run what their tool buttons run.
    main.SetHandler(Command::PublishReports, publish);
    main.SetHandler(Command::PublishReportToWeb, publish);
    main.SetHandler(Command::PublishingOptions, options);
    main.SetHandler(Command::PublishingOptionsMenu, options);
}

}  // namespace quill::app
