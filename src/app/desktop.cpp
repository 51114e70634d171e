#include "app/desktop.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <filesystem>

#include "app/about_dialog.h"
#include "app/main_window.h"
#include "app/sound_player.h"
#include "store/keyring_secret_store.h"
#include "store/log_indexes.h"
#include "store/sound_cue.h"
#include "store/workspace.h"

// The icon lives in the static library's resources, which need registering by hand.
static void InitAppResources() {
    Q_INIT_RESOURCE(app);
}

namespace quill::app {

int RunDesktop(int argc, char** argv, const std::optional<std::string>& workspace,
               const std::function<void(TFmQOMain&)>& script) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillorbit"));
    QApplication::setOrganizationName(QStringLiteral("Quillorbit"));
    QApplication::setDesktopFileName(QStringLiteral("quillorbit"));
    InitAppResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/quillorbit/quillorbit.svg")));

    // The splash stays up while the tables open.
    auto splash = std::make_unique<TFmSplash>();
    splash->show();
    QApplication::processEvents();

    store::UseKeyringWhenAvailable();
    QtSoundPlayer player;
    store::SetSoundPlayer(&player);

    std::optional<std::filesystem::path> root;
    if (workspace) root = std::filesystem::path(*workspace);
    store::Workspace ws(store::Workspace::ResolveRoot(root));
    // Missing indexes of a site are restored on a worker with the progress window (below and
    // in SelectActiveSite), never while this thread waits.
    ws.SetRestoreIndexesOnOpen(false);
    const Status started = ws.Startup();
    // There is no dial-up networking on this platform: dial-up stays off for the run.
    ws.settings().useDialupNetworking = false;
    ws.settings().dialupService.clear();

    int code = 0;
    {
        TFmQOMain main(ws);
        main.RestoreWindowState();
        if (script) {
            QTimer::singleShot(0, &main, [&] {
                script(main);
                QApplication::quit();
            });
            main.SetFirstActivationDone();
        }
        main.show();
        splash.reset();
        if (!script) {
            // Problems of start-up come after the window is up, as the default error display.
            QTimer::singleShot(0, &main, [&main, &ws, started] {
                if (ws.HasActiveSite() && store::SiteIndexesMissing(ws.active().dataDir))
                    main.SelectActiveSite(QString::fromStdString(ws.active().name));
                // A missing installed table is among the warnings: shown once, there.
                if (!started.ok() && started.code() != StatusCode::kNotFound)
                    main.services().ShowError(QStringLiteral("error.wav"),
                                              QString::fromStdString(started.message()));
                for (const store::Workspace::StartupWarning& w : ws.StartupWarnings())
                    main.services().Warn(QStringLiteral("alert.wav"),
                                         QString::fromStdString(w.text));
            });
        }
        code = app.exec();
    }
    store::SetSoundPlayer(nullptr);
    (void)ws.Shutdown();
    return code;
}

}  // namespace quill::app
