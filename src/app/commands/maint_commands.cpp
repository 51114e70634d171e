// Document names.
//
// Contract (see command_files.h): InstallMaintCommands installs the handlers with
// main.SetHandler(Command::..., ...). Commands of this file: DocumentNames.
#include <QWidget>

#include "app/commands/command_files.h"
#include "app/main_window.h"
#include "app/maint/doc_names_dialog.h"
#include "store/workspace.h"

namespace quill::app {

void InstallMaintCommands(TFmQOMain& main) {
    main.SetHandler(Command::DocumentNames, [&main] {
        if (!main.workspace().HasActiveSite()) {
            main.services().Warn(QStringLiteral("alert.wav"),
                                 QStringLiteral("There is no active web site"));
            return;
        }
        TFmDocNames dialog(main.services());
        dialog.exec();
    });
}

}  // namespace quill::app
