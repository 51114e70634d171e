// How features wire their commands and pages into the main window without editing it.
//
// Each feature owns one .cpp file in this folder and defines its functions below:
//   - Install<Feature>Commands(main): called once, after every page exists, at the end of the
//     main window's construction. Installs handlers with main.SetHandler(Command::X, ...);
//     a command with a handler is enabled unless a rule of its row in the command table
//     (app/command_registry.h) or the feature (services.SetCommandEnabled) turns it off.
//     Connect to the services' signal activeSiteChanged() and main's pageChanged() to follow
//     site switches and page changes.
//   - Create<Page>Page(main): builds the content of the feature's page (everything above the
//     page's status line, which the main window owns); never nullptr. Use
//     services.MakeCommandButton(Command::X, parent) for the page's command buttons so that
//     keys, enabling rules and buttons agree. Called before Install.
// Dialogs and pages take main.services() (app/app_services.h), not the window. Long work goes
// through RunWithProgress (app/worker.h) with services.progressWindow(); messages through
// services.Warn/ShowError/Inform/Ask, which play the sound cue first.
#pragma once

#include <optional>

#include "store/verify.h"

class QWidget;

namespace quill::app {

class TFmQOMain;

// import_commands.cpp: log import, the Log Data page, purge.
void InstallImportCommands(TFmQOMain& main);
QWidget* CreateLogDataPage(TFmQOMain& main);

// resolve_commands.cpp: resolution pass, DNS data viewer, DNS export and import, whois.
void InstallResolveCommands(TFmQOMain& main);

// query_commands.cpp: the Queries page and its commands.
void InstallQueryCommands(TFmQOMain& main);
QWidget* CreateQueriesPage(TFmQOMain& main);

// report_commands.cpp: build and preview report; distribution and publishing.
void InstallReportCommands(TFmQOMain& main);

// server_commands.cpp: the Web Server page, connect, download.
void InstallServerCommands(TFmQOMain& main);
QWidget* CreateWebServerPage(TFmQOMain& main);

// map_commands.cpp: the World Map page and the country list viewer.
void InstallMapCommands(TFmQOMain& main);
QWidget* CreateWorldMapPage(TFmQOMain& main);

// chart_commands.cpp: the Charts page.
void InstallChartCommands(TFmQOMain& main);
QWidget* CreateChartsPage(TFmQOMain& main);

// maint_commands.cpp: document names.
void InstallMaintCommands(TFmQOMain& main);

// utility_commands.cpp: Verify / Repair and the help pages.
void InstallUtilityCommands(TFmQOMain& main);
// Asks, then checks and repairs every table with the progress window while the features
// have let go of them, and says the outcome; nullopt when the user said No.
std::optional<store::VerifyResult> VerifyAndRepair(TFmQOMain& main);

}  // namespace quill::app
