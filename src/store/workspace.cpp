/*
 * Sets up and serves one user's workspace folder. It finds the root and the installation data,
 * copies in any installation files the root lacks, loads the settings, creates the table files and
 * attaches them to an in-memory main connection, and chooses the active site. The site and country
 * queries dereference m_db, which only Startup creates, so Startup has to run before them. Site
 * rows come from the Sites table, and their per-site options come from the settings file;
 * ListSites, FindSite and LoadSiteSettings merge the two. Connect builds a separate connection
 * from a snapshot, with the same tables attached.
 */
#include "store/workspace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "base/ini_file.h"
#include "base/paths.h"
#include "base/strings.h"
#include "store/schema.h"
#include "store/sites.h"

namespace quill::store {

namespace {

constexpr const char* kSecretsFile = ".secrets";

fs::path ExecutableDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Resolved through /proc/self/exe. On failure the path is empty, so ShareDir's candidate
    // becomes ../share/quillorbit relative to the current directory.
    return ec ? fs::path() : exe.parent_path();
}

// Copies every file below `from` to the same place below `to` unless it is already there.
void CopyMissing(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    // A missing or non-directory source copies nothing.
    if (!fs::is_directory(from, ec)) return;
    // An iteration error ends the walk without a report, and the files already copied stay.
    for (auto it = fs::recursive_directory_iterator(from, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        fs::path rel = fs::relative(it->path(), from, ec);
        fs::path target = to / rel;
        if (it->is_directory(ec)) {
            ForceDirectories(target);
        } else if (!fs::exists(target, ec)) {
            ForceDirectories(target.parent_path());
            fs::copy_file(it->path(), target, ec);
            // Installed files may come from a read-only share: the copies belong to the user.
            fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write,
                            fs::perm_options::add, ec);
        }
    }
}

Site ReadSiteRow(Statement& st) {
    Site s;
    s.name = st.Text(0);
    s.httpAddress = st.Text(1);
    s.ftpAddress = st.Text(2);
    s.userName = st.Text(3);
    // A NULL column maps to LogFormat::Prompt or kTransferPrompt; any other stored integer is cast
    // as it is.
    s.logFormat = st.IsNull(4) ? LogFormat::Prompt : static_cast<LogFormat>(st.Int64(4));
    s.transferType = st.IsNull(5) ? kTransferPrompt : static_cast<int>(st.Int64(5));
    return s;
}

// The start-up message for an installed table that is neither in the workspace nor installed.
Status MissingInstalledTable(bool countries, const fs::path& dataDir, const fs::path& shareDir) {
    const std::string file = countries ? "countries.dat" : "Queries.DAT";
    return Status::NotFound(
        std::string(countries ? "The country list" : "The query book") + " (" + file +
        ") is missing: it is neither in " + dataDir.string() + " nor in the installation data " +
        (shareDir / "Data").string() + ". Reinstall Quillorbit, or build its installation data " +
        "(the installdata target). Until then " +
        (countries ? "countries, maps and the country prompts" : "the query book") +
        " cannot be used.");
}

// The column order matches the indexes that ReadSiteRow reads, from 0 (name) through 5 (transfer
// type).
constexpr const char* kSiteColumns =
    "SELECT SITE_NAME, SITE_HTTP_ADDRESS, SITE_FTP_ADDRESS, SITE_USER_NAME, SITE_LOGFILE_TYPE, "
    "SITE_TRANSFER_TYPE FROM sites_db.Sites";

}  // namespace

fs::path Workspace::ResolveRoot(const std::optional<fs::path>& fromCommandLine) {
    // An empty argument or variable counts as unset. Only the first two sources are made absolute,
    // and without HOME the result is the relative path ./.local/share/quillorbit.
    if (fromCommandLine && !fromCommandLine->empty()) return fs::absolute(*fromCommandLine);
    if (const char* home = std::getenv("QUILLORBIT_HOME"); home && *home) return fs::absolute(home);
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return fs::path(xdg) / "quillorbit";
    const char* userHome = std::getenv("HOME");
    return fs::path(userHome && *userHome ? userHome : ".") / ".local" / "share" / "quillorbit";
}

fs::path Workspace::ShareDir() {
    if (const char* share = std::getenv("QUILLORBIT_SHARE"); share && *share) return share;
    fs::path installed = ExecutableDir() / ".." / "share" / "quillorbit";
    // The installed directory is used only when it exists, canonicalised to drop the "..".
    // Otherwise the build-time directory is used when it is compiled in, and the nonexistent
    // installed path when it is not.
    if (DirectoryExists(installed)) return fs::weakly_canonical(installed);
#ifdef QUILL_BUILD_SHARE_DIR
    return QUILL_BUILD_SHARE_DIR;
#else
    return installed;
#endif
}

Workspace::Workspace(fs::path root) : m_root(std::move(root)) {}
Workspace::~Workspace() = default;

void Workspace::InstallData() {
    // Runs on every start, but only files that are missing below the root are copied.
    CopyMissing(ShareDir(), m_root);
}

SecretStore& Workspace::secrets() {
    // Created on first use with a callback that records its messages as SecretStore start-up
    // warnings; a store set through SetSecretStore is kept.
    if (!m_secrets)
        m_secrets = MakeSecretStore(m_root / kSecretsFile, [this](const std::string& w) {
            m_warnings.push_back({StartupWarning::Source::SecretStore, w});
        });
    return *m_secrets;
}

// An old settings file may hold the mail password; it moves to the secret store.
void Workspace::MigrateMailPassword() {
    IniFile ini(SettingsPath());
    std::string old = ini.ReadString("settings", "MailPassword");
    // The key's presence, not its value, decides, so an empty stored value is simply deleted.
    if (!ini.HasKey("settings", "MailPassword")) return;
    // When the secret cannot be written the key stays in the file, so the next start tries again.
    if (!old.empty() && !secrets().Write(kMailSecretKey, old).ok()) return;
    ini.DeleteKey("settings", "MailPassword");
}

Status Workspace::Startup(Progress* progress) {
    // Visitor addresses are personal data: everything the program creates is its user's only.
    ::umask(::umask(0) | 0077);
    const bool created = !DirectoryExists(m_root);
    if (!ForceDirectories(m_root)) return Status::Io("cannot create " + m_root.string());
    // Only a root created by this start is set to owner-only; an existing root keeps its modes,
    // and a failure here is ignored.
    if (created) {
        std::error_code ec;
        fs::permissions(m_root, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
    InstallData();

    m_settings = LoadSettings(SettingsPath());
    // Keeps a copy of the loaded values, so that SaveSettings writes only what has changed since.
    m_savedSettings = m_settings;
    ForceDirectories(DataDir());
    ForceDirectories(MapDataDir());
    ForceDirectories(LogsDir());
    ForceDirectories(TempDir());
    QUILL_RETURN_IF_ERROR(CreateDnsTable(DataDir()));
    MigrateMailPassword();

    QUILL_RETURN_IF_ERROR(CreateSitesTable(DataDir()));
    QUILL_RETURN_IF_ERROR(CreateDistributionTable(DataDir()));
    // The main connection is an in-memory database; the table files are reached through schema
    // names such as sites_db and log_db.
    Result<Database> db = Database::Open(":memory:");
    if (!db) return db.status();
    m_db = std::make_unique<Database>(std::move(db).value());
    QUILL_RETURN_IF_ERROR(OpenOrUpgradeTable(*m_db, Table::Sites, DataDir(), progress));
    QUILL_RETURN_IF_ERROR(OpenOrUpgradeTable(*m_db, Table::Distribution, DataDir(), progress));

    // The last site used stays active when it is still a site; otherwise the first by name.
    std::string candidate;
    // LastServer "shop" with only a row "Shop" still selects "Shop" through FindSite's
    // case-insensitive match. With no match the first site by name is taken, and with no sites no
    // site becomes active.
    if (!m_settings.lastServer.empty()) {
        Result<std::optional<Site>> last = FindSite(m_settings.lastServer);
        if (!last) return last.status();
        if (*last) candidate = (*last)->name;
    }
    if (candidate.empty()) {
        Result<std::vector<Site>> sites = ListSites();
        if (!sites) return sites.status();
        if (!sites->empty()) candidate = sites->front().name;
    }
    if (!candidate.empty()) QUILL_RETURN_IF_ERROR(SelectActiveSite(candidate, progress));

    // The installed tables are never created; a missing one is reported after the rest ran.
    Status firstError;
    // Both tables are opened even when the first one fails. A NotFound is replaced by the longer
    // message, and only the first error is kept.
    for (Table t : {Table::Queries, Table::Countries}) {
        Status s = OpenOrUpgradeTable(*m_db, t, DataDir(), progress);
        if (s.code() == StatusCode::kNotFound)
            s = MissingInstalledTable(t == Table::Countries, DataDir(), ShareDir());
        if (!s.ok() && firstError.ok()) firstError = s;
    }
    // The country arrays are loaded only when neither installed table failed, since their query
    // reads countries_db.
    if (firstError.ok()) firstError = LoadCountryArrays();
    // DNS is opened even after an earlier failure, and its error is kept only when nothing failed
    // before it.
    Status dns = OpenOrUpgradeTable(*m_db, Table::Dns, DataDir(), progress);
    if (!dns.ok() && firstError.ok()) firstError = dns;
    // The error is both stored as a Tables warning and returned, so the caller decides whether to
    // go on.
    if (!firstError.ok())
        m_warnings.push_back({StartupWarning::Source::Tables, firstError.message()});
    return firstError;
}

Status Workspace::Shutdown() {
    // m_db is set only by Startup, so a workspace that never reached that step saves nothing.
    if (!m_db) return Status::Ok();
    m_settings.lastServer = m_active.name;
    return SaveSettings();
}

Status Workspace::SaveSettings() {
    // The previous saved copy is passed so that only changed values are written; it is replaced
    // only after the write succeeds.
    QUILL_RETURN_IF_ERROR(store::SaveSettings(SettingsPath(), m_settings, &m_savedSettings));
    m_savedSettings = m_settings;
    return Status::Ok();
}

Result<std::vector<Site>> Workspace::ListSites() {
    std::vector<Site> sites;
    try {
        // Database failures arrive as a thrown Error and are returned as the Result's status.
        Statement st = m_db->MustPrepare(std::string(kSiteColumns) + " ORDER BY SITE_NAME");
        while (st.Step()) sites.push_back(ReadSiteRow(st));
    } catch (const Error& e) {
        return e.status();
    }
    // Per-site options live in settings-file sections keyed by the site's name and default to
    // false or 0 when absent.
    IniFile ini(SettingsPath());
    for (Site& s : sites) {
        s.filterOnHostname = ini.ReadBool(kSectionFilterOnHostname, s.name, false);
        s.autoResolveIP = ini.ReadBool(kSectionAutoResolveIP, s.name, false);
        s.timeAdjustment = static_cast<int>(ini.ReadInteger(kSectionTimeAdjustment, s.name, 0));
        s.ftpSecurity = static_cast<int>(ini.ReadInteger(kSectionFtpSecurity, s.name, 0));
    }
    return sites;
}

Result<std::optional<Site>> Workspace::FindSite(const std::string& name) {
    std::optional<Site> found;
    try {
        // An exact match first; otherwise the name in any letter case.
        Statement st = m_db->MustPrepare(std::string(kSiteColumns) +
                                         " WHERE SITE_NAME = ?1 OR SITE_NAME = ?1 COLLATE NOCASE"
                                         " ORDER BY SITE_NAME = ?1 DESC LIMIT 1");
        st.Bind(1, name);
        if (st.Step()) found = ReadSiteRow(st);
    } catch (const Error& e) {
        return e.status();
    }
    if (found) {
        IniFile ini(SettingsPath());
        found->filterOnHostname = ini.ReadBool(kSectionFilterOnHostname, found->name, false);
        found->autoResolveIP = ini.ReadBool(kSectionAutoResolveIP, found->name, false);
        found->timeAdjustment =
            static_cast<int>(ini.ReadInteger(kSectionTimeAdjustment, found->name, 0));
        found->ftpSecurity = static_cast<int>(ini.ReadInteger(kSectionFtpSecurity, found->name, 0));
    }
    return found;
}

Result<bool> Workspace::LoadSiteSettings(const std::string& name) {
    IniFile ini(SettingsPath());
    m_active.filterOnHostname = ini.ReadBool(kSectionFilterOnHostname, name, false);
    m_active.timeAdjustment = static_cast<int>(ini.ReadInteger(kSectionTimeAdjustment, name, 0));
    if (!FileExists(DataDir() / Info(Table::Sites).fileName))
        QUILL_RETURN_IF_ERROR(CreateSitesTable(DataDir()));
    std::optional<Site> site;
    try {
        // Only an exact name matches here, unlike FindSite.
        Statement st = m_db->MustPrepare(std::string(kSiteColumns) + " WHERE SITE_NAME = ?1");
        st.Bind(1, name);
        if (st.Step()) site = ReadSiteRow(st);
    } catch (const Error& e) {
        return e.status();
    }
    if (!site) return false;
    site->filterOnHostname = m_active.filterOnHostname;
    site->timeAdjustment = m_active.timeAdjustment;
    site->autoResolveIP = ini.ReadBool(kSectionAutoResolveIP, name, false);
    site->ftpSecurity = static_cast<int>(ini.ReadInteger(kSectionFtpSecurity, name, 0));
    m_settings.ftpServer = site->ftpAddress;
    // The setting defaults to true when the settings file lacks it.
    m_settings.dontDoUnresolved = ini.ReadBool("settings", "DontDoUnresolved", true);
    const std::string activeName = m_active.name;  // SelectActiveSite names the active site
    // ActiveSiteOf builds the state from the row, and the saved name is put back afterwards, so
    // this call leaves the active name as it was.
    m_active = ActiveSiteOf(*this, *site);
    m_active.name = activeName;
    m_settings.logFormat = static_cast<int>(m_active.logFormat);
    m_settings.transferMode = m_active.transferMode;
    return true;
}

Status Workspace::SelectActiveSite(const std::string& requested, Progress* progress) {
    Result<std::optional<Site>> found = FindSite(requested);
    if (!found) return found.status();
    if (!*found) return Status::NotFound("no site named " + requested);
    // The stored spelling of the name, not the requested one, becomes the active name.
    const std::string name = (*found)->name;
    // The row is read again only when the name differs from the active one. Selecting the active
    // site again keeps its loaded settings but still reopens its tables.
    if (name != m_active.name) {
        Result<bool> loaded = LoadSiteSettings(name);
        if (!loaded) return loaded.status();
    }
    m_active.name = name;
    m_active.dataDir = SiteDataDir(name);
    m_active.logDir = SiteLogDir(name);
    return OpenSiteTables(progress);
}

Status Workspace::OpenSiteTables(Progress* progress) {
    if (!ForceDirectories(m_active.dataDir))
        return Status::Io("cannot create " + m_active.dataDir.string());
    QUILL_RETURN_IF_ERROR(CreateLogTable(m_active.dataDir));
    QUILL_RETURN_IF_ERROR(CreateDocNamesTable(m_active.dataDir));
    QUILL_RETURN_IF_ERROR(
        OpenOrUpgradeTable(*m_db, Table::Log, m_active.dataDir, progress, m_restoreIndexesOnOpen));
    return OpenOrUpgradeTable(*m_db, Table::DocNames, m_active.dataDir, progress);
}

void Workspace::ClearActiveSite() {
    // The close results are ignored; without a main connection only the active-site state is
    // reset.
    if (m_db) {
        (void)CloseTable(*m_db, Table::Log);
        (void)CloseTable(*m_db, Table::DocNames);
    }
    m_active = ActiveSite{};
}

Result<Database> Workspace::Connect(Progress* progress) const {
    return Connect(Snapshot(), progress);
}

// Uses only the snapshot, so it reads no Workspace member; the Data path repeats DataDir's layout.
Result<Database> Workspace::Connect(const WorkspaceSnapshot& snap, Progress* progress) {
    Result<Database> db = Database::Open(":memory:");
    if (!db) return db.status();
    fs::path dataDir = snap.root / "Data";
    for (Table t :
         {Table::Sites, Table::Distribution, Table::Dns, Table::Queries, Table::Countries}) {
        Status s = OpenOrUpgradeTable(*db, t, dataDir);
        // A missing installed table was reported at start-up; the rest still works.
        if (!s.ok() && !(Info(t).installed && s.code() == StatusCode::kNotFound)) return s;
    }
    if (!snap.site.name.empty()) {
        for (Table t : {Table::Log, Table::DocNames})
            QUILL_RETURN_IF_ERROR(OpenOrUpgradeTable(*db, t, snap.site.dataDir, progress));
    }
    return db;
}

int64_t Workspace::LogRecordCount() {
    if (!HasActiveSite() || !m_db) return 0;
    // A failed count query reads as 0, the same as an empty log.
    return m_db->QueryInt("SELECT count(*) FROM log_db.LOG").value_or(0);
}

Status Workspace::LoadCountryArrays() {
    m_countryCodes.clear();
    m_countryNames.clear();
    try {
        Statement st = m_db->MustPrepare(
            "SELECT COUNTRY_CODE, COUNTRY_NAME FROM countries_db.countries "
            "ORDER BY lower(COUNTRY_CODE)");
        while (st.Step()) {
            // Whole codes: today's domains ("info", "online") are longer than three letters.
            m_countryCodes.push_back(ToLower(st.TextView(0)));
            m_countryNames.push_back(Truncate(st.TextView(1), 35));
        }
    } catch (const Error& e) {
        return e.status();
    }
    return Status::Ok();
}

std::string Workspace::CountryNameOf(const std::string& suffix) const {
    const std::string code = ToLower(suffix);
    // Binary search over the sorted codes: "DE" becomes "de", and when it is found, its index
    // picks the name at the same position.
    auto it = std::lower_bound(m_countryCodes.begin(), m_countryCodes.end(), code);
    // A position past the end, or a different code there, means the label is unknown and the
    // result is empty.
    if (it == m_countryCodes.end() || *it != code) return {};
    return m_countryNames[static_cast<size_t>(it - m_countryCodes.begin())];
}

std::string Workspace::SitePassword(const std::string& site) {
    Result<std::string> r = secrets().Read(FtpSecretKey(site));
    // Any failed read gives an empty string.
    return r.ok() ? *r : std::string();
}

}  // namespace quill::store
