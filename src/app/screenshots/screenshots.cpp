/*
 * Writes PNG review pictures of the main window's pages, its dialogs, message boxes, menus and the
 * progress window into one folder, driving the real widgets the way a user would. Each picture is
 * taken after Settle has let pending events run: Save grabs a single widget, while SaveScreen
 * grabs the screen around the main window so popups over it are included. WriteScreenshots runs
 * everything in a fixed order and returns to the Log Data page between features, because each
 * feature function switches pages and expects to start from there. The feature helpers put back
 * what they change (the shown page, checkboxes, the progress caption, open results) so later
 * pictures are not affected.
 */
#include "app/screenshots/screenshots.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryFile>
#include <QTextStream>
#include <QTimer>
#include <memory>

#include "app/about_dialog.h"
#include "app/date_format.h"
#include "app/logview/log_view.h"
#include "app/main_window.h"
#include "app/options_dialog.h"
#include "app/progress_window.h"
#include "app/query/parameter_dialogs.h"
#include "app/query/query_page.h"
#include "app/rawlog/raw_log_model.h"
#include "app/rawlog/raw_log_page.h"
#include "app/rawlog/raw_log_view.h"
#include "app/reports/report_generator_dialog.h"
#include "app/select_site_dialog.h"
#include "app/web_sites_dialog.h"
#include "store/hit_dates.h"
#include "store/workspace.h"

namespace quill::app {
namespace {

// Several rounds, so that events posted while earlier ones were handled (layouts, repaints,
// popups) are also handled before the grab.
void Settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// grab() renders only this widget and its children, so a popup drawn over it is not in the file;
// SaveScreen is for those.
void Save(QWidget& w, const QDir& dir, const QString& name) {
    w.show();
    w.raise();
    Settle();
    w.grab().save(dir.filePath(name + QStringLiteral(".png")));
}

// A message box as the window shows it, without waiting for an answer.
void SaveMessage(QWidget* parent, const QDir& dir, const QString& name, const QString& caption,
                 const QString& text, bool question) {
    // A question gets Yes and No buttons and a question icon; anything else gets a warning icon
    // and a single Ok. The box is only shown, never exec'd, so nothing waits for an answer.
    QMessageBox box(question ? QMessageBox::Question : QMessageBox::Warning, caption, text,
                    question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent);
    Save(box, dir, name);
    box.hide();
}

// The screen around the main window, with what pops up over it (menus, the progress window).
void SaveScreen(TFmQOMain& main, const QDir& dir, const QString& name) {
    Settle();
    QScreen* screen = main.screen();
    // A margin of 20 pixels on each side. For example, a frame of 800x600 at (100,100) gives a
    // grab of 840x640 at (80,80). The margin lets menus and shadows that reach past the frame
    // show.
    const QRect frame = main.frameGeometry().adjusted(-20, -20, 20, 20);
    // Window 0 grabs the screen contents in that rectangle, so whatever is on top there, including
    // popups, ends up in the picture.
    screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .save(dir.filePath(name + QStringLiteral(".png")));
}

void WriteMenuBarScreenshot(TFmQOMain& main, const QDir& dir) {
    main.activateWindow();
    Settle();
    // The menu is opened by making its menu-bar action active. Matching the caption with its
    // ampersand picks the Utilities menu.
    for (QAction* a : main.menuBar()->actions()) {
        if (a->text() != QStringLiteral("&Utilities")) continue;
        main.menuBar()->setActiveAction(a);
        SaveScreen(main, dir, QStringLiteral("menu-bar-utilities"));
        // Close the opened menu so it does not show in later pictures.
        if (a->menu()) a->menu()->hide();
    }
}

// The Queries page while a statement runs (the progress window over it), and with a result.
void WriteQueryScreenshots(TFmQOMain& main, const QDir& dir) {
    auto* page = qobject_cast<QueryPage*>(main.pageWidget(Page::Queries));
    if (!page || !main.workspace().HasActiveSite()) return;
    main.ShowPage(Page::Queries);
    // The editor callback reads the shared list each time NewQuery asks for a statement, so
    // replacing *statement before each NewQuery decides which SQL runs.
    auto statement = std::make_shared<QStringList>();
    page->SetEditor([statement](const QStringList&) { return std::optional(*statement); });
    *statement = {"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c)",
                  "SELECT count(*) FROM c"};
    // Armed before the first NewQuery. The recursive count has no LIMIT and never ends, so the
    // picture shows it still running, and the Cancel click is what stops it.
    QTimer::singleShot(700, &main, [&main, &dir] {
        SaveScreen(main, dir, QStringLiteral("page-queries-running"));
        main.services().progressWindow().cancelButton()->click();
    });
    page->NewQuery();
    // A long result: the first rows are shown while the rest is read and counted.
    *statement = {"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT 100000)",
                  "SELECT l.USER_NAME, l.COUNTRY_NAME, l.LOG_DATE, l.LOG_TIME, l.FILE_NAME",
                  "FROM c, LOG l"};
    page->NewQuery();
    // A local event loop lets the 100000-row cross join run for half a second, so the picture
    // catches the first rows while the count is still going.
    QEventLoop wait;
    QTimer::singleShot(500, &wait, &QEventLoop::quit);
    wait.exec();
    SaveScreen(main, dir, QStringLiteral("page-queries-counting"));
    page->CloseResult();
    *statement = {"SELECT USER_NAME, COUNTRY_NAME, LOG_DATE, LOG_TIME, FILE_NAME, RESULT_CODE,",
                  "       BYTES_TRANSFERRED FROM LOG ORDER BY LOG_DATE, LOG_TIME"};
    page->NewQuery();
    // This time the count finishes before the picture, so the row total is final.
    page->WaitForCount();
    SaveScreen(main, dir, QStringLiteral("page-queries-result"));
    page->CloseResult();
    main.ShowPage(Page::LogData);
}

// The log view's date range: Show All Data unchecked, the first picker's calendar open.
void WriteLogViewRangeScreenshot(TFmQOMain& main, const QDir& dir) {
    auto* view = qobject_cast<LogView*>(main.pageWidget(Page::LogData));
    if (!view) return;
    main.ShowPage(Page::LogData);
    // The pickers are visible only when Show All Data is off. The click at the end turns it back
    // on.
    if (view->showAllData()->isChecked()) view->showAllData()->click();
    Settle();
    QDateEdit* picker = view->begDate();
    // A press on the drop-down arrow opens the calendar, as a user's click does.
    const QPoint arrow(picker->width() - 8, picker->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, arrow, picker->mapToGlobal(arrow), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(picker, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, arrow, picker->mapToGlobal(arrow),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(picker, &release);
    SaveScreen(main, dir, QStringLiteral("page-log-data-date-range"));
    // Closes the open calendar, which is the active popup, so it does not block later steps.
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    view->showAllData()->click();
    Settle();
}

void WriteDatePickerScreenshots(TFmQOMain& main, const QDir& dir) {
    if (!main.workspace().HasActiveSite()) return;
    WriteLogViewRangeScreenshot(main, dir);
    {
        TFmGetDateRange range([](QWidget*, const QString&) {});
        // An error reading the hit dates becomes nullopt, the same as a site without hits, so the
        // dialog is still shown, just without a site range.
        range.SetSiteRange(store::HitDateRange(main.workspace().db()).value_or(std::nullopt));
        // Each dialog lives in its own block, so it is destroyed before the next one is built.
        Save(range, dir, QStringLiteral("dialog-date-range"));
    }
    {
        TFmGetDate date;
        date.SetSiteRange(store::HitDateRange(main.workspace().db()).value_or(std::nullopt));
        Save(date, dir, QStringLiteral("dialog-date"));
    }
    {
        TFmReportGenerator report(main.services());
        report.ExtractDates();
        Save(report, dir, QStringLiteral("dialog-report-dates"));
    }
}

// The Raw Log page on a large file: at once (the first lines while the file is indexed), and
// when the line count is known.
void WriteRawLogScreenshots(TFmQOMain& main, const QDir& dir, const QString& large) {
    if (large.isEmpty()) return;
    main.ShowPage(Page::RawLog);
    main.LoadRawLog(large);
    // The first lines, as soon as the worker has found them.
    RawLogModel* model = main.rawLogPage()->model();
    QElapsedTimer waited;
    waited.start();
    // Polls in 10 ms slices until the indexer has found some lines, has stopped, or 5 seconds have
    // passed. The picture is taken in any of those cases.
    while (model->LineCount() == 0 && model->Indexing() && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    Settle();
    main.grab().save(dir.filePath(QStringLiteral("page-raw-log-large-opening.png")));
    // Blocks until the whole file is indexed, so LineCount is the final total.
    model->WaitForIndex();
    auto* view = main.rawLogPage()->view();
    view->ScrollToLine(model->LineCount() / 2);
    Settle();
    main.grab().save(dir.filePath(QStringLiteral("page-raw-log-large.png")));
    main.CloseRawLog();
    main.ShowPage(Page::LogData);
}

}  // namespace

std::optional<query::MacroValues> WholePeriodValues(store::Workspace& ws) {
    if (!ws.HasActiveSite()) return std::nullopt;
    // The result holds an optional pair of first and last hit dates. A failed read and a site
    // without hits both give nullopt.
    auto range = store::HitDateRange(ws.db());
    if (!range.ok() || !*range) return std::nullopt;
    query::MacroValues values;
    values.range = query::DateRange{(*range)->first, (*range)->second};
    return values;
}

void WriteScreenshots(TFmQOMain& main, const QString& dirName, const QString& largeLog) {
    QDir dir(dirName);
    // Creates the folder, including missing parents; an existing folder is kept as it is.
    dir.mkpath(QStringLiteral("."));
    Settle();

    {
        TFmSplash splash;
        Save(splash, dir, QStringLiteral("splash"));
    }

    // A few lines in the raw log view so the page shows what it is for.
    QTemporaryFile sample;
    if (sample.open()) {
        QTextStream out(&sample);
        out << "192.0.2.10 - - [01/Mar/2026:10:15:32 +0000] \"GET /index.html HTTP/1.1\" 200 5120 "
               "\"-\" \"Mozilla/5.0 (X11; Linux x86_64)\"\n"
               "198.51.100.7 - - [01/Mar/2026:10:15:40 +0000] \"GET /images/logo.gif HTTP/1.1\" "
               "200 "
               "1834 \"http://www.example.org/index.html\" \"Mozilla/5.0 (Windows NT 10.0)\"\n"
               "203.0.113.99 - - [01/Mar/2026:10:16:02 +0000] \"GET /missing.html HTTP/1.1\" 404 "
               "312 \"-\" \"curl/7.88\"\n";
        out.flush();
        main.LoadRawLog(sample.fileName());
    }

    // Indexed by the Page value, so the order of these names must follow the order of the Page
    // enum.
    static const char* kPages[kPageCount] = {"page-log-data",  "page-web-server", "page-queries",
                                             "page-world-map", "page-charts",     "page-raw-log"};
    for (int i = 0; i < kPageCount; ++i) {
        main.ShowPage(static_cast<Page>(i));
        Settle();
        main.grab().save(dir.filePath(QString::fromLatin1(kPages[i]) + QStringLiteral(".png")));
    }
    main.ShowPage(Page::LogData);

    {
        TFmAbout about(main.services());
        Save(about, dir, QStringLiteral("dialog-about"));
    }
    {
        TFmOptions options(main.services());
        Save(options, dir, QStringLiteral("dialog-preferences"));
        // A value the settings refuse, said beside its field; nothing is saved.
        if (auto* servers = options.findChild<QLineEdit*>(QStringLiteral("ebDnsServers"))) {
            // Apply's result is ignored because only the refused state, shown beside the field, is
            // wanted for the picture.
            servers->setText(QStringLiteral("dns.bad!name 127.0.0.1:99999"));
            (void)options.Apply();
            Save(options, dir, QStringLiteral("dialog-preferences-refused"));
        }
    }
    {
        TFmWebSites sites(main.services());
        const auto list = main.workspace().ListSites();
        // When listing fails or finds no sites, the dialog is photographed with no site chosen.
        if (list.ok() && !list.value().empty())
            sites.ChooseSite(QString::fromStdString(list.value().front().name));
        Save(sites, dir, QStringLiteral("dialog-web-sites"));
        sites.NewSite();
        Save(sites, dir, QStringLiteral("dialog-web-sites-new"));
        sites.CancelEdit();
        sites.hide();
    }
    {
        TFmSelectSite select(main.services());
        Save(select, dir, QStringLiteral("dialog-select-site"));
    }
    {
        TFmQueryProgress& progress = main.services().progressWindow();
        // The progress window is shared with the rest of the program, so its caption is saved here
        // and restored after the pictures.
        const QString caption = progress.Caption();
        progress.SetCaption(QStringLiteral("Verifying Sites.DAT..."));
        progress.SetPercent(40);
        Save(progress, dir, QStringLiteral("dialog-progress"));
        progress.SetCancellable(true);
        Save(progress, dir, QStringLiteral("dialog-progress-cancel"));
        progress.SetCancellable(false);
        progress.hide();
        progress.SetCaption(caption);
        progress.SetPercent(0);
    }
    SaveMessage(
        &main, dir, QStringLiteral("message-first-start"), QStringLiteral("Confirm"),
        QStringLiteral(
            "You must set up your website information before using Quillorbit.  Do you want "
            "to set up the information now ?"),
        true);
    SaveMessage(&main, dir, QStringLiteral("message-verify"), QStringLiteral("Confirm"),
                QStringLiteral(
                    "This procedure will test the integrity of your data files and repair corrupt "
                    "data, if necessary.\nFor large databases, this procedure may take several "
                    "minutes.  Do you want to continue ?"),
                true);
    // The Select Web Site submenu, opened.
    if (QMenu* menu = main.siteMenu()) {
        // The position is relative to the main window: 80 pixels in and 60 pixels down from its
        // top-left corner.
        menu->popup(main.mapToGlobal(QPoint(80, 60)));
        Settle();
        menu->grab().save(dir.filePath(QStringLiteral("menu-select-web-site.png")));
        menu->hide();
    }

    WriteMenuBarScreenshot(main, dir);
    // Each helper returns early when it has nothing to show, such as no active site or no large
    // log.
    WriteQueryScreenshots(main, dir);
    WriteDatePickerScreenshots(main, dir);
    WriteRawLogScreenshots(main, dir, largeLog);

    // Import status, format prompt, purge (the log view feature's windows).
    WriteImportScreenshots(main, dir);
    // The Web Server page connected to the demo's loopback server.
    WriteServerScreenshots(main, dir);
    // Every chart of the Charts page and its dialog.
    WriteChartScreenshots(main, dir);
    WriteMapScreenshots(main, dir);
}

}  // namespace quill::app
