// AppServices: what the dialogs and pages of the desktop program use of it, handed out by
// the main window instead of the window itself: the workspace, messages with their sound
// cues, the progress window, the commands' state, the status lines, the report last built,
// and the events about the shared tables. A dialog takes `AppServices&`; tests build one
// around a plain widget (see WindowUpdates).
//
// REQUIRES: used on the user-interface thread.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

#include "app/commands.h"

class QAction;
class QPushButton;
class QWidget;

namespace quill::store {
class Workspace;
}

namespace quill::app {

class CommandRegistry;
class Prompter;
class TFmQueryProgress;

// What the services ask of the main window: its status lines and the site state it shows.
// TFmQOMain implements it.
class WindowUpdates {
public:
    virtual ~WindowUpdates() = default;
    // "###,###,###,##0 Log Records": counted on a worker.
    virtual void RefreshLogStatus() = 0;
    virtual void SetQueryStatus(const QString& text) = 0;
    virtual void SetServerStatus(int panel, const QString& text) = 0;  // panels 0..2
    // After a dialog changed the active site (menu, caption, status lines; then the
    // features hear activeSiteChanged).
    virtual void UpdateForActiveSite() = 0;
    // After a dialog added or deleted sites: what needs a site is enabled or not.
    virtual void ApplyEnablingRules() = 0;
};

class AppServices : public QObject {
    Q_OBJECT
public:
    // `actionOf` gives the QAction of a command (null when there is none).
    // REQUIRES: `ws`, `window`, `commands` and `updates` outlive the services.
    AppServices(store::Workspace& ws, QWidget& window, CommandRegistry& commands,
                WindowUpdates& updates, std::function<QAction*(Command)> actionOf);
    ~AppServices() override;

    store::Workspace& workspace() { return m_ws; }
    // The window that dialogs and message boxes belong to.
    QWidget& window() { return m_window; }
    // "Performing Query": the window that long work shows (see RunWithProgress).
    TFmQueryProgress& progressWindow() { return *m_progress; }

    // Messages. Each plays its sound cue ("alert.wav", "gotit.wav", "error.wav"; empty for
    // none) and shows the box through the prompter; `parent` is the window the box belongs
    // to (a dialog), the main window when null.
    Prompter& prompter() { return *m_prompter; }
    void SetPrompter(std::unique_ptr<Prompter> prompter);
    void Warn(const QString& cue, const QString& text, QWidget* parent = nullptr);
    void ShowError(const QString& cue, const QString& text, QWidget* parent = nullptr);
    void Inform(const QString& cue, const QString& text, QWidget* parent = nullptr);
    bool Ask(const QString& cue, const QString& text, QWidget* parent = nullptr);
    // Ask for a question whose Yes deletes data: No is the default answer.
    bool AskDestructive(const QString& cue, const QString& text, QWidget* parent = nullptr);
    void PlayCue(const QString& cue);
    // Opens a URL through the desktop (browser, mail program). Tests replace it.
    void SetUrlOpener(std::function<bool(const QUrl&)> opener) { m_openUrl = std::move(opener); }
    bool OpenUrl(const QUrl& url);

    // The commands' state (see command_registry.h).
    void SetCommandEnabled(Command command, bool enabled);
    bool IsCommandEnabled(Command command) const;
    QAction* action(Command command) const { return m_actionOf(command); }
    // A push button that shows the command's text and state and runs it (page buttons).
    QPushButton* MakeCommandButton(Command command, QWidget* parent);

    // The main window's status lines and site state.
    WindowUpdates& updates() { return m_updates; }
    void RefreshLogStatus() { m_updates.RefreshLogStatus(); }
    void SetQueryStatus(const QString& text) { m_updates.SetQueryStatus(text); }
    void SetServerStatus(int panel, const QString& text) { m_updates.SetServerStatus(panel, text); }

    // The report last built (for preview, distribution and publishing).
    void SetLastReportPath(const QString& path) { m_lastReportPath = path; }
    QString LastReportPath() const { return m_lastReportPath; }

signals:
    // After another site became active (its tables are open) or no site is active any more.
    void activeSiteChanged();
    // Before the tables are closed or rewritten under the features (Verify / Repair, a site's
    // rename, a resolution pass): close every query.
    void queriesMustClose();
    // After that work ended, also after a failure: the tables are open again.
    void queriesMayReopen();

private:
    store::Workspace& m_ws;
    QWidget& m_window;
    CommandRegistry& m_commands;
    WindowUpdates& m_updates;
    std::function<QAction*(Command)> m_actionOf;
    std::unique_ptr<Prompter> m_prompter;
    TFmQueryProgress* m_progress;
    std::function<bool(const QUrl&)> m_openUrl;
    QString m_lastReportPath;
};

}  // namespace quill::app
