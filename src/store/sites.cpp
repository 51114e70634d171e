#include "store/sites.h"

#include "base/ini_file.h"
#include "base/paths.h"
#include "base/strings.h"
#include "store/schema.h"

namespace quill::store {

namespace {

// Field sizes of Sites.
constexpr size_t kNameSize = 20, kHttpSize = 50, kFtpSize = 50, kUserSize = 30;

Status WriteSiteSettings(Workspace& ws, const Site& site) {
    IniFile ini(ws.SettingsPath());
    bool ok = ini.WriteBool(kSectionFilterOnHostname, site.name, site.filterOnHostname) &&
              ini.WriteBool(kSectionAutoResolveIP, site.name, site.autoResolveIP) &&
              ini.WriteInteger(kSectionTimeAdjustment, site.name, site.timeAdjustment) &&
              ini.WriteInteger(kSectionFtpSecurity, site.name, site.ftpSecurity);
    return ok ? Status::Ok() : Status::Io("cannot write " + ws.SettingsPath().string());
}

// Runs an INSERT or UPDATE of Sites whose parameters ?1..?6 are the row's fields, cut to their
// sizes, and ?7 the name of the row to update.
Status WriteSiteRow(Workspace& ws, const Site& site, const char* sql,
                    const std::optional<std::string>& whereName) {
    try {
        Statement st = ws.db().MustPrepare(sql);
        st.Bind(1, site.name)
            .Bind(2, Truncate(site.httpAddress, kHttpSize))
            .Bind(3, Truncate(site.ftpAddress, kFtpSize))
            .Bind(4, Truncate(site.userName, kUserSize))
            .Bind(5, site.logFileType)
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
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.is_regular_file(ec) || entry.is_symlink(ec)) fs::remove(entry.path(), ec);
    fs::remove(dir, ec);
}

}  // namespace

Status ValidateSite(const Site& site) {
    if (Trim(site.name).empty()) return Status::Invalid("the site needs a name");
    if (site.name.size() > kNameSize)
        return Status::Invalid("a site name has at most 20 characters");
    if (site.name != SafeFileName(site.name) || site.name == "temp")
        return Status::Invalid("a site name cannot be used as a folder name: " + site.name);
    if (site.ftpAddress.empty()) return Status::Invalid("the site needs an FTP address");
    if (site.userName.empty()) return Status::Invalid("the site needs an FTP user name");
    if (site.httpAddress.empty() && !site.filterOnHostname)
        return Status::Invalid("the site needs an HTTP address");
    if (site.filterOnHostname && site.httpAddress.empty())
        return Status::Invalid(
            "When Filter on hostname is selected, you must specify the http address");
    if (site.logFileType < kFormatPrompt || site.logFileType > kFormatIIS)
        return Status::Invalid("unknown log format code");
    if (site.transferType < kTransferAscii || site.transferType > kTransferPrompt)
        return Status::Invalid("unknown transfer mode code");
    if (site.ftpSecurity < 0 || site.ftpSecurity > 2)
        return Status::Invalid("unknown server security code");
    if (site.timeAdjustment < -23 || site.timeAdjustment > 23)
        return Status::Invalid("the time adjustment is from -23 to 23 hours");
    return Status::Ok();
}

Status CreateSite(Workspace& ws, Site site, const std::string& password) {
    if (IStartsWith(site.httpAddress, "http://")) site.httpAddress = site.httpAddress.substr(7);
    // The host-name filter applies to the Windows and IIS formats only.
    if (site.logFileType != kFormatWindows && site.logFileType != kFormatIIS)
        site.filterOnHostname = false;
    QUILL_RETURN_IF_ERROR(ValidateSite(site));
    Result<std::vector<Site>> existing = ws.ListSites();
    if (!existing) return existing.status();
    const std::string wanted = ToLower(Trim(site.name));
    for (const Site& s : *existing)
        if (ToLower(Trim(s.name)) == wanted)
            return Status::Exists("You already have a site named " + site.name);

    QUILL_RETURN_IF_ERROR(WriteSiteRow(ws, site,
                                       "INSERT INTO sites_db.Sites (SITE_NAME, SITE_HTTP_ADDRESS, "
                                       "SITE_FTP_ADDRESS, SITE_USER_NAME, SITE_PASSWORD, "
                                       "SITE_LOGFILE_TYPE, SITE_TRANSFER_TYPE) "
                                       "VALUES (?1, ?2, ?3, ?4, '', ?5, ?6)",
                                       std::nullopt));
    QUILL_RETURN_IF_ERROR(WriteSiteSettings(ws, site));
    if (!password.empty())
        QUILL_RETURN_IF_ERROR(ws.secrets().Write(FtpSecretKey(site.name), password));
    if (!ForceDirectories(ws.SiteLogDir(site.name)) || !ForceDirectories(ws.SiteDataDir(site.name)))
        return Status::Io("cannot create the folders of " + site.name);
    QUILL_RETURN_IF_ERROR(CreateLogTable(ws.SiteDataDir(site.name)));
    QUILL_RETURN_IF_ERROR(CreateDocNamesTable(ws.SiteDataDir(site.name)));
    return ws.SelectActiveSite(site.name);
}

Status EditSite(Workspace& ws, const std::string& oldName, Site site,
                const std::optional<std::string>& password) {
    if (site.logFileType != kFormatWindows && site.logFileType != kFormatIIS)
        site.filterOnHostname = false;
    QUILL_RETURN_IF_ERROR(ValidateSite(site));
    Result<std::optional<Site>> old = ws.FindSite(oldName);
    if (!old) return old.status();
    if (!*old || (*old)->name != oldName) return Status::NotFound("no site named " + oldName);
    if (site.name != oldName) {
        Result<std::optional<Site>> clash = ws.FindSite(site.name);
        if (!clash) return clash.status();
        if (*clash && (*clash)->name == site.name)
            return Status::Exists("You already have a site named " + site.name);
    }
    QUILL_RETURN_IF_ERROR(WriteSiteRow(ws, site,
                                       "UPDATE sites_db.Sites SET SITE_NAME = ?1, "
                                       "SITE_HTTP_ADDRESS = ?2, SITE_FTP_ADDRESS = ?3, "
                                       "SITE_USER_NAME = ?4, SITE_LOGFILE_TYPE = ?5, "
                                       "SITE_TRANSFER_TYPE = ?6 WHERE SITE_NAME = ?7",
                                       oldName));
    QUILL_RETURN_IF_ERROR(WriteSiteSettings(ws, site));
    if (site.name != oldName) {
        // The password follows the row; the directories stay under the old name.
        Result<std::string> pw = ws.secrets().Read(FtpSecretKey(oldName));
        if (pw.ok()) {
            QUILL_RETURN_IF_ERROR(ws.secrets().Write(FtpSecretKey(site.name), *pw));
            (void)ws.secrets().Remove(FtpSecretKey(oldName));
        }
    }
    if (password) QUILL_RETURN_IF_ERROR(ws.secrets().Write(FtpSecretKey(site.name), *password));
    if (ws.active().name == oldName) {
        if (site.name != oldName) return ws.SelectActiveSite(site.name);
        Result<bool> loaded = ws.LoadSiteSettings(site.name);
        if (!loaded) return loaded.status();
    }
    return Status::Ok();
}

Status DeleteSite(Workspace& ws, const std::string& name) {
    Result<std::optional<Site>> found = ws.FindSite(name);
    if (!found) return found.status();
    if (!*found || (*found)->name != name) return Status::NotFound("no site named " + name);
    ws.ClearActiveSite();
    try {
        Statement st = ws.db().MustPrepare("DELETE FROM sites_db.Sites WHERE SITE_NAME = ?1");
        st.Bind(1, name).Run();
    } catch (const Error& e) {
        return e.status();
    }
    (void)ws.secrets().Remove(FtpSecretKey(name));
    RemoveDirectoryFiles(ws.SiteLogDir(name));
    RemoveDirectoryFiles(ws.SiteDataDir(name));
    Result<std::vector<Site>> rest = ws.ListSites();
    if (!rest) return rest.status();
    if (rest->empty()) return Status::Ok();
    return ws.SelectActiveSite(rest->front().name);
}

}  // namespace quill::store
