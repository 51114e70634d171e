/*
 * Creates, checks, edits, renames and deletes sites. A site's state is spread over its Sites row
 * (with the password column left empty), the per-site keys of quillorbit.ini, the secret store
 * under FtpSecretKey, and its Data, Logs and Html folders. A rename first moves folders and INI
 * entries through RenameSteps, which records one undo action per step, then updates the Sites and
 * distribution rows together. On any failure the undo actions run in reverse before the old site
 * is selected again. Name collisions are judged ignoring case and surrounding blanks.
 */
#include "store/sites.h"

#include <functional>
#include <vector>

#include "base/ini_file.h"
#include "base/paths.h"
#include "base/strings.h"
#include "store/field_rules.h"
#include "store/schema.h"
#include "store/site_lock.h"

namespace quill::store {

namespace {

// The site name's size in Sites. The addresses and the user name are stored whole (see
// field_rules.h): ValidateSite bounds them.
constexpr size_t kNameSize = 20;

// The && chain stops at the first failed write; each of the four sections holds one key named by
// the site.
Status WriteSiteSettings(Workspace& ws, const Site& site) {
    IniFile ini(ws.SettingsPath());
    bool ok = ini.WriteBool(kSectionFilterOnHostname, site.name, site.filterOnHostname) &&
              ini.WriteBool(kSectionAutoResolveIP, site.name, site.autoResolveIP) &&
              ini.WriteInteger(kSectionTimeAdjustment, site.name, site.timeAdjustment) &&
              ini.WriteInteger(kSectionFtpSecurity, site.name, site.ftpSecurity);
    return ok ? Status::Ok() : Status::Io("cannot write " + ws.SettingsPath().string());
}

// Runs an INSERT or UPDATE of Sites whose parameters ?1..?6 are the row's fields and ?7 the
// name of the row to update.
Status WriteSiteRow(Workspace& ws, const Site& site, const char* sql,
                    const std::optional<std::string>& whereName) {
    // Statement errors arrive as Error exceptions and leave as their Status. ?7 is bound only when
    // a name is given, which is the UPDATE case.
    try {
        Statement st = ws.db().MustPrepare(sql);
        st.Bind(1, site.name)
            .Bind(2, site.httpAddress)
            .Bind(3, site.ftpAddress)
            .Bind(4, site.userName)
            .Bind(5, static_cast<int>(site.logFormat))
            .Bind(6, site.transferType);
        if (whereName) st.Bind(7, *whereName);
        st.Run();
    } catch (const Error& e) {
        return e.status();
    }
    return Status::Ok();
}

// Removes the files (not subdirectories) of a directory and then the directory; failures
// are ignored.
void RemoveDirectoryFiles(const fs::path& dir) {
    // Best effort: error codes are swallowed, and the folder itself goes only when nothing, such
    // as a subdirectory, is left in it.
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.is_regular_file(ec) || entry.is_symlink(ec)) fs::remove(entry.path(), ec);
    fs::remove(dir, ec);
}

// The steps of a rename, each undone (in reverse order) unless the whole rename succeeds.
class RenameSteps {
public:
    RenameSteps() = default;
    RenameSteps(const RenameSteps&) = delete;
    RenameSteps& operator=(const RenameSteps&) = delete;
    // Steps not confirmed by Keep are undone when this object goes out of scope, including on an
    // early return.
    ~RenameSteps() { Undo(); }
    // The steps stay done.
    void Keep() { m_undo.clear(); }
    void Undo() {
        // Runs in reverse order, so a later step is undone before the step it built on.
        for (auto it = m_undo.rbegin(); it != m_undo.rend(); ++it) (*it)();
        m_undo.clear();
    }

    // Moves a site folder; nothing to do when it does not exist. A target that exists is
    // taken only when empty (a folder a deleted site left behind).
    Status MoveDir(const fs::path& from, const fs::path& to) {
        std::error_code ec;
        // A missing source is no step and records no undo.
        if (!fs::exists(from, ec)) return Status::Ok();
        // equivalent() covers a case-only rename on a file system that ignores case, where `to`
        // exists only because it is `from`.
        if (fs::exists(to, ec) && !fs::equivalent(from, to, ec)) {
            if (!fs::is_directory(to, ec) || !fs::is_empty(to, ec))
                return Status::Exists("cannot rename the site: " + to.string() + " already exists");
            fs::remove(to, ec);
        }
        fs::rename(from, to, ec);
        if (ec)
            return Status::Io("cannot move " + from.string() + " to " + to.string() + ": " +
                              ec.message());
        // The undo is recorded only after the move succeeded, and moving back is best effort.
        m_undo.push_back([from, to] {
            std::error_code back;
            fs::rename(to, from, back);
        });
        return Status::Ok();
    }

    // Changes an INI file through `edit`; undone by writing its former bytes back.
    Status EditIni(const fs::path& file, const std::function<bool(IniFile&)>& edit) {
        std::string before;
        const bool existed = FileExists(file);
        if (existed && !ReadFile(file, before)) return Status::Io("cannot read " + file.string());
        // Registered before the edit, so a half-done edit is rolled back too. A file that did not
        // exist before is removed on undo.
        m_undo.push_back([file, before, existed] {
            if (existed) {
                (void)WriteFile(file, before);
            } else {
                std::error_code ec;
                fs::remove(file, ec);
            }
        });
        IniFile ini(file);
        if (!edit(ini)) return Status::Io("cannot write " + file.string());
        return Status::Ok();
    }

private:
    std::vector<std::function<void()>> m_undo;
};

// Moves the keys named `from` in the per-site sections of the settings file to `to`.
bool RenameSettingKeys(IniFile& ini, const std::string& from, const std::string& to) {
    for (const char* section : {kSectionFilterOnHostname, kSectionAutoResolveIP,
                                kSectionTimeAdjustment, kSectionPublishDirectories}) {
        // Keys the site lacks are skipped, and each value moves as text whatever its type.
        if (!ini.HasKey(section, from)) continue;
        const std::string value = ini.ReadString(section, from, "");
        if (!ini.DeleteKey(section, from) || !ini.WriteString(section, to, value)) return false;
    }
    return true;
}

// Moves the section named `from` of import.ini or reports.ini to `to`.
bool RenameSection(IniFile& ini, const std::string& from, const std::string& to) {
    // An absent or empty section has nothing to move. The values are copied out before the section
    // is erased.
    const std::vector<std::string> keys = ini.KeyNames(from);
    if (keys.empty()) return true;
    std::vector<std::pair<std::string, std::string>> values;
    for (const std::string& k : keys) values.emplace_back(k, ini.ReadString(from, k, ""));
    if (!ini.EraseSection(from)) return false;
    for (const auto& [k, v] : values)
        if (!ini.WriteString(to, k, v)) return false;
    return true;
}

// Moves everything a site keeps under its name: its folders under Data, Logs and Html, its
// keys and sections in quillorbit.ini, import.ini and reports.ini. Names that differ only in
// letter case need no INI change (sections and keys are matched ignoring case).
Status MoveSiteFiles(Workspace& ws, const std::string& from, const std::string& to,
                     RenameSteps& steps) {
    QUILL_RETURN_IF_ERROR(steps.MoveDir(ws.SiteDataDir(from), ws.SiteDataDir(to)));
    QUILL_RETURN_IF_ERROR(steps.MoveDir(ws.SiteLogDir(from), ws.SiteLogDir(to)));
    QUILL_RETURN_IF_ERROR(steps.MoveDir(ws.SiteHtmlDir(from), ws.SiteHtmlDir(to)));
    // The folders above move even for a case-only change; only the INI edits are skipped.
    if (IEquals(from, to)) return Status::Ok();
    QUILL_RETURN_IF_ERROR(steps.EditIni(
        ws.SettingsPath(), [&](IniFile& ini) { return RenameSettingKeys(ini, from, to); }));
    // import.ini and reports.ini are edited only when they exist. quillorbit.ini is edited always,
    // and EditIni records whether it existed.
    for (const fs::path& file : {ws.ImportIniPath(), ws.ReportsIniPath()}) {
        if (!FileExists(file)) continue;
        QUILL_RETURN_IF_ERROR(
            steps.EditIni(file, [&](IniFile& ini) { return RenameSection(ini, from, to); }));
    }
    return Status::Ok();
}

}  // namespace

std::string StoredHttpAddress(const std::string& typed) {
    return IStartsWith(typed, "http://") ? typed.substr(7) : typed;
}

Status CheckHostFilter(const Site& site) {
    if (site.filterOnHostname && !HostFilterApplies(site.logFormat)) {
        // Names the formats whose row allows the filter, joined as "A, B and C": no separator at i
        // = 0, " and " before the last name, ", " otherwise. With two names the result is "A and
        // B".
        std::vector<std::string_view> names;
        for (const LogFormatRow& row : kLogFormats)
            if (row.hostFilter) names.push_back(row.name);
        std::string list;
        for (size_t i = 0; i < names.size(); ++i)
            (list += i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") += names[i];
        return Status::Invalid("the host-name filter applies to the " + list + " formats only");
    }
    // A host filter without an HTTP address is refused here with its own message, ahead of
    // ValidateSite's plainer missing-address check.
    if (site.filterOnHostname && site.httpAddress.empty())
        return Status::Invalid(
            "When Filter on hostname is selected, you must specify the http address");
    return Status::Ok();
}

ActiveSite ActiveSiteOf(const Workspace& ws, const Site& site) {
    ActiveSite a;
    a.name = site.name;
    a.dataDir = ws.SiteDataDir(site.name);
    a.logDir = ws.SiteLogDir(site.name);
    a.ftpAddress = site.ftpAddress;
    a.userName = site.userName;
    a.httpAddress = site.httpAddress;
    // A format the importer does not parse, and a transfer type other than ASCII (0) or binary
    // (1), both become Prompt.
    a.logFormat = IsParsedFormat(site.logFormat) ? site.logFormat : LogFormat::Prompt;
    const int tt = site.transferType;
    a.transferMode = (tt == kTransferAscii || tt == kTransferBinary) ? tt : kTransferPrompt;
    a.filterOnHostname = site.filterOnHostname;
    a.autoResolveIP = site.autoResolveIP;
    a.timeAdjustment = site.timeAdjustment;
    // dontDoUnresolved comes from the workspace-wide settings, not from the site.
    a.dontDoUnresolved = ws.settings().dontDoUnresolved;
    a.ftpSecurity = site.ftpSecurity;
    return a;
}

Result<WorkspaceSnapshot> SiteSnapshot(Workspace& ws, const std::string& name) {
    Result<std::optional<Site>> found = ws.FindSite(name);
    if (!found) return found.status();
    if (!*found) return Status::NotFound("there is no site named \"" + name + "\"");
    WorkspaceSnapshot snap = ws.Snapshot();
    snap.site = ActiveSiteOf(ws, **found);
    // The data folder and its LOG and DocNames tables are made if missing, so the snapshot's site
    // has tables to open.
    if (!ForceDirectories(snap.site.dataDir))
        return Status::Io("cannot create " + snap.site.dataDir.string());
    QUILL_RETURN_IF_ERROR(CreateLogTable(snap.site.dataDir));
    QUILL_RETURN_IF_ERROR(CreateDocNamesTable(snap.site.dataDir));
    return snap;
}

Status CheckSiteNameFree(Workspace& ws, const std::string& name, const std::string& except) {
    Result<std::vector<Site>> existing = ws.ListSites();
    if (!existing) return existing.status();
    // Names are compared trimmed and lower-cased, so "Demo " collides with "demo". `except`,
    // matched exactly, is the row being renamed, so a case-only rename of that row is allowed.
    const std::string wanted = ToLower(Trim(name));
    for (const Site& s : *existing) {
        if (!except.empty() && s.name == except) continue;
        if (ToLower(Trim(s.name)) == wanted)
            return Status::Exists("You already have a site named " + name);
    }
    return Status::Ok();
}

bool ActiveSiteHasHits(Workspace& ws) {
    if (!ws.HasActiveSite()) return false;
    // A query that fails counts as no hits.
    return ws.db().QueryInt("SELECT EXISTS (SELECT 1 FROM log_db.LOG)").value_or(0) != 0;
}

Status ValidateSite(const Site& site) {
    if (Trim(site.name).empty()) return Status::Invalid("the site needs a name");
    // size() counts bytes, so the limit of 20 is in bytes for non-ASCII names.
    if (site.name.size() > kNameSize)
        return Status::Invalid("a site name has at most 20 characters");
    // A name that SafeFileName would change cannot serve as a folder name as it stands, and "temp"
    // is refused outright.
    if (site.name != SafeFileName(site.name) || site.name == "temp")
        return Status::Invalid("a site name cannot be used as a folder name: " + site.name);
    if (site.ftpAddress.empty()) return Status::Invalid("the site needs an FTP address");
    if (site.userName.empty()) return Status::Invalid("the site needs an FTP user name");
    // These three values are stored whole, and CheckWholeValue bounds them by the limits of
    // field_rules.h.
    QUILL_RETURN_IF_ERROR(CheckWholeValue("The FTP address", site.ftpAddress, kMaxServerAddress));
    QUILL_RETURN_IF_ERROR(CheckWholeValue("The FTP user name", site.userName, kMaxUserName));
    QUILL_RETURN_IF_ERROR(CheckWholeValue("The HTTP address", site.httpAddress, kMaxWebAddress));
    QUILL_RETURN_IF_ERROR(CheckHostFilter(site));
    // Checked after CheckHostFilter, so a host filter without an address gets the filter's message
    // first.
    if (site.httpAddress.empty()) return Status::Invalid("the site needs an HTTP address");
    if (!FindLogFormat(site.logFormat)) return Status::Invalid("unknown log format code");
    if (site.transferType < kTransferAscii || site.transferType > kTransferPrompt)
        return Status::Invalid("unknown transfer mode code");
    if (site.ftpSecurity < 0 || site.ftpSecurity > 2)
        return Status::Invalid("unknown server security code");
    if (site.timeAdjustment < kMinTimeAdjustment || site.timeAdjustment > kMaxTimeAdjustment)
        return Status::Invalid("the time adjustment is from -23 to 23 hours");
    return Status::Ok();
}

std::optional<fs::path> LeftoverSiteData(Workspace& ws, const std::string& name) {
    std::error_code ec;
    for (const fs::path& dir : {ws.SiteDataDir(name), ws.SiteLogDir(name)}) {
        if (!fs::is_directory(dir, ec)) continue;
        for (const auto& entry : fs::directory_iterator(dir, ec)) {
            const std::string file = entry.path().filename().string();
            // The lock file holds no data; an empty table is no data either.
            if (file == SiteLockPath(dir).filename().string()) continue;
            if (file == Info(Table::Log).fileName || file == Info(Table::DocNames).fileName) {
                const Table t = file == Info(Table::Log).fileName ? Table::Log : Table::DocNames;
                // If the open or the query fails, value_or(1) counts the table as holding data, so
                // only a table shown to be empty is skipped.
                Result<Database> db = Database::Open(entry.path(), true);
                if (db &&
                    db->QueryInt(std::string("SELECT EXISTS (SELECT 1 FROM ") + Info(t).name + ")")
                            .value_or(1) == 0)
                    continue;
                return dir;
            }
            // SQLite's WAL and shared-memory side files are no data on their own, while any other
            // file is.
            if (file.ends_with("-wal") || file.ends_with("-shm")) continue;
            return dir;
        }
    }
    return std::nullopt;
}

Status CreateSite(Workspace& ws, Site site, const std::string& password,
                  ExistingSiteData existingData) {
    site.httpAddress = StoredHttpAddress(site.httpAddress);
    QUILL_RETURN_IF_ERROR(ValidateSite(site));
    QUILL_RETURN_IF_ERROR(CheckSiteNameFree(ws, site.name));

    // Data left by an earlier site of this name (a delete that could not remove it, a copy
    // put back) is never taken over unasked.
    if (existingData == ExistingSiteData::Refuse) {
        if (std::optional<fs::path> left = LeftoverSiteData(ws, site.name))
            return Status::Exists("The folder " + left->string() +
                                  " holds the data of an earlier site named " + site.name +
                                  ". Move it away or delete it first, or choose to use it.");
    }

    // SITE_PASSWORD is written empty; the password goes to the secret store below, and only when
    // one was given.
    QUILL_RETURN_IF_ERROR(WriteSiteRow(ws, site,
                                       "INSERT INTO sites_db.Sites (SITE_NAME, SITE_HTTP_ADDRESS, "
                                       "SITE_FTP_ADDRESS, SITE_USER_NAME, SITE_PASSWORD, "
                                       "SITE_LOGFILE_TYPE, SITE_TRANSFER_TYPE) "
                                       "VALUES (?1, ?2, ?3, ?4, '', ?5, ?6)",
                                       std::nullopt));
    QUILL_RETURN_IF_ERROR(WriteSiteSettings(ws, site));
    if (!password.empty())
        QUILL_RETURN_IF_ERROR(ws.secrets().Write(FtpSecretKey(site.name), password));
    // The folders and tables are made after the row and the settings; SelectActiveSite then makes
    // the new site the active one.
    if (!ForceDirectories(ws.SiteLogDir(site.name)) || !ForceDirectories(ws.SiteDataDir(site.name)))
        return Status::Io("cannot create the folders of " + site.name);
    QUILL_RETURN_IF_ERROR(CreateLogTable(ws.SiteDataDir(site.name)));
    QUILL_RETURN_IF_ERROR(CreateDocNamesTable(ws.SiteDataDir(site.name)));
    return ws.SelectActiveSite(site.name);
}

Status EditSite(Workspace& ws, const std::string& oldName, Site site,
                const std::optional<std::string>& password) {
    QUILL_RETURN_IF_ERROR(ValidateSite(site));
    Result<std::optional<Site>> old = ws.FindSite(oldName);
    if (!old) return old.status();
    // A row found under a name that is not exactly oldName is treated as no site.
    if (!*old || (*old)->name != oldName) return Status::NotFound("no site named " + oldName);
    // A case-only change counts as a rename, and CheckSiteNameFree skips the old row through
    // `except`.
    const bool renamed = site.name != oldName;
    if (renamed) QUILL_RETURN_IF_ERROR(CheckSiteNameFree(ws, site.name, oldName));

    // A rename moves the site's files first; the row follows in one transaction, and any
    // failure puts everything back under the old name.
    const bool wasActive = ws.active().name == oldName;
    RenameSteps steps;
    // Every step that must be undone together runs in this lambda, and its Status decides between
    // Undo and Keep below.
    Status written = [&]() -> Status {
        if (renamed) {
            if (wasActive) ws.ClearActiveSite();  // lets go of the site's tables
            QUILL_RETURN_IF_ERROR(MoveSiteFiles(ws, oldName, site.name, steps));
        }
        // The Sites row and the distribution rows change under one transaction, which is committed
        // last.
        Transaction tx(ws.db());
        QUILL_RETURN_IF_ERROR(tx.status());
        QUILL_RETURN_IF_ERROR(WriteSiteRow(ws, site,
                                           "UPDATE sites_db.Sites SET SITE_NAME = ?1, "
                                           "SITE_HTTP_ADDRESS = ?2, SITE_FTP_ADDRESS = ?3, "
                                           "SITE_USER_NAME = ?4, SITE_LOGFILE_TYPE = ?5, "
                                           "SITE_TRANSFER_TYPE = ?6 WHERE SITE_NAME = ?7",
                                           oldName));
        if (renamed) {
            try {
                ws.db()
                    .MustPrepare(
                        "UPDATE distribution_db.distribution SET SITE_NAME = ?1 "
                        "WHERE SITE_NAME = ?2")
                    .Bind(1, site.name)
                    .Bind(2, oldName)
                    .Run();
            } catch (const Error& e) {
                return e.status();
            }
        }
        return tx.Commit();
    }();
    if (!written.ok()) {
        if (renamed) {
            steps.Undo();  // before the old site is opened again
            if (wasActive) (void)ws.SelectActiveSite(oldName);
        }
        return written;
    }
    // From here on the files stay under the new name even if a later step fails.
    steps.Keep();
    QUILL_RETURN_IF_ERROR(WriteSiteSettings(ws, site));
    if (renamed) {
        // The password follows the row.
        Result<std::string> pw = ws.secrets().Read(FtpSecretKey(oldName));
        // A missing old password is no error, and a failure to remove the old key is ignored.
        if (pw.ok()) {
            QUILL_RETURN_IF_ERROR(ws.secrets().Write(FtpSecretKey(site.name), *pw));
            (void)ws.secrets().Remove(FtpSecretKey(oldName));
        }
    }
    // A password given with the edit is written after the carry-over, so it replaces the password
    // that was moved.
    if (password) QUILL_RETURN_IF_ERROR(ws.secrets().Write(FtpSecretKey(site.name), *password));
    if (wasActive) {
        // A rename selects the site again under its new name; otherwise only the site's per-site
        // settings are reloaded after WriteSiteSettings changed them.
        if (renamed) return ws.SelectActiveSite(site.name);
        Result<bool> loaded = ws.LoadSiteSettings(site.name);
        if (!loaded) return loaded.status();
    }
    return Status::Ok();
}

Status DeleteSite(Workspace& ws, const std::string& name) {
    Result<std::optional<Site>> found = ws.FindSite(name);
    if (!found) return found.status();
    if (!*found || (*found)->name != name) return Status::NotFound("no site named " + name);
    // Clears the active site whichever it is, so its tables are let go before its files are
    // removed.
    ws.ClearActiveSite();
    try {
        Statement st = ws.db().MustPrepare("DELETE FROM sites_db.Sites WHERE SITE_NAME = ?1");
        st.Bind(1, name).Run();
    } catch (const Error& e) {
        return e.status();
    }
    (void)ws.secrets().Remove(FtpSecretKey(name));
    // The removal of the secret above and of these files is best effort and cannot fail the delete
    // once the row is gone.
    RemoveDirectoryFiles(ws.SiteLogDir(name));
    RemoveDirectoryFiles(ws.SiteDataDir(name));
    Result<std::vector<Site>> rest = ws.ListSites();
    if (!rest) return rest.status();
    if (rest->empty()) return Status::Ok();
    // The first remaining site becomes active, and with none left no site is selected.
    return ws.SelectActiveSite(rest->front().name);
}

}  // namespace quill::store
