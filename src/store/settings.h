// The application settings (quillorbit.ini, section "settings") and the per-site sections.
// Settings live in memory; Load reads the file, Save writes every key of "settings".
// Passwords are not settings: they live in the SecretStore (see secrets.h).
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/status.h"
#include "store/log_formats.h"

namespace quill::store {

// Transfer mode codes stored in Sites.SITE_TRANSFER_TYPE.
enum TransferModeCode { kTransferAscii = 0, kTransferBinary = 1, kTransferPrompt = 2 };

struct Settings {
    bool useDnsTimeout = true;
    int dnsTimeout = 4;
    std::string incomingMailServer;
    std::string outgoingMailServer;
    std::string mailUserName;
    std::string realName;
    std::string replyToAddress;
    // Mail goes out only over TLS (STARTTLS); with a mail user name it always does.
    bool mailRequireTls = false;
    // A CA bundle for the mail server's certificate; empty: the system's bundle.
    std::string mailCaFile;
    std::string ftpServer;
    bool disableSounds = false;
    int transferMode = kTransferAscii;
    int logFormat = static_cast<int>(LogFormat::Common);  // a LogFormat code
    std::string lastServer;
    bool useDialupNetworking = false;
    bool disconnectAfterDownload = false;
    int ftpTimeout = 20;
    std::string dialupService;
    bool dontDoUnresolved = true;
    // Look-ups in flight at once during a resolution pass.
    int dnsConcurrency = 64;
    // "host[:port] host[:port]…"; empty means the system's resolver configuration.
    std::string dnsServers;
    // The import names today's platforms (Windows 10/11 … macOS) before the older families.
    bool modernPlatforms = true;
    // An address visitor gets the country of the country-by-address database at import, and
    // keeps it when the resolution pass finds its name (country_database.h).
    bool countryByAddress = true;
    // The MMDB country file; empty: the one the installation data ships.
    std::string countryDatabase;
    // "Visiting Spiders" counts every visitor whose agent is a robot's, beside the old rule.
    bool modernSpiders = true;
    // The short date format of every date shown and reported (d, dd, M, MM, yy, yyyy and
    // literal text, as in "dd.MM.yyyy"); empty follows the locale (base/short_date.h).
    std::string dateFormat;
};

// Reads the "settings" section; a missing file or key gives the defaults above.
Settings LoadSettings(const std::filesystem::path& iniPath);
// Writes the keys of the "settings" section (booleans as 1/0), keeping all other sections.
// With `before` (the values this process read), only the keys that changed since, and those
// the file lacks: a value another process wrote meanwhile is not undone. A text to be written
// that CheckSettingText (setting_rules.h) refuses fails the save before anything is written.
Status SaveSettings(const std::filesystem::path& iniPath, const Settings& settings,
                    const Settings* before = nullptr);

// Per-site sections of the settings file: one key per site, named by the site.
inline constexpr const char* kSectionFilterOnHostname = "FilterOnHostname";
inline constexpr const char* kSectionTimeAdjustment = "TimeAdjustment";
inline constexpr const char* kSectionAutoResolveIP = "AutoResolveIP";
inline constexpr const char* kSectionPublishDirectories = "PublishDirectories";
// How the site's server is reached: 0 plain FTP, 1 FTP with TLS (AUTH TLS), 2 SFTP.
inline constexpr const char* kSectionFtpSecurity = "FtpSecurity";

// Looks a settings key up by name (any letter case) for `settings show|set`.
// Fails (and changes nothing) for an unknown key (kNotFound) or a value the key does not
// take (kInvalidArgument); the message names the key and what it takes.
Status SetSettingByName(Settings& settings, const std::string& key, const std::string& value);
// Every key with its current value, in the order the file keeps them.
std::vector<std::pair<std::string, std::string>> ListSettings(const Settings& settings);

}  // namespace quill::store
