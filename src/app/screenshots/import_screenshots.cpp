/*
 * Writes pictures of the import windows filled with fixed example figures, with no import run: the
 * Log Data page grouped by country, the status window at two stages, a summary built from a
 * hand-made file result, the log type prompt, and the purge dialog idle and as if purging. Each
 * dialog is a local object that Save shows, grabs and hides.
 */
#include "app/screenshots/screenshots.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

#include "app/import/import_dialogs.h"
#include "app/import/purge_dialog.h"
#include "app/logview/log_view.h"
#include "app/main_window.h"
#include "import/import_summary.h"

namespace quill::app {

namespace {

void Save(QWidget& w, const QDir& dir, const QString& name) {
    // Shown and raised so the window is mapped and on top; three event rounds let it paint; hidden
    // after the grab so the next window is pictured alone.
    w.show();
    w.raise();
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    w.grab().save(dir.filePath(name + QStringLiteral(".png")));
    w.hide();
}

}  // namespace

void WriteImportScreenshots(TFmQOMain& main, const QDir& dir) {
    // The Log Data page grouped by country, then as it was.
    if (auto* view = qobject_cast<LogView*>(main.pageWidget(Page::LogData))) {
        main.ShowPage(Page::LogData);
        view->SetGroups({LogColumnOf("COUNTRY_NAME")});
        // The groups are read on the grid's own thread.
        QElapsedTimer waited;
        waited.start();
        // Waits at most 30000 ms; each round serves events for up to 50 ms. When time runs out the
        // picture is taken anyway.
        while (view->Busy() && waited.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        // One more round so the repaint after the grid stops being busy is in the picture.
        QApplication::processEvents();
        main.grab().save(dir.filePath(QStringLiteral("page-log-data-grouped.png")));
        // An empty group list puts the page back ungrouped.
        view->SetGroups({});
    }
    {
        TFmImportStatus status(&main);
        status.setWindowModality(Qt::NonModal);
        status.ShowFile(QStringLiteral("access_log.2026-03-01"), 1843211);
        status.ShowLine(734502, 1843211);
        status.ShowStatusLine(QStringLiteral("Importing: 41,328 records / sec"));
        Save(status, dir, QStringLiteral("dialog-import-status"));
        // The same window is reused: the line count reaches the total, then the index phase of 3
        // of 12 is shown.
        status.ShowLine(1843211, 1843211);
        status.ShowIndexPhase(3, 12);
        Save(status, dir, QStringLiteral("dialog-import-status-indexes"));
    }
    {
        // The summary at the end of a run, as the window shows it.
        import::FileResult file;
        file.path = "access_log.2026-03-01";
        file.linesRead = 1843211;
        file.hitsStored = 1838902;
        file.duplicates = 4012;
        file.linesDropped = 297;
        file.dropCounts = {{"date not readable", 211},
                           {"no date and time", 80},
                           {"line longer than 65536 bytes", 6}};
        file.seconds = 31.4;
        import::ImportFilesResult run;
        // ImportSummaryText reads run.results; here there is one entry holding one file.
        run.results.emplace_back();
        run.results.back().files.push_back(file);
        QMessageBox summary(QMessageBox::Information, QStringLiteral("Information"),
                            QString::fromStdString(import::ImportSummaryText(run)), QMessageBox::Ok,
                            &main);
        Save(summary, dir, QStringLiteral("dialog-import-summary"));
    }
    {
        TFmSelectLogType prompt(&main);
        Save(prompt, dir, QStringLiteral("dialog-select-log-type"));
    }
    {
        TFmPurge purge(main.services(), nullptr);
        Save(purge, dir, QStringLiteral("dialog-purge"));
        // The running state is imitated by setting the widgets directly; no purge takes place.
        purge.progressLine()->setText(QStringLiteral("Purging: 12,003 of 48,211 Records"));
        purge.progressLine()->setVisible(true);
        purge.gauge()->setValue(24);
        purge.gauge()->setVisible(true);
        purge.purgeNowButton()->setEnabled(false);
        purge.cancelButton()->setEnabled(true);
        Save(purge, dir, QStringLiteral("dialog-purge-running"));
    }
}

}  // namespace quill::app
