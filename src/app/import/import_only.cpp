#include "app/import/import_only.h"

#include <QApplication>
#include <QFileDialog>
#include <algorithm>

#include "app/commands.h"
#include "app/import/import_dialogs.h"
#include "app/logview/log_view.h"
#include "app/main_window.h"
#include "app/resolve/resolve_dialog.h"
#include "app/worker.h"
#include "base/number_format.h"
#include "store/workspace.h"

namespace quill::app {

QString DroppedLinesMessage(int64_t dropped) {
    if (dropped <= 0) return {};
    return QString::fromStdString(FormatCount(dropped)) +
           (dropped == 1 ? QStringLiteral(" line could not be read and was not imported.")
                         : QStringLiteral(" lines could not be read and were not imported."));
}

ImportOnlySummary ImportFiles(TFmQOMain& main, const QStringList& files, TLogView* view,
                              const ImportOnlyHooks& hooks) {
    ImportOnlySummary summary;
    store::Workspace& ws = main.workspace();
    if (!ws.HasActiveSite() || files.isEmpty()) return summary;
    const store::WorkspaceSnapshot snapshot = ws.Snapshot();

    auto connection = store::Workspace::Connect(snapshot);
    if (!connection.ok()) {
        main.ShowError(QStringLiteral("error.wav"),
                       QString::fromStdString(connection.status().message()));
        return summary;
    }
    store::Database& db = *connection;

    import::ImportSettings settings = import::ImportSettings::From(snapshot);
    // The prompt is asked by the worker and answered on this thread.
    settings.promptFormat = [&]() -> std::optional<import::LogFormat> {
        std::optional<import::LogFormat> chosen;
        QMetaObject::invokeMethod(
            &main,
            [&] {
                chosen = hooks.promptFormat ? hooks.promptFormat() : TFmSelectLogType::Ask(&main);
            },
            Qt::BlockingQueuedConnection);
        return chosen;
    };

    TFmImportStatus status(&main);
    bool runResolution = false;
    std::vector<std::string> candidates;
    for (int i = 0; i < files.size(); ++i) {
        const std::filesystem::path path = files[i].toStdString();
        if (hooks.onLine)
            status.SetLineHook([&, i](int64_t line) { hooks.onLine(status, i, line); });
        // The grid does not follow the inserts.
        if (view) view->Detach();
        import::ImportResult result;
        try {
            result = RunInBackground(
                [&] { return import::ImportLogFile(db, settings, path, status.progress()); });
        } catch (const Error& e) {
            result.ok = false;
            result.status = e.status();
        }
        QApplication::processEvents();  // the last reports of the file
        if (view) view->Attach();

        for (const import::FileResult& fr : result.files) {
            summary.hitsStored += fr.hitsStored;
            summary.duplicates += fr.duplicates;
            summary.linesDropped += fr.linesDropped;
        }
        runResolution = runResolution || result.runResolution;
        candidates.insert(candidates.end(), result.candidates.begin(), result.candidates.end());
        const bool ok = result.ok;
        const Status why = result.status;
        summary.results.push_back(std::move(result));
        if (ok) {
            ++summary.filesRead;
            main.SetServerStatus(0, QStringLiteral("File Imported"));
            main.RefreshLogStatus();
            if (view) emit view->statusChanged(view->StatusText());
            continue;
        }
        const import::ImportFailure failure = summary.results.back().failure;
        if (failure == import::ImportFailure::kPromptCancelled ||
            failure == import::ImportFailure::kMissingFile)
            continue;
        if (failure == import::ImportFailure::kNotALogFile) {
            // A directory, a named pipe or a device: said so, and the next file goes on.
            status.hide();
            main.Warn(QStringLiteral("alert.wav"), QString::fromStdString(why.message()));
            continue;
        }
        if (failure == import::ImportFailure::kBrokenArchive) {
            status.hide();
            main.Warn(QStringLiteral("alert.wav"),
                      QStringLiteral("The file was not imported.  The unzip operation failed."));
            continue;
        }
        if (summary.results.back().files.empty() ||
            !summary.results.back().files.back().error.empty()) {
            // A file that could not be read ends the command.
            status.hide();
            main.ShowError(QStringLiteral("error.wav"), QString::fromStdString(why.message()));
            break;
        }
    }
    status.hide();
    main.RefreshLogStatus();
    if (view) emit view->statusChanged(view->StatusText());

    if (summary.linesDropped > 0) main.Inform(QString(), DroppedLinesMessage(summary.linesDropped));
    // The site resolves after import: the pass starts at once with the new addresses.
    if (runResolution) {
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        ResolveAfterImport(main, candidates);
    }
    return summary;
}

void ImportOnly(TFmQOMain& main, TLogView* view) {
    store::Workspace& ws = main.workspace();
    if (!ws.HasActiveSite()) return;
    const QStringList files = QFileDialog::getOpenFileNames(
        &main, QStringLiteral("Import Only"), QString::fromStdString(ws.active().logDir.string()),
        QStringLiteral("All Files (*);;Access logs (*.log *.txt *.gz *.bz2 *.zst *.zip)"));
    if (files.isEmpty()) return;
    ImportFiles(main, files, view);
}

}  // namespace quill::app
