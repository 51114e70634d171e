// The main window: first start, enabling rules, keys, pages, status lines, Verify / Repair,
// the raw log view and help.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <fstream>
#include <optional>

#include "app/commands/command_files.h"
#include "app/date_format.h"
#include "app/import/purge_dialog.h"
#include "app/logview/log_view.h"
#include "app/progress_window.h"
#include "app/rawlog/raw_log_model.h"
#include "app/rawlog/raw_log_page.h"
#include "app/web_sites_dialog.h"
#include "app_fixture.h"
#include "store/schema.h"
#include "store/sites.h"

namespace quill::app::test {
namespace {

// The question as FakePrompter records it: "ask " followed by the text.
const std::string kSetUpQuestion =
    "ask You must set up your website information before using Quillorbit.  Do you want to set up "
    "the "
    "information now ?";

TEST_F(AppTest, FirstStartWithoutSitesAsksAndYesOpensWebSiteMaintenance) {
    TFmQOMain& w = Window();
    m_prompter->answers = {true};
    QString seenCaption;
    // The dialog is modal: look at it from the event loop and close it.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<TFmWebSites*>(QApplication::activeModalWidget())) {
            seenCaption = dialog->windowTitle();
            dialog->CloseDialog();
        }
    });
    w.FirstActivation();
    EXPECT_EQ(seenCaption, "Web Site Maintenance");
    EXPECT_TRUE(HasEvent(kSetUpQuestion));
    EXPECT_EQ(CueBefore(kSetUpQuestion), "cue alert.wav");
    // Closing the dialog without making a site leaves Connect disabled.
    EXPECT_FALSE(w.action(Command::ConnectToServer)->isEnabled());

    // Asked once only.
    ClearEvents();
    // A second activation records neither a cue nor a question.
    w.FirstActivation();
    EXPECT_TRUE(events().empty());
}

TEST_F(AppTest, FirstStartAnsweredNoOpensNothingAndWithSitesAsksNothing) {
    {
        TFmQOMain& w = Window();
        m_prompter->answers = {false};
        bool opened = false;
        // If a modal widget had opened, the timer would find it; answering No opens none.
        QTimer::singleShot(0, [&] { opened = QApplication::activeModalWidget() != nullptr; });
        w.FirstActivation();
        QApplication::processEvents();
        EXPECT_FALSE(opened);
        EXPECT_TRUE(HasEvent(kSetUpQuestion));
    }
    // The window is rebuilt after the site exists, so it starts with a site.
    m_window.reset();
    AddSite("alpha");
    ClearEvents();
    Window().FirstActivation();
    EXPECT_TRUE(events().empty());
}

TEST_F(AppTest, StartWithoutSitesDisablesImportResolveAndTheButtonBars) {
    TFmQOMain& w = Window();
    // Handlers as the features would install them.
    for (Command c : {Command::ImportOnly, Command::ResolveIP, Command::QueryRun, Command::MapDraw,
                      Command::ChartRefresh, Command::BuildReport}) {
        // A command with no handler is never enabled, so each gets an empty one.
        w.SetHandler(c, [] {});
        // Whatever state a feature gave the command, only the rules under test decide here.
        if (c != Command::ImportOnly && c != Command::ResolveIP)
            w.services().SetCommandEnabled(c, true);
    }
    EXPECT_FALSE(w.action(Command::ImportOnly)->isEnabled());
    EXPECT_FALSE(w.action(Command::ResolveIP)->isEnabled());
    EXPECT_FALSE(w.action(Command::DownloadAndImport)->isEnabled());
    EXPECT_FALSE(w.action(Command::QueryRun)->isEnabled());
    EXPECT_FALSE(w.action(Command::MapDraw)->isEnabled());
    EXPECT_FALSE(w.action(Command::ChartRefresh)->isEnabled());
    // The site selection submenu needs at least one site row.
    EXPECT_FALSE(w.selectSiteMenuItem()->isEnabled());
    EXPECT_TRUE(w.action(Command::BuildReport)->isEnabled());
    EXPECT_EQ(w.windowTitle(), "Quillorbit");
    // With no active site the title carries no name and there is no log count.
    EXPECT_EQ(w.LogStatus(), "");

    AddSite("alpha");
    // The window is told about the new site, and the rules are applied again, by these explicit
    // calls.
    w.UpdateForActiveSite();
    w.ApplyEnablingRules();
    EXPECT_TRUE(w.action(Command::QueryRun)->isEnabled());
    EXPECT_TRUE(w.action(Command::MapDraw)->isEnabled());
    EXPECT_TRUE(w.action(Command::ChartRefresh)->isEnabled());
    EXPECT_TRUE(w.selectSiteMenuItem()->isEnabled());
    EXPECT_TRUE(w.action(Command::ImportOnly)->isEnabled());
    EXPECT_EQ(w.windowTitle(), "Quillorbit [ alpha ]");
    // The log count is worked out in the background; reading it before it finishes would give the
    // old text.
    w.WaitForLogStatus();
    EXPECT_EQ(w.LogStatus(), "0 Log Records");
}

TEST_F(AppTest, CommandsOfUnbuiltFeaturesStayDisabledAndOwnCommandsWork) {
    AddSite("alpha");
    TFmQOMain& w = Window();
    // Built here.
    for (Command c :
         {Command::SiteMaintenance, Command::SelectWebSite, Command::Preferences,
          Command::VerifyRepair, Command::Help, Command::About, Command::OpenLog, Command::CloseLog,
          Command::PublishReportToWeb, Command::PublishingOptionsMenu})
        EXPECT_TRUE(w.action(c)->isEnabled()) << int(c);
    // Download waits for a connection, preview and distribution for a built report.
    for (Command c : {Command::DownloadAndImport, Command::DownloadOnly, Command::PreviewReport,
                      Command::DistributeReport})
        EXPECT_FALSE(w.action(c)->isEnabled()) << int(c);
    // A handler alone does not enable Preview; its own state must be set on as well.
    w.SetHandler(Command::PreviewReport, [] {});
    EXPECT_FALSE(w.action(Command::PreviewReport)->isEnabled());
    w.services().SetCommandEnabled(Command::PreviewReport, true);
    EXPECT_TRUE(w.action(Command::PreviewReport)->isEnabled());
}

TEST_F(AppTest, FunctionKeysFollowThePage) {
    AddSite("alpha");
    TFmQOMain& w = Window();
    std::vector<std::string> ran;
    // Each handler appends its name to ran, which it captures by reference.
    auto record = [&](const char* name) { return [&ran, name] { ran.push_back(name); }; };
    w.SetHandler(Command::QueryOpen, record("query open"));
    w.SetHandler(Command::QueryRun, record("query run"));
    w.SetHandler(Command::QueryPrint, record("query print"));
    w.SetHandler(Command::MapPrint, record("map print"));
    w.SetHandler(Command::MapDraw, record("map draw"));
    w.SetHandler(Command::MapSelect, record("map select"));
    w.SetHandler(Command::ChartRefresh, record("chart refresh"));
    w.SetHandler(Command::ChartSelect, record("chart select"));
    // Installed features may keep commands off until they have something to work on.
    for (Command c :
         {Command::QueryOpen, Command::QueryRun, Command::QueryPrint, Command::MapPrint,
          Command::MapDraw, Command::MapSelect, Command::ChartRefresh, Command::ChartSelect})
        w.services().SetCommandEnabled(c, true);

    struct Case {
        Page page;
        Qt::Key key;
        const char* expected;  // nullptr: nothing runs
    };
    // F9 on Queries runs nothing here because QueryExport was given no handler.
    const Case cases[] = {
        {Page::LogData, Qt::Key_F4, nullptr},        {Page::WebServer, Qt::Key_F2, nullptr},
        {Page::Queries, Qt::Key_F2, "query open"},   {Page::Queries, Qt::Key_F4, "query run"},
        {Page::Queries, Qt::Key_F8, "query print"},  {Page::Queries, Qt::Key_F9, nullptr},
        {Page::WorldMap, Qt::Key_F2, "map print"},   {Page::WorldMap, Qt::Key_F4, "map draw"},
        {Page::WorldMap, Qt::Key_F6, "map select"},  {Page::WorldMap, Qt::Key_F7, nullptr},
        {Page::Charts, Qt::Key_F3, "chart refresh"}, {Page::Charts, Qt::Key_F4, "chart select"},
        {Page::Charts, Qt::Key_F5, nullptr},         {Page::RawLog, Qt::Key_F3, nullptr},
    };
    for (const Case& c : cases) {
        w.ShowPage(c.page);
        ran.clear();
        // Function keys act on release, not on press.
        QTest::keyRelease(&w, c.key);
        if (c.expected) {
            EXPECT_EQ(ran, std::vector<std::string>{c.expected}) << int(c.page) << " " << c.key;
        } else {
            EXPECT_TRUE(ran.empty()) << int(c.page) << " " << c.key;
        }
    }

    // A disabled Run button: F4 on the Queries page does nothing ...
    w.services().SetCommandEnabled(Command::QueryRun, false);
    w.ShowPage(Page::Queries);
    ran.clear();
    QTest::keyRelease(&w, Qt::Key_F4);
    // The Queries keys follow their command's enabled state, so a disabled Run ignores F4.
    EXPECT_TRUE(ran.empty());
    // ... while F4 on the map page draws even with the map buttons disabled.
    w.services().SetCommandEnabled(Command::MapDraw, false);
    w.ShowPage(Page::WorldMap);
    QTest::keyRelease(&w, Qt::Key_F4);
    // The map keys run their command whatever its state.
    EXPECT_EQ(ran, std::vector<std::string>{"map draw"});
    // A key press alone runs nothing.
    ran.clear();
    // Only the release runs the command; the press alone is ignored.
    QTest::keyPress(&w, Qt::Key_F4);
    EXPECT_TRUE(ran.empty());
}

TEST_F(AppTest, AltKeysChangePagesWithTheirRules) {
    AddSite("alpha");
    TFmQOMain& w = Window();
    int shown = 0, closed = 0;
    // The first hook counts legend closes and the second counts legend shows.
    w.SetLegendHooks([&] { ++closed; }, [&] { ++shown; });

    struct Case {
        Qt::Key key;
        Page page;
    };
    for (const Case& c : {Case{Qt::Key_W, Page::WebServer}, Case{Qt::Key_Q, Page::Queries},
                          Case{Qt::Key_C, Page::Charts}, Case{Qt::Key_M, Page::WorldMap},
                          Case{Qt::Key_O, Page::LogData}}) {
        // Alt letters act on key press, and each switches both the view button and the View menu
        // item.
        QTest::keyPress(&w, c.key, Qt::AltModifier);
        EXPECT_EQ(w.CurrentPage(), c.page);
        EXPECT_TRUE(w.viewButton(c.page)->isChecked());
        EXPECT_TRUE(w.viewMenuItem(c.page)->isChecked());
    }
    // Map not drawn: no legend.
    EXPECT_EQ(shown, 0);

    // Once the map is drawn, arriving on the map page shows the legend.
    w.SetMapDrawn(true);
    QTest::keyPress(&w, Qt::Key_M, Qt::AltModifier);
    EXPECT_EQ(shown, 1);
    closed = 0;
    // Leaving the map page closes the legend and reloads the log count.
    QTest::keyPress(&w, Qt::Key_O, Qt::AltModifier);
    EXPECT_EQ(closed, 1);
    w.WaitForLogStatus();
    EXPECT_EQ(w.LogStatus(), "0 Log Records");

    // The View menu's Map View shows the page and leaves the legends alone.
    shown = closed = 0;
    // The View menu shows the page without the legend hooks that the Alt keys call.
    w.ChooseViewMenu(Page::WorldMap);
    EXPECT_EQ(w.CurrentPage(), Page::WorldMap);
    EXPECT_TRUE(w.viewButton(Page::WorldMap)->isChecked());
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(closed, 0);

    // Letter case does not matter; Alt+L is left to the menu buttons.
    QTest::keyPress(&w, Qt::Key_Q, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.CurrentPage(), Page::Queries);
    // HandleKeyPress returns false for Alt+L, so the key goes on to the menu bar.
    EXPECT_FALSE(w.HandleKeyPress(Qt::Key_L, Qt::AltModifier));
}

TEST_F(AppTest, WebServerPageEnablesConnectOnlyWithAnActiveSite) {
    TFmQOMain& w = Window();
    // Given a handler, Connect depends only on having an active site.
    w.SetHandler(Command::ConnectToServer, [] {});
    w.ShowPage(Page::WebServer);
    EXPECT_FALSE(w.action(Command::ConnectToServer)->isEnabled());
    AddSite("alpha");
    // Showing the page again applies the rules with the new site.
    w.ShowPage(Page::WebServer);
    EXPECT_TRUE(w.action(Command::ConnectToServer)->isEnabled());
}

TEST_F(AppTest, SiteSubmenuSelectsTheSite) {
    AddSite("beta");
    // The site created last becomes the active one; the submenu still lists the sites by name.
    AddSite("alpha");  // created last: active
    TFmQOMain& w = Window();
    // Switching site must clear this server status line.
    w.SetServerStatus(0, "File Imported");
    QStringList captions;
    QAction* beta = nullptr;
    for (QAction* a : w.siteMenu()->actions()) {
        captions << a->text();
        if (a->text() == "beta") beta = a;
        EXPECT_EQ(a->isChecked(), a->text() == "alpha");
    }
    EXPECT_EQ(captions, QStringList({"alpha", "beta"}));
    ASSERT_TRUE(beta);
    int changed = 0;
    QObject::connect(&w.services(), &AppServices::activeSiteChanged, [&] { ++changed; });
    // Triggering the menu item makes beta active, renames the window and signals the change once.
    beta->trigger();
    EXPECT_EQ(m_ws->active().name, "beta");
    EXPECT_EQ(w.windowTitle(), "Quillorbit [ beta ]");
    EXPECT_TRUE(beta->isChecked());
    EXPECT_EQ(w.ServerStatus(0), "");
    EXPECT_EQ(changed, 1);
}

TEST_F(AppTest, VerifyRepairRunsWithItsProgressWindowAndClosesIt) {
    AddSite("alpha");
    // The installed tables are there too, so the check finds nothing to repair.
    ASSERT_TRUE(store::CreateQueriesTable(m_ws->DataDir()).ok());
    ASSERT_TRUE(store::CreateCountriesTable(m_ws->DataDir()).ok());
    TFmQOMain& w = Window();
    TFmQueryProgress& progress = w.services().progressWindow();
    const QString before = progress.Caption();
    QStringList captions;
    bool shownDuringRun = false;
    // Records every caption the progress window takes and whether it was visible at that moment;
    // returning false lets the event go on.
    struct TitleSpy : QObject {
        QStringList* captions;
        bool* shown;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::WindowTitleChange) {
                captions->append(static_cast<QWidget*>(o)->windowTitle());
                *shown = *shown || static_cast<QWidget*>(o)->isVisible();
            }
            return false;
        }
    } spy;
    spy.captions = &captions;
    spy.shown = &shownDuringRun;
    progress.installEventFilter(&spy);

    int reopened = 0;
    QObject::connect(&w.services(), &AppServices::queriesMayReopen, [&] { ++reopened; });
    m_prompter->answers = {true};
    // The queued answer Yes lets verification run.
    const std::optional<store::VerifyResult> result = VerifyAndRepair(w);
    progress.removeEventFilter(&spy);

    const std::string question =
        "ask This procedure will test the integrity of your data files and repair corrupt data, if "
        "necessary.\nFor large databases, this procedure may take several minutes.  Do you want to "
        "continue ?";
    EXPECT_TRUE(HasEvent(question));
    EXPECT_TRUE(captions.contains("Verifying Sites.DAT...")) << captions.join("|").toStdString();
    EXPECT_TRUE(
        captions.filter(QRegularExpression("^Verifying the hits of site .+\\.\\.\\.$")).size() == 1)
        << captions.join("|").toStdString();
    EXPECT_TRUE(shownDuringRun);
    EXPECT_FALSE(progress.isVisible());
    // The progress window is hidden again and gets back its earlier caption.
    EXPECT_EQ(progress.Caption(), before);
    // The features were told that the tables are open again.
    EXPECT_EQ(reopened, 1);
    // The outcome is said, also when nothing was wrong.
    EXPECT_EQ(CueBefore("info The data files were checked; no damage was found."), "cue alert.wav");
    // The outcome message is the last event.
    EXPECT_EQ(events().back(), "info The data files were checked; no damage was found.");
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->checked.empty());
    // The tables are attached again to the window's connection.
    EXPECT_EQ(m_ws->LogRecordCount(), 0);

    // No: nothing runs.
    ClearEvents();
    m_prompter->answers = {false};
    EXPECT_FALSE(VerifyAndRepair(w).has_value());
    // Answering No leaves only the alert cue and the question, and no result.
    EXPECT_EQ(events().size(), 2u);  // the cue and the question
}

TEST_F(AppTest, RawLogViewLoadsCountsAndCloses) {
    TFmQOMain& w = Window();
    const auto file = m_dir.path() / "access.log";
    // The mixed line endings are read alike: the "\r\n" is not part of line two.
    std::ofstream(file) << "line one\nline two\r\nline three\n";
    EXPECT_TRUE(w.LoadRawLog(QString::fromStdString(file.string())));
    w.rawLogPage()->model()->WaitForIndex();
    EXPECT_EQ(w.RawLogStatus(), "3 Lines");
    EXPECT_EQ(w.rawLogPage()->model()->Line(0), "line one");
    EXPECT_EQ(w.rawLogPage()->model()->Line(1), "line two");

    // A file that cannot be read: the message, and the lines still in the view are counted.
    ClearEvents();
    // A file that cannot be read leaves the previous lines and their count in place.
    EXPECT_FALSE(w.LoadRawLog(QString::fromStdString((m_dir.path() / "missing.log").string())));
    ASSERT_EQ(events().size(), 2u);
    EXPECT_EQ(events()[0], "cue alert.wav");
    EXPECT_EQ(events()[1].rfind("warning Error loading file: ", 0), 0u) << events()[1];
    EXPECT_EQ(w.RawLogStatus(), "3 Lines");

    // Counts read with thousands separators, as everywhere in the window.
    {
        std::ofstream big(m_dir.path() / "big.log");
        // 1234 lines are shown as "1,234 Lines".
        for (int i = 0; i < 1234; ++i) big << "line\n";
    }
    EXPECT_TRUE(w.LoadRawLog(QString::fromStdString((m_dir.path() / "big.log").string())));
    w.rawLogPage()->model()->WaitForIndex();
    EXPECT_EQ(w.RawLogStatus(), "1,234 Lines");

    // Closing the log empties the model and the status line.
    w.action(Command::CloseLog)->trigger();
    EXPECT_EQ(w.rawLogPage()->model()->LineCount(), 0);
    EXPECT_EQ(w.RawLogStatus(), "");
}

TEST_F(AppTest, HelpOpensTheShippedPages) {
    TFmQOMain& w = Window();
    std::filesystem::create_directories(m_ws->HelpDir());
    std::ofstream(m_ws->HelpDir() / "index.html") << "<html></html>";
    w.action(Command::Help)->trigger();
    const std::string expected =
        "open " +
        QUrl::fromLocalFile(QString::fromStdString((m_ws->HelpDir() / "index.html").string()))
            .toString()
            .toStdString();
    EXPECT_TRUE(HasEvent(expected));
    // Beside it, which commands this version has and which come later.
    std::ifstream commands(m_ws->HelpDir() / "commands.html");
    const std::string page((std::istreambuf_iterator<char>(commands)), {});
    // Help also writes commands.html, which lists the available commands before this heading.
    const auto later = page.find("Coming with later versions");
    ASSERT_NE(later, std::string::npos);
    EXPECT_LT(page.find("<li>Settings</li>"), later);
    // With an empty handler, Publish Report to Web counts as not built, so the next Help lists it
    // among the later commands.
    w.SetHandler(Command::PublishReportToWeb, {});
    w.action(Command::Help)->trigger();
    std::ifstream again(m_ws->HelpDir() / "commands.html");
    const std::string second((std::istreambuf_iterator<char>(again)), {});
    EXPECT_GT(second.find("<li>Publish Report to Web</li>"), second.find("Coming with later"));
}

TEST_F(AppTest, WindowStateIsKeptInTheSettingsFile) {
    {
        TFmQOMain& w = Window();
        w.resize(640, 480);
        // The size goes to the settings file, and a new window reads it back in
        // RestoreWindowState.
        w.SaveWindowState();
    }
    m_window.reset();
    TFmQOMain& again = Window();
    again.RestoreWindowState();
    EXPECT_EQ(again.size(), QSize(640, 480));
}

TEST_F(AppTest, MenuBarHoldsTheMenusAndAltLettersOpenThem) {
    AddSite("alpha");
    TFmQOMain& w = Window();
    w.show();
    w.activateWindow();
    // The window must be active before key clicks reach its shortcuts.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QStringList titles;
    for (QAction* a : w.menuBar()->actions()) titles << a->text();
    EXPECT_EQ(titles, QStringList({"&Log File", "&Sites", "&View", "&Utilities", "&Reports",
                                   "S&ettings", "&Help"}));
    // Each menu's letter is its own: no control of the window claims it (the Log Data page's
    // "&End Date:" took Alt+E from Settings).
    QStringList taken;
    // Visible labels with a buddy and visible buttons claim their Alt letters.
    for (auto* label : w.findChildren<QLabel*>())
        if (label->isVisible() && label->buddy()) taken << label->text();
    for (auto* button : w.findChildren<QAbstractButton*>())
        if (button->isVisible()) taken << button->text();
    for (const QString& text : taken) {
        const int amp = static_cast<int>(text.indexOf('&'));
        // Skips text with no mnemonic, an ampersand at the end, or "&&", which shows a literal
        // ampersand.
        if (amp < 0 || amp + 1 >= text.size() || text[amp + 1] == '&') continue;
        const QChar letter = text[amp + 1].toLower();
        for (QChar menuLetter : {'l', 's', 'v', 'u', 'r', 'e', 'h'})
            EXPECT_NE(letter, menuLetter) << text.toStdString();
    }
    // The first menu ends with Exit, and Ctrl+Q closes the window.
    QMenu* first = w.menuBar()->actions().front()->menu();
    ASSERT_NE(first, nullptr);
    QAction* exit = first->actions().back();
    EXPECT_EQ(exit->text(), "E&xit");
    EXPECT_EQ(exit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Ctrl+Q closes the window, so it is no longer visible.
    QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(AppTest, ToolBarIconsComeFromTheThemeOrTheShippedSet) {
    TFmQOMain& w = Window();
    for (Command c : {Command::DownloadAndImport, Command::DownloadOnly, Command::ImportOnly,
                      Command::Preferences, Command::VerifyRepair, Command::BuildReport})
        EXPECT_FALSE(w.action(c)->icon().isNull()) << w.action(c)->text().toStdString();
    // A download is not a save, and settings are not information.
    EXPECT_NE(w.action(Command::DownloadOnly)->icon().cacheKey(),
              w.action(Command::ImportOnly)->icon().cacheKey());
}

TEST_F(AppTest, SiteSubmenuFollowsSitesCreatedAndDeletedElsewhere) {
    AddSite("alpha");
    TFmQOMain& w = Window();
    auto captions = [&w] {
        // Emitting aboutToShow makes the window rebuild the submenu from the store, as opening the
        // menu would.
        emit w.siteMenu()->aboutToShow();
        QStringList out;
        for (QAction* a : w.siteMenu()->actions()) out << a->text();
        return out;
    };
    EXPECT_EQ(captions(), QStringList({"alpha"}));
    AddSite("beta");
    EXPECT_EQ(captions(), QStringList({"alpha", "beta"}));
    ASSERT_TRUE(store::DeleteSite(*m_ws, "alpha").ok());
    // After a deletion, UpdateForActiveSite rebuilds the submenu without it being opened.
    w.UpdateForActiveSite();
    QStringList after;
    for (QAction* a : w.siteMenu()->actions()) after << a->text();
    EXPECT_EQ(after, QStringList({"beta"}));
}

TEST_F(AppTest, DestructiveQuestionsDefaultToNo) {
    // The real message box prompter; Return presses whatever button is the default.
    MessageBoxPrompter prompter;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        defaultButton = box->standardButton(box->defaultButton());
        QTest::keyClick(box, Qt::Key_Return);
    });
    // Return picks the default button, No, so the answer is false.
    EXPECT_FALSE(prompter.ConfirmDestructive(nullptr, "Delete?"));
    EXPECT_EQ(defaultButton, QMessageBox::No);
}

TEST_F(AppTest, CommandsWithoutASiteSaySo) {
    TFmQOMain& w = Window();
    for (Command c : {Command::Purge, Command::BuildReport}) {
        // A command whose feature installed no handler is skipped.
        if (!w.HasHandler(c)) continue;
        ClearEvents();
        w.RunCommand(c);
        EXPECT_TRUE(HasEvent("warning There is no active web site"))
            << w.action(c)->text().toStdString();
    }
}

TEST_F(AppTest, DatePickersStartAtTheSitesFirstAndLastHit) {
    AddSite("alpha");
    // Three hits out of order: the earliest is 2023-11-05 and the latest is 2024-02-29.
    ASSERT_TRUE(m_ws->db()
                    .Exec("INSERT INTO LOG (USER_NAME, LOG_DATE, LOG_TIME) VALUES"
                          " ('a', '2023-11-05', '10:00:00'), ('b', '2024-02-29', '11:00:00'),"
                          " ('c', '2023-12-24', '12:00:00')")
                    .ok());
    TFmQOMain& w = Window();
    const QString range =
        "Hits from " + ShowDate(QDate(2023, 11, 5)) + " to " + ShowDate(QDate(2024, 2, 29));
    auto* view = qobject_cast<LogView*>(w.pageWidget(Page::LogData));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->begDate()->date(), QDate(2023, 11, 5));
    EXPECT_EQ(view->endDate()->date(), QDate(2024, 2, 29));
    EXPECT_EQ(view->begDate()->displayFormat(), ShortDateDisplayFormat());
    EXPECT_EQ(view->begDate()->toolTip(), range);
    // The purge dialog's pickers start at the same first and last hit.
    TFmPurge purge(w.services(), nullptr);
    EXPECT_EQ(purge.begDate()->date(), QDate(2023, 11, 5));
    EXPECT_EQ(purge.endDate()->date(), QDate(2024, 2, 29));
    EXPECT_EQ(purge.siteRange()->text(), range);
}

TEST_F(AppTest, TheThreeToolBarsFitTheDefaultWindow) {
    TFmQOMain& w = Window();
    w.show();
    QApplication::processEvents();
    for (const char* name : {"CommandBar", "ViewBar", "ReportingBar"}) {
        auto* bar = w.findChild<QToolBar*>(name);
        ASSERT_TRUE(bar) << name;
        // Every button is on the bar, none in an overflow menu.
        for (QAction* a : bar->actions()) {
            if (a->isSeparator()) continue;
            QWidget* button = bar->widgetForAction(a);
            ASSERT_TRUE(button) << name;
            EXPECT_TRUE(button->isVisible()) << name << " " << a->text().toStdString();
        }
    }
    w.hide();
}

}  // namespace
}  // namespace quill::app::test
