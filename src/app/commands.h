// The commands of the main window. Every menu item, tool button, page button and key of the
// main window runs one of these; each has one QAction that all of them share, so a command
// is enabled or disabled in one place.
#pragma once

namespace quill::app {

enum class Command {
    // "&Log File" menu and the command tool bar
    DownloadAndImport,
    DownloadOnly,
    ImportOnly,
    // command tool bar
    ResolveIP,
    Whois,
    SiteMaintenance,
    SelectWebSite,  // the dialog (tool button); the menu item is the site submenu
    Purge,
    VerifyRepair,
    ViewCountries,
    ViewDnsData,
    DocumentNames,
    Preferences,
    Help,
    // "&Utilities" menu only
    ExportDns,
    ImportDns,
    CountriesByAddress,
    // "&Reports" menu and the reporting tool bar
    BuildReport,
    PreviewReport,
    DistributeReport,
    PublishReportToWeb,  // menu item: runs Publish Reports
    PublishReports,
    MaintainDistribution,
    PublishingOptions,      // tool button
    PublishingOptionsMenu,  // menu item: runs the tool button's dialog
    // "&Help" menu
    About,
    // Web Server page
    ConnectToServer,
    // Queries page
    QueryOpen,
    QuerySave,
    QueryRun,
    QueryEdit,
    QueryNew,
    QueryDelete,
    QueryPrint,
    QueryExport,
    // World Map page
    MapPrint,
    MapSave,
    MapDraw,
    MapZoom,
    MapSelect,
    // Charts page
    ChartPrint,
    ChartRefresh,
    ChartSelect,
    ChartSave,
    // Raw Log page
    OpenLog,
    CloseLog,

    kCount
};

inline constexpr int kCommandCount = static_cast<int>(Command::kCount);

// The pages of the main window, in page order.
enum class Page { LogData = 0, WebServer, Queries, WorldMap, Charts, RawLog };
inline constexpr int kPageCount = 6;

}  // namespace quill::app
