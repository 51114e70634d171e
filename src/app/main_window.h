// TFmQOMain: the main window. Six pages without tabs, the menu buttons, the three tool
// bars, the function and Alt keys, the status lines, the raw log view and the commands of
// sites and preferences.
//
// Other features wire their commands without editing this class: each owns one file in
// src/app/commands/ (see command_files.h) that installs handlers with SetHandler() and may
// build the content of its page. A command without a handler stays disabled. Dialogs and
// pages take the window's services (app_services.h), not the window.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>

#include "app/app_services.h"
#include "app/command_registry.h"
#include "app/commands.h"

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

class RawLogPage;

class TFmQOMain : public QMainWindow, public WindowUpdates {
    Q_OBJECT
public:
    // REQUIRES: `ws` has run Startup() and outlives the window.
    explicit TFmQOMain(store::Workspace& ws, QWidget* parent = nullptr);
    ~TFmQOMain() override;

    store::Workspace& workspace() { return m_ws; }
    // What dialogs and pages use: workspace, messages, progress window, commands' state,
    // status lines, the report last built, the tables' events.
    AppServices& services() { return *m_services; }

    // Commands. Their table, rules and handlers live in the registry (see
    // command_registry.h); each has one QAction that menus, tool bars and page buttons share.
    QAction* action(Command command) const { return m_actions[Index(command)]; }
    CommandRegistry& commands() { return m_commands; }
    const CommandRegistry& commands() const { return m_commands; }
    void SetHandler(Command command, std::function<void()> handler) {
        m_commands.SetHandler(command, std::move(handler));
    }
    bool HasHandler(Command command) const { return m_commands.HasHandler(command); }
    bool IsCommandEnabled(Command command) const { return m_commands.IsEnabled(command); }
    // Runs the handler whatever the command's state (the map and chart keys do this).
    void RunCommand(Command command) { m_commands.Run(command); }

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
    void RefreshLogStatus() override;
    QString LogStatus() const;
    // Returns once a count on its way has been shown (serving the event loop meanwhile).
    void WaitForLogStatus();
    void SetQueryStatus(const QString& text) override;
    QString QueryStatus() const;
    void SetServerStatus(int panel, const QString& text) override;  // panels 0..2
    QString ServerStatus(int panel) const;
    QString RawLogStatus() const;

    // Sites.
    // Makes the site active (tables reopened, status line, caption) and tells the features.
    bool SelectActiveSite(const QString& name);
    // Brings the window up to date after the active site changed elsewhere (site dialogs),
    // then sends the services' activeSiteChanged.
    void UpdateForActiveSite() override;
    void BuildSiteMenu();
    QMenu* siteMenu() const { return m_siteMenu; }
    QAction* selectSiteMenuItem() const { return m_selectSiteItem; }
    bool SitesHaveRows();
    // The enabling rule applied at every activation: map, chart and query button bars and
    // the Select Web Site menu item follow whether Sites has rows.
    void ApplyEnablingRules() override;
    bool ButtonBarsEnabled() const { return m_commands.SitesHaveRows(); }

    // The commands of this window.
    void SiteMaintenance();
    void SelectWebSiteDialog();
    void Preferences();
    void ShowAbout();
    void OpenRawLog();
    // Shows a file in the raw log view (the file dialog's answer); false on failure after
    // the error message. The line count follows in the status line while the file is indexed.
    bool LoadRawLog(const QString& fileName);
    void CloseRawLog();
    RawLogPage* rawLogPage() const { return m_rawLog; }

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

    store::Workspace& m_ws;
    CommandRegistry m_commands;
    std::array<QAction*, kCommandCount> m_actions{};
    AppServices* m_services = nullptr;  // a child of the window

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
    RawLogPage* m_rawLog = nullptr;

    QMenu* m_siteMenu = nullptr;
    QAction* m_selectSiteItem = nullptr;
    QActionGroup* m_siteGroup = nullptr;

    std::function<void()> m_closeLegends;
    std::function<void()> m_showLegend;
    bool m_mapDrawn = false;
    bool m_firstActivation = true;
    bool m_switchingSite = false;
    bool m_tablesClosed = false;
};

}  // namespace quill::app
