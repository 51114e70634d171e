// The country-by-address database: an MMDB file (the installed CC0 database, or a user's own
// GeoIP2/GeoLite2 Country file) read through libmaxminddb, and the rule that turns its ISO
// 3166-1 code into the domain label the countries table uses.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/status.h"
#include "store/settings.h"

namespace quill::store {

// The database the installation data ships, relative to the workspace root.
inline constexpr const char* kInstalledCountryDatabase = "GeoIP/geo-whois-asn-country.mmdb";

// The file the settings choose: CountryDatabase when set, else the installed database.
std::filesystem::path CountryDatabasePath(const Settings& settings,
                                          const std::filesystem::path& workspaceRoot);

// The domain label of the countries table for a two-letter ISO 3166-1 code, lower case: the
// code itself, except where the table spells the country otherwise ("GB" is "uk").
std::string DomainOfCountryCode(std::string_view isoCode);

struct CountryDatabaseInfo {
    std::filesystem::path file;
    std::string databaseType;  // the file's own name for its kind, "GeoLite2-Country" …
    std::string description;   // its English description, when it has one
    int64_t buildEpoch = 0;    // seconds since 1970 (UTC)
    std::string buildDate;     // "YYYY-MM-DD" of buildEpoch
    // The licence note shipped beside the file (<file>.license), else empty.
    std::string licence;
};

// Thread-safe for lookups once open: the parse thread and the storing thread may share one.
class CountryDatabase {
public:
    // kNotFound for a missing file, kIoError for a file that is no readable MMDB database
    // (the message says which and why, in plain words).
    static Result<std::unique_ptr<CountryDatabase>> Open(const std::filesystem::path& file);
    ~CountryDatabase();
    CountryDatabase(const CountryDatabase&) = delete;
    CountryDatabase& operator=(const CountryDatabase&) = delete;

    // The domain label of the country the database gives an address ("de", "uk"), or ""
    // when the text is no IPv4/IPv6 address (brackets around IPv6 allowed) or the database
    // does not know it. Reads country.iso_code (GeoIP2/GeoLite2) or country_code.
    std::string DomainOf(std::string_view address) const;
    const CountryDatabaseInfo& info() const { return m_info; }

private:
    CountryDatabase() = default;
    struct Handle;
    std::unique_ptr<Handle> m_handle;
    CountryDatabaseInfo m_info;
};

// The user's message for a database that could not be opened: what happens instead.
std::string CountryDatabaseUnavailableMessage(const Status& why);

}  // namespace quill::store
