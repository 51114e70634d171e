// Verify / Repair of the data files, and the help pages.
//
// Contract (see command_files.h): InstallUtilityCommands installs the handlers with
// main.SetHandler(Command::..., ...). Commands of this file: VerifyRepair, Help.
#include <QAction>
#include <QFile>
#include <QStringList>
#include <QUrl>
#include <filesystem>

#include "app/commands/command_files.h"
#include "app/main_window.h"
#include "app/progress_window.h"
#include "app/worker.h"
#include "base/strings.h"
#include "store/verify.h"
#include "store/workspace.h"

namespace quill::app {
namespace {

QString ToQ(const std::string& s) {
    return QString::fromStdString(s);
}

// The page the help links to that says which commands this build has: written from the
// commands' handlers when help opens, so it never promises what is not there.
void WriteCommandsPage(const TFmQOMain& main, const std::filesystem::path& dir) {
    QStringList have, later;
    for (int i = 0; i < kCommandCount; ++i) {
        const Command command = static_cast<Command>(i);
        const QAction* a = main.action(command);
        if (!a) continue;
        const QString name = a->text().remove('&').toHtmlEscaped();
        (main.HasHandler(command) ? have : later)
            << QStringLiteral("<li>") + name + QStringLiteral("</li>");
    }
    QFile file(QString::fromStdString((dir / "commands.html").string()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    const QString html =
        QStringLiteral(
            "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Quillorbit commands"
            "</title></head><body style=\"font-family: sans-serif\">\n<h1>Commands of this "
            "version</h1>\n<ul>%1</ul>\n<h2>Coming with later versions</h2>\n<p>These are "
            "greyed out in the menus and tool bars.</p>\n<ul>%2</ul>\n<p><a href=\"index.html\">"
            "Back to the help</a></p>\n</body></html>\n")
            .arg(have.join(QString()),
                 later.isEmpty() ? QStringLiteral("<li>(none)</li>") : later.join(QString()));
    file.write(html.toUtf8());
}

void ShowHelp(TFmQOMain& main) {
    AppServices& services = main.services();
    store::Workspace& ws = services.workspace();
    for (const auto& dir : {ws.HelpDir(), store::Workspace::ShareDir() / "Help"}) {
        const auto page = dir / "index.html";
        if (std::filesystem::exists(page)) {
            WriteCommandsPage(main, dir);
            services.OpenUrl(QUrl::fromLocalFile(QString::fromStdString(page.string())));
            return;
        }
    }
    services.ShowError(QStringLiteral("error.wav"),
                       QStringLiteral("The help pages are not installed."));
}

}  // namespace

std::optional<store::VerifyResult> VerifyAndRepair(TFmQOMain& main) {
    AppServices& services = main.services();
    store::Workspace& ws = services.workspace();
    const QString question = QStringLiteral(
        "This procedure will test the integrity of your data files and repair corrupt "
        "data, if necessary.\nFor large databases, this procedure may take several "
        "minutes.  Do you want to continue ?");
    if (!services.Ask(QStringLiteral("alert.wav"), question)) return std::nullopt;
    main.SetMapDrawn(false);
    // The features close their queries on the tables before they are repaired.
    emit services.queriesMustClose();
    // The repair runs on the worker; the main connection detaches and attaches each table
    // here, on the thread it belongs to.
    const store::WorkspaceSnapshot snapshot = ws.Snapshot();
    TFmQueryProgress& progress = services.progressWindow();
    store::VerifyResult result =
        RunWithProgress(progress, progress.Caption(), {}, [&ws, &snapshot](JobProgress& job) {
            store::TableAttachment tables;
            tables.detach = [&ws, &job](store::Table t) {
                return job.CallOnUiThread([&ws, t] { return store::CloseTable(ws.db(), t); });
            };
            tables.attach = [&ws, &job](store::Table t, const std::filesystem::path& dir) {
                return job.CallOnUiThread(
                    [&ws, t, dir] { return store::OpenOrUpgradeTable(ws.db(), t, dir); });
            };
            return store::VerifyRepair(snapshot, tables, job);
        });
    services.PlayCue(QStringLiteral("alert.wav"));
    emit services.queriesMayReopen();
    services.RefreshLogStatus();
    // The outcome is said either way: a check that ends without a word looks like nothing ran.
    if (result.errors.empty())
        services.Inform(QString(),
                        QStringLiteral("The data files were checked; no damage was found."));
    else
        services.ShowError(QString(), QStringLiteral("Some data files could not be repaired:\n") +
                                          ToQ(Join(result.errors, "\n")));
    return result;
}

void InstallUtilityCommands(TFmQOMain& main) {
    main.SetHandler(Command::VerifyRepair, [&main] { (void)VerifyAndRepair(main); });
    main.SetHandler(Command::Help, [&main] { ShowHelp(main); });
}

}  // namespace quill::app
