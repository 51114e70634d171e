/*
 * Opens an MMDB country file, gathers its metadata and licence note, and maps IPv4 or IPv6 address
 * text to the countries table's domain labels. Open owns the library handle through Handle, whose
 * destructor closes it. DomainOf parses the address into a sockaddr, looks it up, and passes the
 * two-letter code through DomainOfCountryCode.
 */
#include "store/country_database.h"

#include <arpa/inet.h>
#include <maxminddb.h>
#include <netinet/in.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "base/strings.h"

namespace quill::store {

namespace fs = std::filesystem;

namespace {

// Codes whose domain differs from the code; the countries table is built with the same
// exceptions (data/countries/names.tsv, checked by a test).
struct CodeDomain {
    const char* code;
    const char* domain;
};
// Codes are compared after lower-casing, so every entry here must be lower case.
constexpr CodeDomain kCodeDomains[] = {{"gb", "uk"}};

// `path` is a null-terminated key path; a missing value, or one that is not a UTF-8 string, reads
// as empty.
std::string Utf8Value(MMDB_entry_s& entry, const char* const* path) {
    MMDB_entry_data_s data{};
    if (MMDB_aget_value(&entry, &data, path) != MMDB_SUCCESS || !data.has_data ||
        data.type != MMDB_DATA_TYPE_UTF8_STRING)
        return {};
    return std::string(data.utf8_string, data.data_size);
}

std::string ReadLicenceNote(const fs::path& file) {
    fs::path note = file;
    note += ".license";
    std::ifstream in(note, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    // A missing or unreadable note gives an empty licence; surrounding blanks and line ends are
    // trimmed.
    return Trim(text.str());
}

}  // namespace

struct CountryDatabase::Handle {
    MMDB_s mmdb{};
    ~Handle() { MMDB_close(&mmdb); }
};

fs::path CountryDatabasePath(const Settings& settings, const fs::path& workspaceRoot) {
    // A setting of only blanks counts as unset; a set path is used trimmed.
    if (!Trim(settings.countryDatabase).empty()) return fs::path(Trim(settings.countryDatabase));
    return workspaceRoot / kInstalledCountryDatabase;
}

std::string DomainOfCountryCode(std::string_view isoCode) {
    std::string code = ToLower(isoCode);
    for (const CodeDomain& c : kCodeDomains)
        if (code == c.code) return c.domain;
    return code;
}

Result<std::unique_ptr<CountryDatabase>> CountryDatabase::Open(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return Status::NotFound("the country database " + file.string() + " does not exist");
    auto handle = std::make_unique<Handle>();
    const int rc = MMDB_open(file.c_str(), MMDB_MODE_MMAP, &handle->mmdb);
    if (rc != MMDB_SUCCESS) {
        // MMDB_open leaves nothing to close when it fails.
        handle->mmdb = MMDB_s{};
        // For an I/O error, errno says why; other codes use the library's own text.
        std::string why = rc == MMDB_IO_ERROR ? std::strerror(errno) : MMDB_strerror(rc);
        return Status::Io("the country database " + file.string() + " cannot be read: " + why);
    }
    std::unique_ptr<CountryDatabase> db(new CountryDatabase);
    db->m_handle = std::move(handle);
    const MMDB_metadata_s& meta = db->m_handle->mmdb.metadata;
    CountryDatabaseInfo& info = db->m_info;
    info.file = file;
    if (meta.database_type) info.databaseType = meta.database_type;
    for (size_t i = 0; i < meta.description.count; ++i) {
        const MMDB_description_s* d = meta.description.descriptions[i];
        // When several English descriptions exist, the last one wins.
        if (d && d->language && d->description && std::strcmp(d->language, "en") == 0)
            info.description = d->description;
    }
    info.buildEpoch = static_cast<int64_t>(meta.build_epoch);
    const std::time_t t = static_cast<std::time_t>(info.buildEpoch);
    std::tm utc{};
    if (gmtime_r(&t, &utc)) {
        char buf[16];
        // The buffer holds the ten characters of the date and its terminator; if gmtime_r fails,
        // buildDate stays empty.
        std::strftime(buf, sizeof buf, "%Y-%m-%d", &utc);
        info.buildDate = buf;
    }
    info.licence = ReadLicenceNote(file);
    return db;
}

CountryDatabase::~CountryDatabase() = default;

std::string CountryDatabase::DomainOf(std::string_view address) const {
    if (address.size() > 2 && address.front() == '[' && address.back() == ']')
        address = address.substr(1, address.size() - 2);
    // The address must leave room for the terminator in the INET6_ADDRSTRLEN buffer; text that
    // long cannot be a valid address anyway.
    if (address.empty() || address.size() >= INET6_ADDRSTRLEN) return {};
    char text[INET6_ADDRSTRLEN];
    std::memcpy(text, address.data(), address.size());
    text[address.size()] = '\0';
    // inet_pton takes only the strict forms ("1.2.3" or "010.1.1.1" are not addresses).
    sockaddr_storage storage{};
    // IPv4 is tried first, and the family is set only after a successful parse, so the lookup sees
    // a complete sockaddr of one kind.
    if (auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
        inet_pton(AF_INET, text, &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
    } else if (auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
               inet_pton(AF_INET6, text, &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
    } else {
        return {};
    }
    int error = MMDB_SUCCESS;
    MMDB_lookup_result_s found =
        MMDB_lookup_sockaddr(&m_handle->mmdb, reinterpret_cast<const sockaddr*>(&storage), &error);
    if (error != MMDB_SUCCESS || !found.found_entry) return {};
    static const char* const kIsoCode[] = {"country", "iso_code", nullptr};
    static const char* const kCountryCode[] = {"country_code", nullptr};
    std::string code = Utf8Value(found.entry, kIsoCode);
    if (code.empty()) code = Utf8Value(found.entry, kCountryCode);
    // A code of any length other than two, empty included, is treated as unknown.
    if (code.size() != 2) return {};
    return DomainOfCountryCode(code);
}

std::string CountryDatabaseUnavailableMessage(const Status& why) {
    return "Countries by address are off for this import: " + why.message() +
           ". Visitors written as addresses get their country from their host name only.";
}

}  // namespace quill::store
