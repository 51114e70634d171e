/*
 * The application's main window: one QAction per entry of the command table, six pages in a
 * stacked widget, and the menus and tool bars that show those actions, all kept in step with the
 * workspace's active site. The constructor's order matters: actions exist before pages, menus and
 * tool bars use them, and menus exist before the enabling rules touch the site submenu. The shared
 * command state in m_commands drives every action's enabled flag through its changed callback.
 * Page switching goes through the checkable view buttons, whose toggles the menu items and Alt
 * keys funnel into. The Log Data status line counts LOG on a background job, and window geometry
 * is kept in the settings file.
 */
#include "app/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/about_dialog.h"
#include "app/commands/command_files.h"
#include "app/date_format.h"
#include "app/options_dialog.h"
#include "app/progress_window.h"
#include "app/prompter.h"
#include "app/rawlog/raw_log_page.h"
#include "app/select_site_dialog.h"
#include "app/web_sites_dialog.h"
#include "app/worker.h"
#include "base/check.h"
#include "base/ini_file.h"
#include "base/number_format.h"
#include "base/strings.h"
#include "store/log_indexes.h"
#include "store/sound_cue.h"
#include "store/workspace.h"

// The icon lives in the static library's resources, which need registering by hand.
static void InitAppResources() {
    // Registers the resource set named app, so the ":/quillorbit/..." paths used for the window
    // icon and command icons resolve.
    Q_INIT_RESOURCE(app);
}

namespace quill::app {
namespace {

constexpr const char* kWindowSection = "Window";

// fromStdString reads the bytes as UTF-8.
QString ToQ(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

TFmQOMain::TFmQOMain(store::Workspace& ws, QWidget* parent) : QMainWindow(parent), m_ws(ws) {
    InitAppResources();
    setObjectName(QStringLiteral("FmQOMain"));
    setWindowTitle(QStringLiteral("Quillorbit"));
    setWindowIcon(QIcon(QStringLiteral(":/quillorbit/quillorbit.svg")));
    ApplyShortDateFormat(m_ws.settings());

    // The services get the workspace, this window, the command state and a lookup from Command to
    // its QAction.
    m_services = new AppServices(m_ws, *this, m_commands, *this,
                                 [this](Command command) { return action(command); });
    // While work has the tables closed, activating the window reads no table.
    connect(m_services, &AppServices::queriesMustClose, this, [this] { m_tablesClosed = true; });
    // m_tablesClosed stops event() from rerunning the enabling rules, which read the site list,
    // while work holds the tables.
    connect(m_services, &AppServices::queriesMayReopen, this, [this] { m_tablesClosed = false; });
    // CreateActions must run first: pages, menus and tool bars all look up m_actions and the view
    // actions made there.
    CreateActions();
    CreatePages();
    CreateMenus();
    CreateToolBars();
    // An application-wide filter lets eventFilter see key events of every widget before the widget
    // itself; the destructor removes it.
    qApp->installEventFilter(this);

    // Without sites there is nothing to import or resolve yet; downloads wait for a
    // connection and the report commands for a built report.
    m_commands.StartUp(SitesHaveRows(), m_ws.HasActiveSite());

    InstallCommands();
    BuildSiteMenu();
    RefreshLogStatus();
    UpdateCaption();
    // Needs m_selectSiteItem, which CreateMenus made.
    ApplyEnablingRules();
    // No button is checked yet, so this emits toggled, which runs OnViewButton and emits
    // pageChanged for Log Data.
    m_viewButtons[int(Page::LogData)]->setChecked(true);
    resize(1240, 760);
}

TFmQOMain::~TFmQOMain() {
    // Removed first so no key event reaches the window while its members are being destroyed.
    qApp->removeEventFilter(this);
    // A count still running is waited for here, while the window is whole: the wait serves
    // the event loop.
    delete m_logCount;
}

// ---- commands ------------------------------------------------------------------------------

// A menu item with its own text that follows the command's state and runs it.
QAction* TFmQOMain::MirrorAction(Command command, const QString& text, QObject* parent) {
    // Enabled state follows the primary through its changed signal, and triggering the mirror
    // triggers the primary, so RunCommand runs once per click; the mirror is owned by `parent`,
    // normally its menu.
    QAction* primary = action(command);
    auto* mirror = new QAction(text, parent);
    mirror->setEnabled(primary->isEnabled());
    connect(primary, &QAction::changed, mirror,
            [primary, mirror] { mirror->setEnabled(primary->isEnabled()); });
    connect(mirror, &QAction::triggered, primary, [primary] { primary->trigger(); });
    return mirror;
}

void TFmQOMain::CreateActions() {
    // The desktop's icon theme first; the shipped drawing where the theme has none.
    auto icon = [](const CommandInfo& info) {
        // The file name comes from the command's shippedIcon; QIcon::fromTheme returns `own` when
        // the theme lacks the named icon.
        QIcon own(QStringLiteral(":/quillorbit/icons/%1.svg").arg(QLatin1String(info.shippedIcon)));
        return info.themeIcon ? QIcon::fromTheme(QLatin1String(info.themeIcon), own) : own;
    };
    for (const CommandInfo& info : CommandTable()) {
        auto* a = new QAction(QString::fromLatin1(info.caption), this);
        // Object names "cmd<index>" give each action a fixed name to look it up by.
        a->setObjectName(QStringLiteral("cmd%1").arg(Index(info.id)));
        if (info.shippedIcon) a->setIcon(icon(info));
        m_actions[Index(info.id)] = a;
        // The command id is captured by value, so each action runs its own command.
        connect(a, &QAction::triggered, this, [this, c = info.id] { RunCommand(c); });
    }
    // From here on any change in command state re-enables or disables the matching action.
    m_commands.changed = [this](Command c) { UpdateAction(c); };

    // This window's own commands.
    SetHandler(Command::SiteMaintenance, [this] { SiteMaintenance(); });
    SetHandler(Command::SelectWebSite, [this] { SelectWebSiteDialog(); });
    SetHandler(Command::Preferences, [this] { Preferences(); });
    SetHandler(Command::About, [this] { ShowAbout(); });
    SetHandler(Command::OpenLog, [this] { OpenRawLog(); });
    SetHandler(Command::CloseLog, [this] { CloseRawLog(); });
    // A first pass so every action starts with the enabled state the rules give it.
    for (int i = 0; i < kCommandCount; ++i) UpdateAction(static_cast<Command>(i));

    // Both arrays are indexed by Page value, and CreatePages adds pages in the same order, so
    // button i, menu item i and stacked index i all mean the same page.
    static const char* kViewButtons[kPageCount] = {"View Log Data",   "Web Server View",
                                                   "Data Query View", "Map View",
                                                   "Chart View",      "Raw Log View"};
    static const char* kViewItems[kPageCount] = {"Log Data", "Server View", "Query View",
                                                 "Map View", "Chart View",  "Raw Log View"};
    // QActionGroup is exclusive by default: checking one view button or menu item unchecks the
    // others in its group.
    m_viewButtonGroup = new QActionGroup(this);
    m_viewMenuGroup = new QActionGroup(this);
    for (int i = 0; i < kPageCount; ++i) {
        const Page page = static_cast<Page>(i);
        QAction* button = new QAction(QString::fromLatin1(kViewButtons[i]), m_viewButtonGroup);
        button->setCheckable(true);
        button->setToolTip(button->text());
        // toggled fires both for the newly checked button and for the one it unchecks;
        // OnViewButton ignores the second.
        connect(button, &QAction::toggled, this,
                [this, page](bool down) { OnViewButton(page, down); });
        m_viewButtons[i] = button;
        QAction* item = new QAction(QString::fromLatin1(kViewItems[i]), m_viewMenuGroup);
        item->setCheckable(true);
        // triggered fires only on user action, so setChecked calls on menu items from OnViewButton
        // do not loop back here.
        connect(item, &QAction::triggered, this, [this, page] { ChooseViewMenu(page); });
        m_viewMenu[i] = item;
    }
}

void TFmQOMain::UpdateAction(Command command) {
    // A null action is skipped.
    if (QAction* a = action(command)) a->setEnabled(IsCommandEnabled(command));
}

void TFmQOMain::InstallCommands() {
    InstallServerCommands(*this);
    InstallImportCommands(*this);
    InstallResolveCommands(*this);
    InstallQueryCommands(*this);
    InstallMapCommands(*this);
    InstallChartCommands(*this);
    InstallReportCommands(*this);
    InstallMaintCommands(*this);
    InstallUtilityCommands(*this);
}

// ---- pages ---------------------------------------------------------------------------------

QWidget* TFmQOMain::WrapPage(Page page, QWidget* content, QStatusBar* status) {
    // Every page needs content; the status bar is optional.
    QUILL_CHECK(content);
    auto* container = new QWidget(m_pages);
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Stretch 1 gives the content all spare height, leaving the status bar its natural height.
    layout->addWidget(content, 1);
    if (status) {
        status->setSizeGripEnabled(false);
        layout->addWidget(status);
    }
    // m_pageContent is indexed by Page, like the stacked widget.
    m_pageContent[int(page)] = content;
    return container;
}

void TFmQOMain::CreatePages() {
    m_pages = new QStackedWidget(this);
    setCentralWidget(m_pages);
    // Returns a new bar holding one label that takes the full width, and hands the label back
    // through the reference.
    auto statusWithLabel = [this](QLabel*& label) {
        auto* bar = new QStatusBar(this);
        label = new QLabel(bar);
        bar->addWidget(label, 1);
        return bar;
    };

    // Every page but Raw Log is its feature's (see commands/command_files.h).
    m_logStatus = statusWithLabel(m_logStatusLabel);
    m_pages->addWidget(WrapPage(Page::LogData, CreateLogDataPage(*this), m_logStatus));

    auto* serverStatus = new QStatusBar(this);
    // Three framed panels; the third has stretch 2, so spare width splits 1:1:2. SetServerStatus
    // and ServerStatus accept exactly these indexes 0 to 2.
    for (int i = 0; i < 3; ++i) {
        m_serverPanels[i] = new QLabel(serverStatus);
        m_serverPanels[i]->setFrameShape(QFrame::StyledPanel);
        serverStatus->addWidget(m_serverPanels[i], i == 2 ? 2 : 1);
    }
    m_pages->addWidget(WrapPage(Page::WebServer, CreateWebServerPage(*this), serverStatus));

    m_queryStatus = statusWithLabel(m_queryStatusLabel);
    m_pages->addWidget(WrapPage(Page::Queries, CreateQueriesPage(*this), m_queryStatus));
    m_pages->addWidget(WrapPage(Page::WorldMap, CreateWorldMapPage(*this), nullptr));
    m_pages->addWidget(WrapPage(Page::Charts, CreateChartsPage(*this), nullptr));

    // Raw Log.
    m_rawLog = new RawLogPage(*m_services);
    m_rawStatus = statusWithLabel(m_rawStatusLabel);
    connect(m_rawLog, &RawLogPage::statusChanged, m_rawStatusLabel, &QLabel::setText);
    m_pages->addWidget(WrapPage(Page::RawLog, m_rawLog, m_rawStatus));
    // Log Data is index 0 as long as the addWidget calls follow the Page order.
    m_pages->setCurrentIndex(int(Page::LogData));
}

Page TFmQOMain::CurrentPage() const {
    // Valid only because stacked indexes and Page values line up.
    return static_cast<Page>(m_pages->currentIndex());
}

void TFmQOMain::OnViewButton(Page page, bool down) {
    // The unchecking half of an exclusive switch also arrives here and does nothing.
    if (!down) return;
    m_pages->setCurrentIndex(int(page));
    // Any page but the map closes its legends, when a hook is installed.
    if (page != Page::WorldMap && m_closeLegends) m_closeLegends();
    // setChecked does not emit triggered, so this keeps the menu in step without calling
    // ChooseViewMenu.
    m_viewMenu[int(page)]->setChecked(true);
    emit pageChanged(page);
}

void TFmQOMain::ChooseViewMenu(Page page) {
    m_viewMenu[int(page)]->setChecked(true);
    // setChecked(true) on an already checked button emits nothing, so the handler is called
    // directly; otherwise the toggle calls it.
    if (m_viewButtons[int(page)]->isChecked())
        OnViewButton(page, true);
    else
        m_viewButtons[int(page)]->setChecked(true);
}

// Same switch as ChooseViewMenu, followed by per-page work.
void TFmQOMain::ShowPage(Page page) {
    if (m_viewButtons[int(page)]->isChecked())
        OnViewButton(page, true);
    else
        m_viewButtons[int(page)]->setChecked(true);
    switch (page) {
        case Page::LogData:
            // Returning to Log Data recounts LOG for the active site.
            if (m_ws.HasActiveSite()) RefreshLogStatus();
            break;
        case Page::WorldMap:
            // The legend is shown again only once a map has been drawn and a hook is installed.
            if (m_mapDrawn && m_showLegend) m_showLegend();
            break;
        case Page::WebServer:
            // The server page re-reads whether a site is selected.
            m_commands.SetSiteSelected(m_ws.HasActiveSite());
            break;
        default:
            break;
    }
}

void TFmQOMain::SetLegendHooks(std::function<void()> closeLegends,
                               std::function<void()> showLegend) {
    m_closeLegends = std::move(closeLegends);
    m_showLegend = std::move(showLegend);
}

// ---- menus and tool bars -------------------------------------------------------------------

void TFmQOMain::CreateMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MenuBar"));
    auto addMenu = [bar](const QString& text, QMenu* menu) {
        menu->setTitle(text);
        // "&Log File" becomes "menuLogFile", "S&ettings" becomes "menuSettings".
        menu->setObjectName(QStringLiteral("menu") + QString(text).remove('&').remove(' '));
        bar->addMenu(menu);
    };

    auto* logMenu = new QMenu(this);
    logMenu->addAction(MirrorAction(Command::DownloadAndImport, "&Download and Import", logMenu));
    logMenu->addAction(MirrorAction(Command::DownloadOnly, "Download &Only", logMenu));
    logMenu->addAction(MirrorAction(Command::ImportOnly, "&Import Only", logMenu));
    // The desktop's way out: Exit in the first menu, with Ctrl+Q.
    logMenu->addSeparator();
    QAction* exit = logMenu->addAction(QStringLiteral("E&xit"));
    exit->setObjectName(QStringLiteral("actExit"));
    exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // ApplicationShortcut makes Ctrl+Q work from any window of the application; close() leads to
    // closeEvent, which saves the window state.
    exit->setShortcutContext(Qt::ApplicationShortcut);
    connect(exit, &QAction::triggered, this, &QWidget::close);
    addMenu("&Log File", logMenu);

    auto* sitesMenu = new QMenu(this);
    m_siteMenu = new QMenu(QStringLiteral("Select Web Site"), sitesMenu);
    // The submenu's own action is kept so ApplyEnablingRules can enable or disable the whole
    // submenu.
    m_selectSiteItem = sitesMenu->addMenu(m_siteMenu);
    // Sites change in dialogs and from the command line of another process: the list is read
    // again whenever it opens.
    connect(m_siteMenu, &QMenu::aboutToShow, this, &TFmQOMain::BuildSiteMenu);
    sitesMenu->addAction(
        MirrorAction(Command::SiteMaintenance, "Site File Maintenance", sitesMenu));
    // Exclusive, so one site item is checked at a time.
    m_siteGroup = new QActionGroup(this);
    addMenu("&Sites", sitesMenu);

    auto* viewMenu = new QMenu(this);
    // The menu shows the same view items made in CreateActions.
    for (QAction* item : m_viewMenu) viewMenu->addAction(item);
    addMenu("&View", viewMenu);

    auto* utilities = new QMenu(this);
    utilities->addAction(MirrorAction(Command::Purge, "&Purge Log Data", utilities));
    utilities->addAction(
        MirrorAction(Command::VerifyRepair, "&Verify / Repair Data Files", utilities));
    utilities->addAction(
        MirrorAction(Command::ViewCountries, "View &Country / Domain List", utilities));
    utilities->addAction(MirrorAction(Command::ViewDnsData, "View DNS Data", utilities));
    utilities->addAction(MirrorAction(Command::DocumentNames, "&Document / File Names", utilities));
    utilities->addAction(MirrorAction(Command::Whois, "Whois Query", utilities));
    // These actions go in as they are, with their command captions, instead of a mirror with its
    // own text.
    utilities->addAction(action(Command::ExportDns));
    utilities->addAction(action(Command::ImportDns));
    utilities->addAction(action(Command::CountriesByAddress));
    addMenu("&Utilities", utilities);

    auto* reports = new QMenu(this);
    reports->addAction(MirrorAction(Command::BuildReport, "Build Report", reports));
    reports->addAction(MirrorAction(Command::PreviewReport, "Preview Report", reports));
    reports->addAction(MirrorAction(Command::DistributeReport, "Distribute Report", reports));
    reports->addAction(action(Command::PublishReportToWeb));
    addMenu("&Reports", reports);

    auto* settings = new QMenu(this);
    settings->addAction(MirrorAction(Command::Preferences, "Preferences", settings));
    settings->addAction(
        MirrorAction(Command::MaintainDistribution, "Report Distribution", settings));
    settings->addAction(action(Command::PublishingOptionsMenu));
    addMenu("S&ettings", settings);

    auto* help = new QMenu(this);
    help->addAction(MirrorAction(Command::Help, "&Help", help));
    help->addAction(action(Command::About));
    addMenu("&Help", help);
}

void TFmQOMain::CreateToolBars() {
    auto* commands = addToolBar(QStringLiteral("Commands"));
    commands->setObjectName(QStringLiteral("CommandBar"));
    // Adds the actions of one group in order; separators are added between groups.
    auto add = [commands, this](std::initializer_list<Command> group) {
        for (Command c : group) commands->addAction(action(c));
    };
    add({Command::DownloadAndImport, Command::DownloadOnly, Command::ImportOnly});
    commands->addSeparator();
    add({Command::ResolveIP, Command::Whois});
    commands->addSeparator();
    add({Command::SiteMaintenance, Command::SelectWebSite});
    commands->addSeparator();
    add({Command::Purge, Command::VerifyRepair, Command::ViewCountries, Command::ViewDnsData,
         Command::DocumentNames});
    commands->addSeparator();
    add({Command::Preferences, Command::Help});

    auto* views = addToolBar(QStringLiteral("Select View"));
    views->setObjectName(QStringLiteral("ViewBar"));
    views->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (QAction* button : m_viewButtons) views->addAction(button);

    // Three bars of buttons do not fit one row of the default window: reporting goes below.
    addToolBarBreak();
    auto* reporting = addToolBar(QStringLiteral("Reporting and Publishing"));
    reporting->setObjectName(QStringLiteral("ReportingBar"));
    for (Command c : {Command::BuildReport, Command::PreviewReport, Command::DistributeReport,
                      Command::PublishReports})
        reporting->addAction(action(c));
    reporting->addSeparator();
    reporting->addAction(action(Command::MaintainDistribution));
    reporting->addAction(action(Command::PublishingOptions));
}

// ---- status lines --------------------------------------------------------------------------

// Counting a LOG of millions of hits takes a noticeable time, so it runs on a worker with its
// own connection and the line changes when the count arrives. A refresh asked for while one
// runs counts again afterwards (the table or the site may have changed meanwhile).
void TFmQOMain::RefreshLogStatus() {
    // Created on first use; the destructor deletes it.
    if (!m_logCount) m_logCount = new BackgroundJob(this);
    // A request during a count only sets the flag; the count's finish callback starts the next
    // one.
    if (m_logCount->Running()) {
        m_logCountAgain = true;
        return;
    }
    // With no active site the line is cleared and no count starts.
    if (!m_ws.HasActiveSite()) {
        m_logStatusLabel->clear();
        return;
    }
    // Shared by the worker, which writes it, and the finish callback, which reads it. It stays
    // empty when the connection fails, and the label then keeps its text.
    auto count = std::make_shared<std::optional<int64_t>>();
    // The snapshot is taken here so the worker thread reads nothing of m_ws.
    const store::WorkspaceSnapshot snap = m_ws.Snapshot();
    m_logCount->Start(
        [snap, count](JobProgress&) {
            Result<store::Database> db = store::Workspace::Connect(snap);
            // A failed query gives 0, shown as "0 Log Records".
            if (db) *count = db->QueryInt("SELECT count(*) FROM log_db.LOG").value_or(0);
        },
        [this, count, site = snap.site.name](std::exception_ptr) {
            // A count asked for meanwhile replaces this result, which is dropped unshown.
            if (m_logCountAgain) {
                m_logCountAgain = false;
                RefreshLogStatus();
                return;
            }
            // Drops a count of a site that is no longer active: a count of site A finishing after
            // switching to B leaves the line alone.
            if (*count && m_ws.active().name == site)
                m_logStatusLabel->setText(ToQ(FormatCount(**count)) +
                                          QStringLiteral(" Log Records"));
        });
}

void TFmQOMain::WaitForLogStatus() {
    while (m_logCount && m_logCount->Running()) m_logCount->Wait();
}

QString TFmQOMain::LogStatus() const {
    return m_logStatusLabel->text();
}
void TFmQOMain::SetQueryStatus(const QString& text) {
    m_queryStatusLabel->setText(text);
}
QString TFmQOMain::QueryStatus() const {
    return m_queryStatusLabel->text();
}

void TFmQOMain::SetServerStatus(int panel, const QString& text) {
    // Indexes outside 0 to 2 are ignored; ServerStatus gives an empty string for them.
    if (panel >= 0 && panel < 3) m_serverPanels[panel]->setText(text);
}

QString TFmQOMain::ServerStatus(int panel) const {
    return panel >= 0 && panel < 3 ? m_serverPanels[panel]->text() : QString();
}

QString TFmQOMain::RawLogStatus() const {
    return m_rawStatusLabel->text();
}

// ---- sites ---------------------------------------------------------------------------------

bool TFmQOMain::SitesHaveRows() {
    auto sites = m_ws.ListSites();
    // A failed listing counts as no sites.
    return sites.ok() && !sites.value().empty();
}

void TFmQOMain::UpdateCaption() {
    // For a site named "Main" the caption is "Quillorbit [ Main ]".
    if (m_ws.HasActiveSite())
        setWindowTitle(QStringLiteral("Quillorbit [ ") + ToQ(m_ws.active().name) +
                       QStringLiteral(" ]"));
    else
        setWindowTitle(QStringLiteral("Quillorbit"));
}

void TFmQOMain::ApplyEnablingRules() {
    m_commands.SetSitesHaveRows(SitesHaveRows());
    // The "Select Web Site" submenu is usable only when sites exist.
    m_selectSiteItem->setEnabled(m_commands.SitesHaveRows());
}

void TFmQOMain::UpdateForActiveSite() {
    // The server panels described the previous site.
    for (int i = 0; i < 3; ++i) SetServerStatus(i, QString());
    m_commands.SetSiteSelected(m_ws.HasActiveSite());
    // A site to work on: importing and resolving are possible again.
    if (m_ws.HasActiveSite()) m_commands.SiteBecameActive();
    RefreshLogStatus();
    UpdateCaption();
    // A site may have been added, renamed or deleted with the change.
    BuildSiteMenu();
    // Emitted through the services object so anything connected there learns of the new site.
    emit m_services->activeSiteChanged();
}

bool TFmQOMain::SelectActiveSite(const QString& name) {
    // Indexes that an import killed midway left out come back before anything reads the
    // site (or after the import still building them has finished): on a worker, with the
    // progress window, never on this thread.
    const auto siteDir = m_ws.SiteDataDir(name.toStdString());
    if (store::SiteIndexesMissing(siteDir)) {
        WorkOptions cancellable;
        cancellable.cancellable = true;
        const Status restored = RunWithProgress(
            m_services->progressWindow(), QStringLiteral("Building Indexes..."), cancellable,
            [&](Progress& p) { return store::RestoreSiteIndexes(siteDir, &p); });
        // Cancelling is not an error: the site is selected with the indexes still missing.
        if (!restored.ok() && restored.code() != StatusCode::kCancelled) {
            m_services->ShowError(QStringLiteral("error.wav"), ToQ(restored.message()));
            return false;
        }
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // While set, SiteMaintenance returns at once.
    m_switchingSite = true;
    Status s = m_ws.SelectActiveSite(name.toStdString());
    m_switchingSite = false;
    // Cursor restored on both paths, before any error is shown.
    QApplication::restoreOverrideCursor();
    if (!s.ok()) {
        m_services->ShowError(QStringLiteral("error.wav"), ToQ(s.message()));
        return false;
    }
    // Only a successful switch updates the status lines, caption, site menu and commands.
    UpdateForActiveSite();
    return true;
}

void TFmQOMain::BuildSiteMenu() {
    // The menu is rebuilt also from inside one of its items' handlers (choosing a site): the
    // old items go once that handler has returned.
    for (QAction* a : m_siteMenu->actions()) {
        m_siteMenu->removeAction(a);
        m_siteGroup->removeAction(a);
        // deleteLater, because this can run inside the handler of one of these items.
        a->deleteLater();
    }
    auto sites = m_ws.ListSites();
    if (!sites.ok()) return;
    const QIcon icon = style()->standardIcon(QStyle::SP_DriveNetIcon);
    for (const store::Site& site : sites.value()) {
        const QString name = ToQ(site.name);
        // Menus treat "&" as an accelerator mark; double it so the caption is the name.
        QAction* item =
            m_siteMenu->addAction(icon, QString(name).replace('&', QStringLiteral("&&")));
        item->setData(name);
        item->setCheckable(true);
        // Compares raw names, so the active site's item starts checked.
        item->setChecked(site.name == m_ws.active().name);
        m_siteGroup->addAction(item);
        connect(item, &QAction::triggered, this, [this, item, name] {
            // Checks the chosen item at once; on success UpdateForActiveSite rebuilds the menu
            // from the new active site.
            item->setChecked(true);
            SelectActiveSite(name);
        });
    }
}

// ---- commands of this window ---------------------------------------------------------------

void TFmQOMain::SiteMaintenance() {
    // No site editing while a site is being switched.
    if (m_switchingSite) return;
    {
        // The dialog is scoped so it is destroyed before the menu and rules are rebuilt.
        TFmWebSites dialog(*m_services);
        dialog.exec();
    }
    BuildSiteMenu();
    ApplyEnablingRules();
    // A site counts as selected only when sites exist and one is active, since the dialog may have
    // deleted it.
    m_commands.SetSiteSelected(m_commands.SitesHaveRows() && m_ws.HasActiveSite());
}

void TFmQOMain::SelectWebSiteDialog() {
    TFmSelectSite dialog(*m_services);
    // An empty selection is treated like a cancel.
    if (dialog.exec() == QDialog::Accepted && !dialog.SelectedSite().isEmpty()) {
        SelectActiveSite(dialog.SelectedSite());
        // The last report belongs to the previous site.
        m_commands.SetReportBuilt(false);
    }
    // Runs whether or not the dialog was accepted.
    m_commands.SetSiteSelected(m_ws.HasActiveSite());
}

void TFmQOMain::Preferences() {
    TFmOptions dialog(*m_services);
    dialog.exec();
    // The dialog may change the short date format, so it is applied again.
    ApplyShortDateFormat(m_ws.settings());
}

void TFmQOMain::ShowAbout() {
    TFmAbout about(*m_services);
    about.exec();
}

void TFmQOMain::OpenRawLog() {
    const QString start =
        ToQ(m_ws.HasActiveSite() ? m_ws.active().logDir.string() : m_ws.LogsDir().string());
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Open"), start,
                                                      QStringLiteral("All Files (*)"));
    if (!file.isEmpty()) LoadRawLog(file);
}

bool TFmQOMain::LoadRawLog(const QString& fileName) {
    QString error;
    // Load fills `error` on failure; the status label is set from the page on both outcomes.
    const bool ok = m_rawLog->Load(fileName, &error);
    if (!ok)
        m_services->Warn(QStringLiteral("alert.wav"),
                         QStringLiteral("Error loading file: ") + error);
    m_rawStatusLabel->setText(m_rawLog->StatusText());
    return ok;
}

void TFmQOMain::CloseRawLog() {
    m_rawLog->Close();
    m_rawStatusLabel->clear();
}

// ---- activation, keys, window state --------------------------------------------------------

void TFmQOMain::FirstActivation() {
    // Runs once, on the first show only.
    if (!m_firstActivation) return;
    m_firstActivation = false;
    // With sites there is nothing to set up.
    if (SitesHaveRows()) return;
    m_commands.SetSiteSelected(false);
    if (m_services->Ask(
            QStringLiteral("alert.wav"),
            QStringLiteral(
                "You must set up your website information before using Quillorbit.  Do you "
                "want to set up the information now ?")))
        RunCommand(Command::SiteMaintenance);
}

void TFmQOMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A zero-delay timer runs the question after the show event returns, so the window is on
    // screen first.
    if (m_firstActivation) QTimer::singleShot(0, this, [this] { FirstActivation(); });
}

bool TFmQOMain::event(QEvent* event) {
    // Each activation re-reads the site list, since sites may change from another process.
    if (event->type() == QEvent::WindowActivate && !m_tablesClosed) ApplyEnablingRules();
    return QMainWindow::event(event);
}

void TFmQOMain::closeEvent(QCloseEvent* event) {
    SaveWindowState();
    QMainWindow::closeEvent(event);
}

bool TFmQOMain::HandleKeyPress(int key, Qt::KeyboardModifiers modifiers) {
    // Alt keys choose a page; a key with no page is passed on.
    const std::optional<Page> page = PageOfAltKey(key, modifiers);
    if (page) ShowPage(*page);
    return page.has_value();
}

bool TFmQOMain::HandleKeyRelease(int key, Qt::KeyboardModifiers modifiers) {
    // Released function keys go to the command state with the page they apply to.
    return m_commands.ReleaseFunctionKey(CurrentPage(), key, modifiers);
}

bool TFmQOMain::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched->isWidgetType()) {
        // The window sees keys before its controls, but not those of other windows (dialogs).
        auto* widget = static_cast<QWidget*>(watched);
        // Keys of dialogs or other top-level windows, and any key while a modal widget is open,
        // pass through.
        if (widget->window() == this && !QApplication::activeModalWidget()) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Auto-repeat is ignored, so holding a key acts once.
            if (!key->isAutoRepeat()) {
                const bool used = type == QEvent::KeyPress
                                      ? HandleKeyPress(key->key(), key->modifiers())
                                      : HandleKeyRelease(key->key(), key->modifiers());
                // A used key goes no further; other keys reach their widget.
                if (used) return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFmQOMain::RestoreWindowState() {
    IniFile ini(m_ws.SettingsPath());
    // Both values are stored as base64; a missing entry decodes to empty and that part is not
    // restored.
    const QByteArray geometry = QByteArray::fromBase64(
        QByteArray::fromStdString(ini.ReadString(kWindowSection, "Geometry")));
    const QByteArray state =
        QByteArray::fromBase64(QByteArray::fromStdString(ini.ReadString(kWindowSection, "State")));
    if (!geometry.isEmpty()) restoreGeometry(geometry);
    if (!state.isEmpty()) restoreState(state);
}

// Called from closeEvent, so each close writes what RestoreWindowState reads back.
void TFmQOMain::SaveWindowState() {
    IniFile ini(m_ws.SettingsPath());
    ini.WriteString(kWindowSection, "Geometry", saveGeometry().toBase64().toStdString());
    ini.WriteString(kWindowSection, "State", saveState().toBase64().toStdString());
}

}  // namespace quill::app
