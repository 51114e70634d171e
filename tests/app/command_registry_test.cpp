// The main window's commands, rules and keys without a window: this test links no Qt main and
// creates no application object.
#include "app/command_registry.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace quill::app {
namespace {

CommandRegistry WithHandlers(std::vector<Command>* ran) {
    CommandRegistry commands;
    for (const CommandInfo& info : CommandTable())
        commands.SetHandler(info.id, [ran, c = info.id] { ran->push_back(c); });
    return commands;
}

TEST(CommandRegistry, EnabledNeedsAHandlerItsOwnStateAndForBarCommandsSiteRows) {
    CommandRegistry commands;
    std::set<Command> told;
    commands.changed = [&](Command c) { told.insert(c); };
    EXPECT_FALSE(commands.IsEnabled(Command::Purge));  // no handler yet

    int runs = 0;
    commands.SetHandler(Command::Purge, [&] { ++runs; });
    commands.SetHandler(Command::QueryRun, [&] { ++runs; });
    EXPECT_TRUE(commands.IsEnabled(Command::Purge));
    EXPECT_FALSE(commands.IsEnabled(Command::QueryRun));  // Sites has no rows
    told.clear();
    commands.SetSitesHaveRows(true);
    EXPECT_TRUE(commands.IsEnabled(Command::QueryRun));
    commands.SetOwnState(Command::Purge, false);
    EXPECT_FALSE(commands.IsEnabled(Command::Purge));

    // Running ignores the state: the map and chart keys rely on it.
    commands.Run(Command::Purge);
    commands.Run(Command::About);  // no handler: nothing happens
    EXPECT_EQ(runs, 1);

    // The rows told every button bar command (8 query, 5 map, 4 chart) and Purge its own.
    EXPECT_EQ(told.size(), 18u);
    EXPECT_EQ(told.count(Command::ChartSave), 1u);
    EXPECT_EQ(told.count(Command::ConnectToServer), 0u);
}

TEST(CommandRegistry, RulesFollowStartUpSitesConnectionAndReports) {
    std::vector<Command> ran;
    struct Case {
        const char* what;
        bool sitesHaveRows;
        bool siteSelected;
        std::vector<Command> on;
        std::vector<Command> off;
    } cases[] = {
        {"no sites",
         false,
         false,
         {Command::SiteMaintenance, Command::Help, Command::BuildReport},
         {Command::ImportOnly, Command::ResolveIP, Command::DownloadAndImport,
          Command::DownloadOnly, Command::ConnectToServer, Command::PreviewReport,
          Command::DistributeReport, Command::QueryRun, Command::MapDraw}},
        {"a site is active",
         true,
         true,
         {Command::ImportOnly, Command::ResolveIP, Command::ConnectToServer, Command::QueryRun,
          Command::ChartSave},
         {Command::DownloadAndImport, Command::DownloadOnly, Command::PreviewReport,
          Command::DistributeReport}},
        {"sites but none active",
         true,
         false,
         {Command::ImportOnly, Command::QueryOpen},
         {Command::ConnectToServer}},
    };
    for (const Case& c : cases) {
        CommandRegistry commands = WithHandlers(&ran);
        commands.StartUp(c.sitesHaveRows, c.siteSelected);
        for (Command on : c.on) EXPECT_TRUE(commands.IsEnabled(on)) << c.what << " " << int(on);
        for (Command off : c.off)
            EXPECT_FALSE(commands.IsEnabled(off)) << c.what << " " << int(off);
    }

    // The first site set up and made active: importing and resolving come back.
    CommandRegistry commands = WithHandlers(&ran);
    commands.StartUp(false, false);
    commands.SetSitesHaveRows(true);
    commands.SiteBecameActive();
    commands.SetSiteSelected(true);
    for (Command on : {Command::ImportOnly, Command::ResolveIP, Command::ConnectToServer})
        EXPECT_TRUE(commands.IsEnabled(on)) << int(on);
    EXPECT_FALSE(commands.IsEnabled(Command::DownloadOnly));  // still not connected

    // A report built, then another site chosen: the report belonged to the previous one.
    commands.SetReportBuilt(true);
    EXPECT_TRUE(commands.IsEnabled(Command::PreviewReport));
    commands.SetReportBuilt(false);
    EXPECT_FALSE(commands.IsEnabled(Command::PreviewReport));
    EXPECT_FALSE(commands.IsEnabled(Command::DistributeReport));
}

TEST(CommandRegistry, TableCaptionsAndIcons) {
    EXPECT_STREQ(InfoOf(Command::DownloadAndImport).caption, "Download and Import");
    EXPECT_STREQ(InfoOf(Command::QueryExport).caption, "Export (F9)");
    EXPECT_STREQ(InfoOf(Command::CloseLog).caption, "Close Log");
    EXPECT_EQ(InfoOf(Command::VerifyRepair).themeIcon, nullptr);
    EXPECT_STREQ(InfoOf(Command::VerifyRepair).shippedIcon, "verify");
    // Every theme icon has a shipped drawing to fall back on.
    for (const CommandInfo& info : CommandTable()) {
        if (info.themeIcon) {
            EXPECT_NE(info.shippedIcon, nullptr) << info.caption;
        }
    }
}

TEST(CommandRegistry, AltKeysShowPages) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::optional<Page> page;
    } cases[] = {
        {Qt::Key_O, Qt::AltModifier, Page::LogData},
        {Qt::Key_W, Qt::AltModifier, Page::WebServer},
        {Qt::Key_Q, Qt::AltModifier, Page::Queries},
        {Qt::Key_M, Qt::AltModifier, Page::WorldMap},
        {Qt::Key_C, Qt::AltModifier, Page::Charts},
        {Qt::Key_C, Qt::AltModifier | Qt::ShiftModifier, Page::Charts},  // letter case
        {Qt::Key_R, Qt::AltModifier, std::nullopt},                      // no Alt key for Raw Log
        {Qt::Key_L, Qt::AltModifier, std::nullopt},                      // left to the menus
        {Qt::Key_O, Qt::NoModifier, std::nullopt},
        {Qt::Key_O, Qt::AltModifier | Qt::ControlModifier, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PageOfAltKey(c.key, c.modifiers), c.page) << c.key << " " << int(c.modifiers);
}

TEST(CommandRegistry, FunctionKeysRunTheirPagesCommandsAsTheirRulesSay) {
    std::vector<Command> ran;
    CommandRegistry commands = WithHandlers(&ran);
    commands.StartUp(true, true);
    commands.SetOwnState(Command::QueryDelete, false);
    commands.SetOwnState(Command::MapZoom, false);
    commands.SetOwnState(Command::QueryExport, true);

    struct Case {
        Page page;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool used;
        std::optional<Command> runs;
    } cases[] = {
        {Page::Queries, Qt::Key_F2, Qt::NoModifier, true, Command::QueryOpen},
        {Page::Queries, Qt::Key_F8, Qt::NoModifier, true, Command::QueryPrint},
        // A disabled query command's key does nothing, yet the page takes it.
        {Page::Queries, Qt::Key_F7, Qt::NoModifier, true, std::nullopt},
        // The caption promises F9, and F9 exports.
        {Page::Queries, Qt::Key_F9, Qt::NoModifier, true, Command::QueryExport},
        {Page::WorldMap, Qt::Key_F4, Qt::NoModifier, true, Command::MapDraw},
        // Map and chart keys run their command whatever its state.
        {Page::WorldMap, Qt::Key_F5, Qt::NoModifier, true, Command::MapZoom},
        {Page::WorldMap, Qt::Key_F6, Qt::NoModifier, true, Command::MapSelect},
        {Page::WorldMap, Qt::Key_F7, Qt::NoModifier, false, std::nullopt},
        {Page::Charts, Qt::Key_F3, Qt::NoModifier, true, Command::ChartRefresh},
        {Page::Charts, Qt::Key_F4, Qt::NoModifier, true, Command::ChartSelect},
        {Page::Charts, Qt::Key_F5, Qt::NoModifier, false, std::nullopt},
        {Page::LogData, Qt::Key_F2, Qt::NoModifier, false, std::nullopt},
        {Page::WebServer, Qt::Key_F4, Qt::NoModifier, false, std::nullopt},
        {Page::RawLog, Qt::Key_F2, Qt::NoModifier, false, std::nullopt},
        {Page::Charts, Qt::Key_F1, Qt::NoModifier, false, std::nullopt},
        {Page::Queries, Qt::Key_F4, Qt::ShiftModifier, false, std::nullopt},
        {Page::Charts, Qt::Key_F2, Qt::ControlModifier, false, std::nullopt},
    };
    for (const Case& c : cases) {
        ran.clear();
        EXPECT_EQ(commands.ReleaseFunctionKey(c.page, c.key, c.modifiers), c.used)
            << int(c.page) << " " << c.key;
        if (c.runs)
            EXPECT_EQ(ran, std::vector<Command>{*c.runs}) << int(c.page) << " " << c.key;
        else
            EXPECT_TRUE(ran.empty()) << int(c.page) << " " << c.key;
    }

    // Without site rows the query keys do nothing; the map keys still run.
    commands.SetSitesHaveRows(false);
    ran.clear();
    EXPECT_TRUE(commands.ReleaseFunctionKey(Page::Queries, Qt::Key_F4, Qt::NoModifier));
    EXPECT_TRUE(commands.ReleaseFunctionKey(Page::WorldMap, Qt::Key_F2, Qt::NoModifier));
    EXPECT_EQ(ran, std::vector<Command>{Command::MapPrint});
}

}  // namespace
}  // namespace quill::app
