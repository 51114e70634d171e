// Log import, the Log Data page and purge in the main window.
//
// Contract (see command_files.h): InstallImportCommands installs the handlers with
// main.SetHandler(Command::..., ...). CreateLogDataPage builds the page content. Commands of this
// file: ImportOnly, Purge (and the Log Data page: grid, order, dates, layouts, Save Grid).
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QWidget>

#include "app/commands/command_files.h"
#include "app/date_format.h"
#include "app/import/import_only.h"
#include "app/import/purge_dialog.h"
#include "app/logview/log_view.h"
#include "app/main_window.h"
#include "app/worker.h"
#include "store/hit_dates.h"
#include "store/save_folders.h"
#include "store/workspace.h"

namespace quill::app {

namespace {

LogView* LogViewOf(TFmQOMain& main) {
    return qobject_cast<LogView*>(main.pageWidget(Page::LogData));
}

// The Log Data status line shows the grid's own count (filtered when the date filter is on).
void ShowLogStatus(TFmQOMain& main, const QString& text) {
    QWidget* page = main.pageWidget(Page::LogData);
    if (!page || !page->parentWidget()) return;
    if (auto* bar = page->parentWidget()->findChild<QStatusBar*>())
        if (auto* label = bar->findChild<QLabel*>()) label->setText(text);
}

// The date filter's pickers start at the site's first and last hit, so unchecking Show All
// Data shows the site's hits rather than today's (none); the range is in their tooltips.
void StartPickersAtSiteDates(TFmQOMain& main, LogView* view) {
    store::Workspace& ws = main.workspace();
    const auto range =
        ws.HasActiveSite() ? store::HitDateRange(ws.db()).value_or(std::nullopt) : std::nullopt;
    const QString text = DateRangeText(range);
    for (QDateEdit* picker : {view->begDate(), view->endDate()}) {
        const QSignalBlocker quiet(picker);
        const QDate date = !range                      ? QDate::currentDate()
                           : picker == view->begDate() ? ToQDate(range->first)
                                                       : ToQDate(range->second);
        SetUpDatePicker(picker, date);
        picker->setToolTip(text);
    }
}

}  // namespace

QWidget* CreateLogDataPage(TFmQOMain& main) {
    auto* view = new LogView(&main);
    view->SetConfirm([&main, view](const QString& q) {
        return main.services().AskDestructive(QStringLiteral("alert.wav"), q, view);
    });
    view->SetErrorSink([&main, view](const QString& text) {
        main.services().ShowError(QStringLiteral("error.wav"), text, view);
    });
    // Save Grid starts in the active site's folder, or where grids were saved last.
    view->SetSaveFolder(
        [&main] {
            return QString::fromStdString(
                store::SaveStartFolder(main.workspace(), store::SavedFile::Grid).string());
        },
        [&main](const QString& file) {
            store::RememberSaveFolder(main.workspace(), store::SavedFile::Grid, file.toStdString());
        });
    // Save Grid writes on a worker with its own connection under the progress window.
    view->SetExportRunner([&main](const auto& work) -> Result<int64_t> {
        const store::WorkspaceSnapshot snapshot = main.workspace().Snapshot();
        WorkOptions options;
        options.cancellable = true;
        return RunWithProgress(main.services().progressWindow(), QStringLiteral("Saving Grid..."),
                               options, [&](Progress& p) -> Result<int64_t> {
                                   auto db = store::Workspace::Connect(snapshot);
                                   if (!db.ok()) return db.status();
                                   return work(*db, p);
                               });
    });
    return view;
}

void InstallImportCommands(TFmQOMain& main) {
    LogView* view = LogViewOf(main);
    store::Workspace& ws = main.workspace();
    if (view) {
        QObject::connect(view, &LogView::statusChanged, &main,
                         [&main](const QString& text) { ShowLogStatus(main, text); });
        // The grid reads through connections of its own, made for the site active now.
        auto attach = [&main, &ws, view] {
            if (view->showAllData()->isChecked()) StartPickersAtSiteDates(main, view);
            if (!ws.HasActiveSite()) return view->SetDatabase(nullptr, {});
            view->SetDatabase(&ws.db(), [snapshot = ws.Snapshot()] {
                return store::Workspace::Connect(snapshot);
            });
        };
        QObject::connect(&main.services(), &AppServices::activeSiteChanged, view, attach);
        // The tables are closed or rewritten under the features (Verify / Repair, a rename, a
        // resolution pass); the grid takes LOG back when that work says it has ended.
        QObject::connect(&main.services(), &AppServices::queriesMustClose, view,
                         [view] { view->Detach(); });
        QObject::connect(&main.services(), &AppServices::queriesMayReopen, view,
                         [view] { view->Attach(); });
        QObject::connect(&main, &TFmQOMain::pageChanged, view, [&main, view](Page page) {
            if (page != Page::LogData) return;
            view->Attach();
            ShowLogStatus(main, view->StatusText());
        });
        attach();
    }
    main.SetHandler(Command::ImportOnly, [&main, view] {
        ImportOnly(main.services(), view);
        if (view && view->showAllData()->isChecked()) StartPickersAtSiteDates(main, view);
    });
    main.SetHandler(Command::Purge, [&main, view] { PurgeLogData(main.services(), view); });
}

}  // namespace quill::app
