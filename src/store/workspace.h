// The workspace: the folder that holds everything of one user's Quillorbit (tables, logs,
// map data, reports, settings), the settings in memory, the active site, and the
// connection of the user-interface thread. Worker threads open connections of their own
// with Connect(); everything else on a Workspace belongs to the thread that owns it.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/progress.h"
#include "base/status.h"
#include "store/secrets.h"
#include "store/settings.h"
#include "store/sqlite_db.h"

namespace quill::store {

namespace fs = std::filesystem;

// A row of Sites plus the per-site settings.
struct Site {
    std::string name;
    std::string httpAddress;
    std::string ftpAddress;
    std::string userName;
    LogFormat logFormat = LogFormat::Common;
    int transferType = kTransferAscii;
    bool filterOnHostname = false;
    bool autoResolveIP = false;
    int timeAdjustment = 0;
    int ftpSecurity = 0;  // kSectionFtpSecurity
};

// The active site as the rest of the program sees it.
struct ActiveSite {
    std::string name;  // empty when no site is active
    fs::path dataDir;  // Data/<name>/
    fs::path logDir;   // Logs/<name>/
    std::string ftpAddress;
    std::string userName;
    std::string httpAddress;
    LogFormat logFormat = LogFormat::Common;
    int transferMode = kTransferAscii;
    bool filterOnHostname = false;
    bool autoResolveIP = false;
    int timeAdjustment = 0;
    bool dontDoUnresolved = true;
    int ftpSecurity = 0;
};

// Everything a worker needs to open its own connection and act for the active site.
struct WorkspaceSnapshot {
    fs::path root;
    ActiveSite site;
    Settings settings;
};

class Workspace {
public:
    // --workspace DIR, else $QUILLORBIT_HOME, else $XDG_DATA_HOME/quillorbit
    // (default ~/.local/share/quillorbit).
    static fs::path ResolveRoot(const std::optional<fs::path>& fromCommandLine);
    // Where the installation data (tables, sounds, help, map data) is found:
    // $QUILLORBIT_SHARE, else <exe>/../share/quillorbit, else the build tree's copy.
    static fs::path ShareDir();

    explicit Workspace(fs::path root);
    ~Workspace();

    // Paths of the layout.
    const fs::path& Root() const { return m_root; }
    fs::path DataDir() const { return m_root / "Data"; }
    fs::path TempDir() const { return m_root / "Data" / "temp"; }
    fs::path LogsDir() const { return m_root / "Logs"; }
    fs::path MapDataDir() const { return m_root / "MapData"; }
    fs::path SoundsDir() const { return m_root / "Sounds"; }
    fs::path HelpDir() const { return m_root / "Help"; }
    fs::path HtmlDir() const { return m_root / "Html"; }
    fs::path SettingsPath() const { return m_root / "quillorbit.ini"; }
    fs::path ImportIniPath() const { return m_root / "import.ini"; }
    fs::path ReportsIniPath() const { return m_root / "reports.ini"; }
    fs::path EnginesIniPath() const { return m_root / "engines.ini"; }
    fs::path SiteDataDir(const std::string& site) const { return DataDir() / site; }
    fs::path SiteLogDir(const std::string& site) const { return LogsDir() / site; }
    fs::path SiteHtmlDir(const std::string& site) const { return HtmlDir() / site; }

    // The non-window steps of start-up: copies the installation data on first start, loads
    // the settings (forcing Data/, Logs/, MapData/, Data/temp/ and dns.dat to exist), creates
    // the missing global tables, opens every table on the main connection, chooses the active
    // site (LastServer when it names a site or its directory exists, else the first site by
    // name) and loads the country arrays. A missing installed table is an error, but the
    // steps that do not need it have run.
    Status Startup(Progress* progress = nullptr);
    // Saves the settings with the active site as LastServer.
    Status Shutdown();

    Settings& settings() { return m_settings; }
    const Settings& settings() const { return m_settings; }
    // Writes the settings that this process changed (see store::SaveSettings).
    Status SaveSettings();
    const ActiveSite& active() const { return m_active; }
    bool HasActiveSite() const { return !m_active.name.empty(); }
    WorkspaceSnapshot Snapshot() const { return {m_root, m_active, m_settings}; }

    // Reads the site's per-site settings and its row of Sites into the active-site state.
    // False (and nothing but the filter and time adjustment read) when the site is unknown.
    Result<bool> LoadSiteSettings(const std::string& name);
    // Makes the named site active: settings (only when the name changes), its data directory
    // and missing per-site tables created, LOG and docnames reopened there.
    Status SelectActiveSite(const std::string& name, Progress* progress = nullptr);
    // Forgets the active site and closes its tables.
    void ClearActiveSite();

    // The user-interface thread's connection, with every table attached.
    Database& db() { return *m_db; }
    // A new connection for a worker thread with the same tables attached (the active site's
    // per-site tables included when a site is active).
    // A LOG that lacks indexes gets them back first (store::RestoreSiteIndexes), with
    // `progress` showing it and any wait for the import that is still building them.
    Result<Database> Connect(Progress* progress = nullptr) const;
    static Result<Database> Connect(const WorkspaceSnapshot& snapshot,
                                    Progress* progress = nullptr);

    // Whether the main connection restores missing indexes of LOG when it opens a site
    // (default on). The desktop program turns it off so that the user-interface thread never
    // waits for that; it runs RestoreSiteIndexes on a worker first.
    void SetRestoreIndexesOnOpen(bool restore) { m_restoreIndexesOnOpen = restore; }

    // Number of rows of the active site's LOG (0 without an active site).
    int64_t LogRecordCount();

    // The in-memory country arrays, loaded once at start-up: whole codes in lower case, in
    // code order, and names cut to 35 characters.
    const std::vector<std::string>& CountryCodes() const { return m_countryCodes; }
    const std::vector<std::string>& CountryNames() const { return m_countryNames; }
    // The country name of a top-level domain label (any letter case), or "" when the arrays
    // do not know it.
    std::string CountryNameOf(const std::string& suffix) const;

    // Things start-up wants the user to know (no keyring, a missing installed table).
    struct StartupWarning {
        enum class Source { SecretStore, Tables };
        Source source;
        std::string text;
    };
    const std::vector<StartupWarning>& StartupWarnings() const { return m_warnings; }

    SecretStore& secrets();
    void SetSecretStore(std::shared_ptr<SecretStore> store) { m_secrets = std::move(store); }
    // The active site's FTP password ("" when none is stored).
    std::string SitePassword(const std::string& site);

    // Sites in name order.
    Result<std::vector<Site>> ListSites();
    Result<std::optional<Site>> FindSite(const std::string& name);

private:
    Status OpenSiteTables(Progress* progress);
    Status LoadCountryArrays();
    void InstallData();
    void MigrateMailPassword();

    fs::path m_root;
    Settings m_settings;
    Settings m_savedSettings;  // as last read or written: SaveSettings writes what differs
    ActiveSite m_active;
    std::unique_ptr<Database> m_db;
    std::shared_ptr<SecretStore> m_secrets;
    std::vector<std::string> m_countryCodes;
    std::vector<std::string> m_countryNames;
    std::vector<StartupWarning> m_warnings;
    bool m_restoreIndexesOnOpen = true;
};

}  // namespace quill::store
