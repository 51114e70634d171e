/*
 * Holds one constexpr row per command: caption, icons, enabling rule, page, function key and key
 * rule. It also provides lookups over the table for Alt page keys and for function keys.
 * CommandRegistry adds a handler and an own on/off state per command, plus one flag for whether
 * sites have rows. IsEnabled combines these three. The rule events switch the own state of every
 * command with a given rule through SetOwnState, and each change reports through the changed
 * callback so the window can mirror it into its actions.
 */
#include "app/command_registry.h"

namespace quill::app {
namespace {

using R = EnablingRule;
using K = KeyRule;
using C = Command;

// Captions are the tool bar's and page buttons' texts; the menus give some commands their
// own texts (see the main window's menus).
constexpr std::array<CommandInfo, kCommandCount> kCommands{{
    {C::DownloadAndImport, "Download and Import", "document-import", "download-import",
     R::kConnection, Page::LogData, 0, K::kAlways},
    {C::DownloadOnly, "Download Only", "folder-download", "download", R::kConnection, Page::LogData,
     0, K::kAlways},
    {C::ImportOnly, "Import Only", "document-open", "import", R::kSitesExist, Page::LogData, 0,
     K::kAlways},
    {C::ResolveIP, "Resolve IP Addresses", "network-server", "resolve", R::kSitesExist,
     Page::LogData, 0, K::kAlways},
    {C::Whois, "Whois Query", "system-search", "whois", R::kHandler, Page::LogData, 0, K::kAlways},
    {C::SiteMaintenance, "Site Maintenance", "preferences-system-network", "site-settings",
     R::kHandler, Page::LogData, 0, K::kAlways},
    {C::SelectWebSite, "Select Web Site", "applications-internet", "site-select", R::kHandler,
     Page::LogData, 0, K::kAlways},
    {C::Purge, "Purge Records", "edit-delete", "purge", R::kHandler, Page::LogData, 0, K::kAlways},
    {C::VerifyRepair, "Verify / Repair Data", nullptr, "verify", R::kHandler, Page::LogData, 0,
     K::kAlways},
    {C::ViewCountries, "View Country Listing", "flag", "countries", R::kHandler, Page::LogData, 0,
     K::kAlways},
    {C::ViewDnsData, "View DNS Lookup Data", "x-office-address-book", "dns-data", R::kHandler,
     Page::LogData, 0, K::kAlways},
    {C::DocumentNames, "Document / File Names", "text-x-generic", "document-names", R::kHandler,
     Page::LogData, 0, K::kAlways},
    {C::Preferences, "Settings", "preferences-system", "settings", R::kHandler, Page::LogData, 0,
     K::kAlways},
    {C::Help, "Help", "help-contents", "help", R::kHandler, Page::LogData, 0, K::kAlways},
    {C::ExportDns, "Export DNS Data", nullptr, nullptr, R::kHandler, Page::LogData, 0, K::kAlways},
    {C::ImportDns, "Import DNS Data...", nullptr, nullptr, R::kHandler, Page::LogData, 0,
     K::kAlways},
    {C::CountriesByAddress, "Countries by Address...", nullptr, nullptr, R::kSiteSelected,
     Page::LogData, 0, K::kAlways},
    {C::BuildReport, "Build Report", "x-office-document", "report-build", R::kHandler,
     Page::LogData, 0, K::kAlways},
    {C::PreviewReport, "Preview Report", "document-print-preview", "report-preview",
     R::kBuiltReport, Page::LogData, 0, K::kAlways},
    {C::DistributeReport, "Distribute Report", "mail-send", "report-mail", R::kBuiltReport,
     Page::LogData, 0, K::kAlways},
    {C::PublishReportToWeb, "Publish Report to Web", nullptr, nullptr, R::kHandler, Page::LogData,
     0, K::kAlways},
    {C::PublishReports, "Publish Reports", "network-transmit", "report-publish", R::kHandler,
     Page::LogData, 0, K::kAlways},
    {C::MaintainDistribution, "Maintain Distribution List", "system-users", "distribution-list",
     R::kHandler, Page::LogData, 0, K::kAlways},
    {C::PublishingOptions, "Report Publishing Options", "preferences-other", "publish-options",
     R::kHandler, Page::LogData, 0, K::kAlways},
    {C::PublishingOptionsMenu, "Publishing Options", nullptr, nullptr, R::kHandler, Page::LogData,
     0, K::kAlways},
    {C::About, "&About Quillorbit", nullptr, nullptr, R::kHandler, Page::LogData, 0, K::kAlways},
    {C::ConnectToServer, "Connect to Server", nullptr, nullptr, R::kSiteSelected, Page::WebServer,
     0, K::kAlways},
    // The query keys do only what their button would.
    {C::QueryOpen, "Open (F2)", nullptr, nullptr, R::kSiteRows, Page::Queries, Qt::Key_F2,
     K::kOnlyWhenEnabled},
    {C::QuerySave, "Save (F3)", nullptr, nullptr, R::kSiteRows, Page::Queries, Qt::Key_F3,
     K::kOnlyWhenEnabled},
    {C::QueryRun, "Run (F4)", nullptr, nullptr, R::kSiteRows, Page::Queries, Qt::Key_F4,
     K::kOnlyWhenEnabled},
    {C::QueryEdit, "Edit (F5)", nullptr, nullptr, R::kSiteRows, Page::Queries, Qt::Key_F5,
     K::kOnlyWhenEnabled},
    {C::QueryNew, "New (F6)", nullptr, nullptr, R::kSiteRows, Page::Queries, Qt::Key_F6,
     K::kOnlyWhenEnabled},
    {C::QueryDelete, "Delete (F7)", nullptr, nullptr, R::kSiteRows, Page::Queries, Qt::Key_F7,
     K::kOnlyWhenEnabled},
    {C::QueryPrint, "Print (F8)", nullptr, nullptr, R::kSiteRows, Page::Queries, Qt::Key_F8,
     K::kOnlyWhenEnabled},
    {C::QueryExport, "Export (F9)", nullptr, nullptr, R::kSiteRows, Page::Queries, Qt::Key_F9,
     K::kOnlyWhenEnabled},
    // The map and chart keys run their command whatever its button's state.
    {C::MapPrint, "Print (F2)", nullptr, nullptr, R::kSiteRows, Page::WorldMap, Qt::Key_F2,
     K::kAlways},
    {C::MapSave, "Save (F3)", nullptr, nullptr, R::kSiteRows, Page::WorldMap, Qt::Key_F3,
     K::kAlways},
    {C::MapDraw, "Draw (F4)", nullptr, nullptr, R::kSiteRows, Page::WorldMap, Qt::Key_F4,
     K::kAlways},
    {C::MapZoom, "Zoom (F5)", nullptr, nullptr, R::kSiteRows, Page::WorldMap, Qt::Key_F5,
     K::kAlways},
    {C::MapSelect, "Select (F6)", nullptr, nullptr, R::kSiteRows, Page::WorldMap, Qt::Key_F6,
     K::kAlways},
    {C::ChartPrint, "Print (F2)", nullptr, nullptr, R::kSiteRows, Page::Charts, Qt::Key_F2,
     K::kAlways},
    {C::ChartRefresh, "Refresh (F3)", nullptr, nullptr, R::kSiteRows, Page::Charts, Qt::Key_F3,
     K::kAlways},
    {C::ChartSelect, "Select (F4)", nullptr, nullptr, R::kSiteRows, Page::Charts, Qt::Key_F4,
     K::kAlways},
    {C::ChartSave, "Save Chart", nullptr, nullptr, R::kSiteRows, Page::Charts, 0, K::kAlways},
    {C::OpenLog, "Open Log", nullptr, nullptr, R::kHandler, Page::RawLog, 0, K::kAlways},
    {C::CloseLog, "Close Log", nullptr, nullptr, R::kHandler, Page::RawLog, 0, K::kAlways},
}};

// InfoOf indexes kCommands by the enum value, so row i must describe command i. For example, the
// ChartPrint row must sit at index static_cast<int>(Command::ChartPrint). A row out of place would
// make InfoOf return another command's caption and rule, so the static_assert below stops the
// build instead.
constexpr bool RowsInCommandOrder() {
    for (int i = 0; i < kCommandCount; ++i)
        if (static_cast<int>(kCommands[i].id) != i) return false;
    return true;
}
static_assert(RowsInCommandOrder(), "one row per command, in the order of Command");

// The Alt shortcuts that switch pages. PageOfAltKey scans this list in order.
constexpr struct {
    int key;
    Page page;
} kAltKeys[] = {{Qt::Key_O, Page::LogData},
                {Qt::Key_W, Page::WebServer},
                {Qt::Key_Q, Page::Queries},
                {Qt::Key_M, Page::WorldMap},
                {Qt::Key_C, Page::Charts}};

}  // namespace

const std::array<CommandInfo, kCommandCount>& CommandTable() {
    return kCommands;
}

const CommandInfo& InfoOf(Command command) {
    return kCommands[static_cast<int>(command)];
}

std::optional<Page> PageOfAltKey(int qtKey, Qt::KeyboardModifiers modifiers) {
    // Only Alt and Control are tested. Alt alone passes and Alt+Control fails. Shift is ignored,
    // so Alt+Shift+C still gives the Charts page.
    if ((modifiers & (Qt::AltModifier | Qt::ControlModifier)) != Qt::AltModifier)
        return std::nullopt;
    for (const auto& alt : kAltKeys)
        if (alt.key == qtKey) return alt.page;
    return std::nullopt;
}

std::optional<Command> FunctionKeyCommand(Page page, int qtKey) {
    // 0 marks "no key" in the table. Without this check, key 0 would match the first keyless row
    // of the page, such as ChartSave on Charts or DownloadAndImport on Log Data.
    if (qtKey == 0) return std::nullopt;
    // Both the page and the key must match, so F2 gives ChartPrint on Charts but QueryOpen on
    // Queries. Within a page, no two rows share a key.
    for (const CommandInfo& info : kCommands)
        if (info.page == page && info.functionKey == qtKey) return info.id;
    return std::nullopt;
}

CommandRegistry::CommandRegistry() {
    // Each command starts with its own state on, so a handler alone enables it unless a rule turns
    // it off. m_siteRows starts false, which keeps the site-rows commands disabled until
    // SetSitesHaveRows(true).
    m_ownState.fill(true);
}

// Passing an empty function removes the handler, and the command then reports disabled.
void CommandRegistry::SetHandler(Command command, std::function<void()> handler) {
    m_handlers[Index(command)] = std::move(handler);
    Changed(command);
}

void CommandRegistry::SetOwnState(Command command, bool enabled) {
    m_ownState[Index(command)] = enabled;
    Changed(command);
}

// ChartRefresh with a handler and its own state on is still disabled while m_siteRows is false.
// Other rules act only through the own state that SetRuleState writes.
bool CommandRegistry::IsEnabled(Command command) const {
    return HasHandler(command) && m_ownState[Index(command)] &&
           (InfoOf(command).rule != EnablingRule::kSiteRows || m_siteRows);
}

void CommandRegistry::Run(Command command) const {
    // Does nothing for a command without a handler.
    if (const auto& handler = m_handlers[Index(command)]) handler();
}

// Overwrites the own state of every command with this rule, including one a feature had set, and
// reports each command through SetOwnState.
void CommandRegistry::SetRuleState(EnablingRule rule, bool enabled) {
    for (const CommandInfo& info : kCommands)
        if (info.rule == rule) SetOwnState(info.id, enabled);
}

// kConnection and kBuiltReport always start off, and kSitesExist follows sitesHaveRows. The
// site-rows commands keep their own state; only the flag set last changes them.
void CommandRegistry::StartUp(bool sitesHaveRows, bool siteSelected) {
    SetRuleState(EnablingRule::kSitesExist, sitesHaveRows);
    SetRuleState(EnablingRule::kConnection, false);
    SetRuleState(EnablingRule::kBuiltReport, false);
    SetSiteSelected(siteSelected);
    SetSitesHaveRows(sitesHaveRows);
}

// Only the flag changes, but IsEnabled reads it for every kSiteRows row, so each of those rows is
// reported.
void CommandRegistry::SetSitesHaveRows(bool haveRows) {
    m_siteRows = haveRows;
    for (const CommandInfo& info : kCommands)
        if (info.rule == EnablingRule::kSiteRows) Changed(info.id);
}

void CommandRegistry::SiteBecameActive() {
    // This only ever turns kSitesExist on; nothing here turns it back off after start-up.
    SetRuleState(EnablingRule::kSitesExist, true);
}

void CommandRegistry::SetSiteSelected(bool selected) {
    SetRuleState(EnablingRule::kSiteSelected, selected);
}

void CommandRegistry::SetReportBuilt(bool built) {
    // In the table, this rule governs PreviewReport and DistributeReport.
    SetRuleState(EnablingRule::kBuiltReport, built);
}

bool CommandRegistry::ReleaseFunctionKey(Page page, int qtKey,
                                         Qt::KeyboardModifiers modifiers) const {
    // A key pressed with Alt, Control or Shift is treated like a key that belongs to no command,
    // and the result is false.
    if (modifiers & (Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier)) return false;
    const std::optional<Command> command = FunctionKeyCommand(page, qtKey);
    if (!command) return false;
    // Map and chart keys (kAlways) run even while disabled; for example, F3 on Charts runs
    // ChartRefresh without site rows. Query keys run only when IsEnabled is true. The result is
    // true in both cases.
    if (InfoOf(*command).keyRule == KeyRule::kAlways || IsEnabled(*command)) Run(*command);
    return true;
}

}  // namespace quill::app
