// Where passwords live: the system keyring when one answers, else a private file (mode 0600)
// outside the tables. Keys: "ftp/<site name>" for a site's FTP password, "mail" for the mail
// account. Nothing here ever logs a value.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "base/status.h"

namespace quill::store {

class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual Status Write(const std::string& key, const std::string& value) = 0;
    // kNotFound when no value is stored under the key.
    virtual Result<std::string> Read(const std::string& key) = 0;
    virtual Status Remove(const std::string& key) = 0;
};

// The private-file store: an INI file created with mode 0600.
class FileSecretStore : public SecretStore {
public:
    explicit FileSecretStore(std::filesystem::path path);
    Status Write(const std::string& key, const std::string& value) override;
    Result<std::string> Read(const std::string& key) override;
    Status Remove(const std::string& key) override;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

std::string FtpSecretKey(const std::string& siteName);
inline constexpr const char* kMailSecretKey = "mail";

// Makes the secret store that front ends use: the keyring store when the factory below has
// been set (the Qt front ends set it) and it answers, else the file store at `fallbackPath`.
// `warn` is called once when the file store is taken because no keyring answered.
using KeyringFactory = std::function<std::unique_ptr<SecretStore>()>;
void SetKeyringFactory(KeyringFactory factory);
std::shared_ptr<SecretStore> MakeSecretStore(const std::filesystem::path& fallbackPath,
                                             const std::function<void(const std::string&)>& warn);

}  // namespace quill::store
