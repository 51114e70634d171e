#include "app/import/import_only.h"

#include <QApplication>
#include <QFileDialog>
#include <atomic>

#include "app/app_services.h"
#include "app/commands.h"
#include "app/import/import_dialogs.h"
#include "app/logview/log_view.h"
#include "app/resolve/resolve_dialog.h"
#include "app/worker.h"
#include "base/number_format.h"
#include "import/import_files.h"
#include "import/import_summary.h"
#include "store/workspace.h"

namespace quill::app {

namespace {

// What the end of one file shows: "File Imported" and the new row count, or why it failed
// (nothing for a missing file, a cancelled prompt or a cancelled wait for another writer).
void ShowFileOutcome(AppServices& services, TFmImportStatus& status,
                     const import::ImportResult& r) {
    if (r.ok()) {
        services.SetServerStatus(0, QStringLiteral("File Imported"));
        services.RefreshLogStatus();
        return;
    }
    switch (r.failure) {
        case import::ImportFailure::kPromptCancelled:
        case import::ImportFailure::kMissingFile:
            return;
        case import::ImportFailure::kNotALogFile:  // a directory, a named pipe or a device
            status.hide();
            services.Warn(QStringLiteral("alert.wav"), QString::fromStdString(r.status.message()));
            return;
        case import::ImportFailure::kBrokenArchive:
            status.hide();
            services.Warn(
                QStringLiteral("alert.wav"),
                QStringLiteral("The file was not imported.  The unzip operation failed."));
            return;
        default:
            if (r.status.code() == StatusCode::kCancelled) return;
            status.hide();
            services.ShowError(QStringLiteral("error.wav"),
                               QString::fromStdString(r.status.message()));
    }
}

}  // namespace

ImportOnlySummary ImportFiles(AppServices& services, const QStringList& files, LogView* view,
                              const ImportOnlyHooks& hooks) {
    ImportOnlySummary summary;
    store::Workspace& ws = services.workspace();
    if (!ws.HasActiveSite() || files.isEmpty()) return summary;
    const store::WorkspaceSnapshot snapshot = ws.Snapshot();

    auto connection = store::Workspace::Connect(snapshot);
    if (!connection.ok()) {
        services.ShowError(QStringLiteral("error.wav"),
                           QString::fromStdString(connection.status().message()));
        return summary;
    }
    store::Database& db = *connection;

    import::ImportSettings settings = import::ImportSettings::From(snapshot);
    JobProgress* job = nullptr;  // the running import's, set when it starts
    // The prompt is asked by the worker and answered on this thread (no answer: cancelled).
    settings.promptFormat = [&]() -> std::optional<import::LogFormat> {
        std::optional<import::LogFormat> chosen;
        (void)job->CallOnUiThread([&] {
            chosen = hooks.promptFormat ? hooks.promptFormat()
                                        : TFmSelectLogType::Ask(&services.window());
            return Status::Ok();
        });
        return chosen;
    };

    TFmImportStatus status(&services.window());
    std::atomic<int> fileIndex{0};
    if (hooks.onLine)
        status.SetLineHook([&](int64_t line) { hooks.onLine(status, fileIndex, line); });
    import::ImportFilesHooks runHooks;
    runHooks.fileStarting = [&](size_t i) { fileIndex = static_cast<int>(i); };
    // What a file's end shows belongs to this thread: the worker waits for it, so a warning
    // is read before the next file starts.
    runHooks.fileDone = [&](size_t, const import::ImportResult& result) {
        // Abandoned with the job: the window is going away, nothing is left to show.
        (void)job->CallOnUiThread([&] {
            ShowFileOutcome(services, status, result);
            return Status::Ok();
        });
    };
    std::vector<std::filesystem::path> paths;
    for (const QString& file : files) paths.push_back(file.toStdString());

    // The grid does not follow the inserts.
    if (view) view->Detach();
    RunJobAndWait([&](JobProgress& running) {
        job = &running;
        summary = import::ImportFiles(db, settings, paths, status.progress(), runHooks);
    });
    QApplication::processEvents();  // the last reports of the run
    if (view) view->Attach();
    status.hide();
    services.RefreshLogStatus();
    if (view) emit view->statusChanged(view->StatusText());

    // One summary of the run, worded as the command line words it.
    const std::string text = import::ImportSummaryText(summary);
    if (!text.empty()) services.Inform(QString(), QString::fromStdString(text));
    // The site resolves after import: the pass starts at once with the new addresses.
    if (summary.runResolution) ResolveAfterImport(services, summary.candidates);
    return summary;
}

void ImportOnly(AppServices& services, LogView* view) {
    store::Workspace& ws = services.workspace();
    if (!ws.HasActiveSite()) return;
    const QStringList files = QFileDialog::getOpenFileNames(
        &services.window(), QStringLiteral("Import Only"),
        QString::fromStdString(ws.active().logDir.string()),
        QStringLiteral("All Files (*);;Access logs (*.log *.txt *.gz *.bz2 *.zst *.zip)"));
    if (files.isEmpty()) return;
    ImportFiles(services, files, view);
}

}  // namespace quill::app
