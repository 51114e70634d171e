// The Web Server page: FTP connection, remote browsing, download.
//
// Contract (see command_files.h): InstallServerCommands installs the handlers with
// main.SetHandler(Command::..., ...). CreateWebServerPage builds the page content. Commands of this
// file: ConnectToServer, DownloadAndImport, DownloadOnly; status panels through
// main.SetServerStatus.
#include <QWidget>

#include "app/commands/command_files.h"
#include "app/logview/log_view.h"
#include "app/main_window.h"
#include "app/server/server_page.h"

namespace quill::app {

namespace {

ServerPage* PageOf(TFmQOMain& main) {
    return qobject_cast<ServerPage*>(main.pageWidget(Page::WebServer));
}

}  // namespace

void InstallServerCommands(TFmQOMain& main) {
    ServerPage* page = PageOf(main);
    if (!page) return;
    main.SetHandler(Command::ConnectToServer, [page] { page->ConnectToServer(); });
    main.SetHandler(Command::DownloadOnly, [page] { page->Download(false); });
    main.SetHandler(Command::DownloadAndImport, [page] { page->Download(true); });
    // Both start disabled; a selected file enables them.
    main.services().SetCommandEnabled(Command::DownloadOnly, false);
    main.services().SetCommandEnabled(Command::DownloadAndImport, false);
    QObject::connect(&main.services(), &AppServices::activeSiteChanged, page,
                     [page] { page->Clear(); });
}

QWidget* CreateWebServerPage(TFmQOMain& main) {
    return new ServerPage(main.services(), qobject_cast<LogView*>(main.pageWidget(Page::LogData)));
}

}  // namespace quill::app
