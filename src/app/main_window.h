// TFmQOMain: the main window. Six pages without tabs, the menu buttons, the three tool
// bars, the function and Alt keys, the status lines, the raw log view and the commands of
// sites, preferences, verify and help.
//
// Other features wire their commands without editing this class: each owns one file in
// src/app/commands/ (see command_files.h) that installs handlers with SetHandler() and may
// build the content of its page. A command without a handler stays disabled.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QUrl>
#include <array>
#include <functional>
#include <memory>

#include "app/command_registry.h"
#include "app/commands.h"
#include "store/verify.h"

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QStatusBar;
class QToolBar;

namespace quill::store {
class Workspace;
}

namespace quill::app {

class BackgroundJob;

class Prompter;
class TFmQueryProgress;
class TRawLogPage;

class TFmQOMain : public QMainWindow {
    Q_OBJECT
public:
    // REQUIRES: `ws` has run Startup() and outlives the window.
    explicit TFmQOMain(store::Workspace& ws, QWidget* parent = nullptr);
    ~TFmQOMain() override;

    store::Workspace& workspace() { return m_ws; }
    TFmQueryProgress& progressWindow() { return *m_progress; }

    // Messages. Each plays its sound cue ("alert.wav", "gotit.wav", "error.wav"; empty for
    // none) and shows the box through the prompter.
    Prompter& prompter() { return *m_prompter; }
    void SetPrompter(std::unique_ptr<Prompter> prompter);
    // `parent` is the window the box belongs to (a dialog); the main window when null.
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

    // Commands. Their table, rules and handlers live in the registry (see
    // command_registry.h); each has one QAction that menus, tool bars and page buttons share.
    QAction* action(Command command) const { return m_actions[Index(command)]; }
    CommandRegistry& commands() { return m_commands; }
    const CommandRegistry& commands() const { return m_commands; }
    void SetHandler(Command command, std::function<void()> handler) {
        m_commands.SetHandler(command, std::move(handler));
    }
    bool HasHandler(Command command) const { return m_commands.HasHandler(command); }
    void SetCommandEnabled(Command command, bool enabled) {
        m_commands.SetOwnState(command, enabled);
    }
    bool IsCommandEnabled(Command command) const { return m_commands.IsEnabled(command); }
    // Runs the handler whatever the command's state (the map and chart keys do this).
    void RunCommand(Command command) { m_commands.Run(command); }
    // A push button that shows the command's text and state and runs it (page buttons).
    QPushButton* MakeCommandButton(Command command, QWidget* parent);

    // Pages.
    Page CurrentPage() const;
    QWidget* pageWidget(Page page) const { return m_pageContent[int(page)]; }
    // Shows a page as its Alt key does (view button down plus the page-change rules).
    void ShowPage(Page page);
    // Shows a page as its View menu item does.
    void ChooseViewMenu(Page page);
    QAction* viewButton(Page page) const { return m_viewButtons[int(page)]; }
    QAction* viewMenuItem(Page page) const { return m_viewMenu[int(page)]; }
    // The traffic map's legend windows: the map feature sets how to close them and how to
    // show the one of the drawn map (called only when the map was drawn).
    void SetLegendHooks(std::function<void()> closeLegends, std::function<void()> showLegend);
    void SetMapDrawn(bool drawn) { m_mapDrawn = drawn; }
    bool MapDrawn() const { return m_mapDrawn; }

    // Status lines.
    // "###,###,###,##0 Log Records": counted on a worker; the line keeps its text until the
    // count arrives.
    void RefreshLogStatus();
    QString LogStatus() const;
    // Returns once a count on its way has been shown (serving the event loop meanwhile).
    void WaitForLogStatus();
    void SetQueryStatus(const QString& text);
    QString QueryStatus() const;
    void SetServerStatus(int panel, const QString& text);  // panels 0..2
    QString ServerStatus(int panel) const;
    QString RawLogStatus() const;

    // Sites.
    // Makes the site active (tables reopened, status line, caption) and tells the features.
    bool SelectActiveSite(const QString& name);
    // Brings the window up to date after the active site changed elsewhere (site dialogs).
    void ActiveSiteChanged();
    void BuildSiteMenu();
    QMenu* siteMenu() const { return m_siteMenu; }
    QAction* selectSiteMenuItem() const { return m_selectSiteItem; }
    bool SitesHaveRows();
    // The enabling rule applied at every activation: map, chart and query button bars and
    // the Select Web Site menu item follow whether Sites has rows.
    void ApplyEnablingRules();
    bool ButtonBarsEnabled() const { return m_commands.SitesHaveRows(); }
    bool Verifying() const { return m_verifying; }
    const store::VerifyResult& LastVerifyResult() const { return m_lastVerify; }

    // The report last built (for preview, distribution and publishing).
    void SetLastReportPath(const QString& path) { m_lastReportPath = path; }
    QString LastReportPath() const { return m_lastReportPath; }

    // The commands of this window.
    void SiteMaintenance();
    void SelectWebSiteDialog();
    void Preferences();
    void VerifyRepair();
    void ShowHelp();
    void ShowAbout();
    void OpenRawLog();
    // Shows a file in the raw log view (the file dialog's answer); false on failure after
    // the error message. The line count follows in the status line while the file is indexed.
    bool LoadRawLog(const QString& fileName);
    void CloseRawLog();
    TRawLogPage* rawLogPage() const { return m_rawLog; }

    // The first activation: asks to set up a web site when there is none. Runs once.
    void FirstActivation();
    // Skips the first-activation question (unattended runs).
    void SetFirstActivationDone() { m_firstActivation = false; }
    // Window geometry and tool bar state, kept in the settings file's "Window" section.
    void RestoreWindowState();
    void SaveWindowState();

    // Handles a key as the window does before its controls; true when it was used.
    bool HandleKeyPress(int key, Qt::KeyboardModifiers modifiers);
    bool HandleKeyRelease(int key, Qt::KeyboardModifiers modifiers);

signals:
    // After another site became active (its tables are open) or no site is active any more.
    void activeSiteChanged();
    // Before the tables are closed or rewritten under the features (Verify / Repair, a site's
    // rename, a resolution pass): close every query.
    void queriesMustClose();
    // After that work ended, also after a failure: the tables are open again.
    void queriesMayReopen();
    // After the page shown changed.
    void pageChanged(quill::app::Page page);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    static int Index(Command c) { return static_cast<int>(c); }
    void CreateActions();
    QAction* MirrorAction(Command command, const QString& text, QObject* parent);
    void CreatePages();
    QWidget* WrapPage(Page page, QWidget* content, QStatusBar* status);
    void CreateMenus();
    void CreateToolBars();
    void InstallCommands();
    void UpdateAction(Command command);
    void OnViewButton(Page page, bool down);
    void UpdateCaption();
    void WriteCommandsPage(const std::filesystem::path& dir) const;

    store::Workspace& m_ws;
    std::unique_ptr<Prompter> m_prompter;
    TFmQueryProgress* m_progress = nullptr;
    std::function<bool(const QUrl&)> m_openUrl;

    CommandRegistry m_commands;
    std::array<QAction*, kCommandCount> m_actions{};

    QStackedWidget* m_pages = nullptr;
    std::array<QWidget*, kPageCount> m_pageContent{};
    std::array<QAction*, kPageCount> m_viewButtons{};
    std::array<QAction*, kPageCount> m_viewMenu{};
    QActionGroup* m_viewButtonGroup = nullptr;
    QActionGroup* m_viewMenuGroup = nullptr;

    QStatusBar* m_logStatus = nullptr;
    QStatusBar* m_queryStatus = nullptr;
    QStatusBar* m_rawStatus = nullptr;
    std::array<QLabel*, 3> m_serverPanels{};
    QLabel* m_logStatusLabel = nullptr;
    BackgroundJob* m_logCount = nullptr;
    bool m_logCountAgain = false;  // asked again while counting: count once more
    QLabel* m_queryStatusLabel = nullptr;
    QLabel* m_rawStatusLabel = nullptr;
    TRawLogPage* m_rawLog = nullptr;

    QMenu* m_siteMenu = nullptr;
    QAction* m_selectSiteItem = nullptr;
    QActionGroup* m_siteGroup = nullptr;

    std::function<void()> m_closeLegends;
    std::function<void()> m_showLegend;
    bool m_mapDrawn = false;
    bool m_firstActivation = true;
    bool m_verifying = false;
    bool m_switchingSite = false;
    QString m_lastReportPath;
    store::VerifyResult m_lastVerify;
};

}  // namespace quill::app
