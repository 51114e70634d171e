/*
 * Photographs the Web Server page connected to the site named "ftp-demo". It makes that site
 * active, connects, and picks the "logs" folder and the first file before grabbing the window.
 * Afterwards it reselects the site that was active before, when there was one, and goes back to
 * the Log Data page.
 */
#include "app/screenshots/screenshots.h"

#include <QApplication>
#include <QDir>
#include <QTreeWidget>

#include "app/main_window.h"
#include "app/server/server_page.h"
#include "store/workspace.h"

namespace quill::app {

void WriteServerScreenshots(TFmQOMain& main, const QDir& dir) {
    auto* page = qobject_cast<ServerPage*>(main.pageWidget(Page::WebServer));
    auto site = main.workspace().FindSite("ftp-demo");
    // Nothing happens without the page, when the site lookup fails, or when no such site exists.
    if (!page || !site.ok() || !site.value()) return;
    const QString previous = QString::fromStdString(main.workspace().active().name);
    main.SelectActiveSite(QStringLiteral("ftp-demo"));
    main.ShowPage(Page::WebServer);
    main.RunCommand(Command::ConnectToServer);
    // Making "logs" the current tree item fires the page's currentItemChanged handler, which lists
    // that folder.
    auto logs = page->tree()->findItems(QStringLiteral("logs"), Qt::MatchExactly);
    if (!logs.isEmpty()) page->tree()->setCurrentItem(logs.front());
    if (page->fileList()->topLevelItemCount() > 0)
        page->fileList()->topLevelItem(0)->setSelected(true);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    main.grab().save(dir.filePath(QStringLiteral("page-web-server-connected.png")));
    // An empty name means no site was active before, so none is reselected.
    if (!previous.isEmpty()) main.SelectActiveSite(previous);
    main.ShowPage(Page::LogData);
}

}  // namespace quill::app
