#include "store/secrets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

#include "base/ini_file.h"
#include "base/paths.h"

namespace quill::store {

namespace {
constexpr const char* kSection = "secrets";

std::mutex& FactoryMutex() {
    static std::mutex m;
    return m;
}
KeyringFactory& Factory() {
    static KeyringFactory f;
    return f;
}

// The file must exist with mode 0600 before anything is written into it.
Status EnsurePrivateFile(const std::filesystem::path& path) {
    ForceDirectories(path.parent_path());
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
    if (fd < 0) return Status::Io("cannot create " + path.string());
    ::fchmod(fd, 0600);
    ::close(fd);
    return Status::Ok();
}
}  // namespace

FileSecretStore::FileSecretStore(std::filesystem::path path) : m_path(std::move(path)) {}

Status FileSecretStore::Write(const std::string& key, const std::string& value) {
    QUILL_RETURN_IF_ERROR(EnsurePrivateFile(m_path));
    IniFile ini(m_path);
    // IniFile replaces the file by rename: the new file must be private too.
    mode_t old = ::umask(0077);
    // Quoted: the INI reader trims blanks around a value and drops one pair of quotes, so
    // a password that begins or ends with a blank (or a quote) comes back as typed.
    bool ok = ini.WriteString(kSection, key, "\"" + value + "\"");
    ::umask(old);
    ::chmod(m_path.c_str(), 0600);
    return ok ? Status::Ok() : Status::Io("cannot write the secret store");
}

Result<std::string> FileSecretStore::Read(const std::string& key) {
    IniFile ini(m_path);
    if (!ini.HasKey(kSection, key)) return Status::NotFound("no secret stored for " + key);
    return ini.ReadString(kSection, key);
}

Status FileSecretStore::Remove(const std::string& key) {
    if (!FileExists(m_path)) return Status::Ok();
    IniFile ini(m_path);
    mode_t old = ::umask(0077);
    bool ok = ini.DeleteKey(kSection, key);
    ::umask(old);
    return ok ? Status::Ok() : Status::Io("cannot write the secret store");
}

std::string FtpSecretKey(const std::string& siteName) {
    return "ftp/" + siteName;
}

void SetKeyringFactory(KeyringFactory factory) {
    std::lock_guard lock(FactoryMutex());
    Factory() = std::move(factory);
}

std::shared_ptr<SecretStore> MakeSecretStore(const std::filesystem::path& fallbackPath,
                                             const std::function<void(const std::string&)>& warn) {
    KeyringFactory factory;
    {
        std::lock_guard lock(FactoryMutex());
        factory = Factory();
    }
    if (factory) {
        if (std::shared_ptr<SecretStore> keyring = factory()) return keyring;
    }
    if (warn && !FileExists(fallbackPath))
        warn("No system keyring answered: passwords are kept in " + fallbackPath.string() +
             " (readable by you only).");
    return std::make_shared<FileSecretStore>(fallbackPath);
}

}  // namespace quill::store
