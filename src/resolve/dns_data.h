// The shared DNS cache (table DNS): listing, editing, cleaning of unresolved entries, and the
// dns.txt export and import ("address,host name" lines, CR LF).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/progress.h"
#include "base/status.h"
#include "store/sqlite_db.h"

namespace quill::resolve {

// Every function here REQUIRES the DNS table attached to `db` (dns_db).

struct DnsEntry {
    std::string ipAddress;
    std::string hostName;
};

Result<int64_t> CountDnsEntries(store::Database& db);
// Rows in IP_ADDRESS order, `limit` rows from `offset` (limit < 0: all).
Result<std::vector<DnsEntry>> ListDnsEntries(store::Database& db, int64_t offset = 0,
                                             int64_t limit = -1);
// Adds a row; kAlreadyExists when the address has one. Address and host name are stored
// whole; a host name longer than DNS allows (253 characters) is refused (kInvalidArgument).
Status AddDnsEntry(store::Database& db, const std::string& ipAddress, const std::string& hostName);
// Changes the host name of an address's row (the same rule); kNotFound when there is none.
Status SetDnsHostName(store::Database& db, const std::string& ipAddress,
                      const std::string& hostName);
Status DeleteDnsEntry(store::Database& db, const std::string& ipAddress);
// Deletes every row whose host name is "Not Resolved"; the number deleted.
Result<int64_t> DeleteUnresolvedEntries(store::Database& db);

// Where the export goes: dns.txt in the data directory.
std::filesystem::path DnsExportPath(const std::filesystem::path& dataDir);
// Writes every row, in address order, as "address,host name" CR LF (the address trimmed of
// blanks). The lines go to `file`.part, which replaces `file` once complete: a failed or
// cancelled export leaves the previous file as it was. `progress`, when given, gets the
// percent of `expectedRows` and may cancel. Returns the number of lines written.
Result<int64_t> ExportDnsData(store::Database& db, const std::filesystem::path& file,
                              Progress* progress = nullptr, int64_t expectedRows = 0);

// One line of an import file: split at the first comma, nothing trimmed (a trailing CR is the
// line end). False when there is no comma or either side is empty.
bool ParseDnsLine(const std::string& line, std::string& ipAddress, std::string& hostName);
// An address the cache can hold: an IPv4 or IPv6 address in canonical form, or an IPv6
// address in brackets (as visitors are sometimes written).
bool IsCacheableAddress(const std::string& text);
// Lines of a text file (the "Total Records:" count). kIoError when it cannot be read.
Result<int64_t> CountFileLines(const std::filesystem::path& file);

// Told about every line of an import as it is done.
class DnsImportSink {
public:
    virtual ~DnsImportSink() = default;
    // `ipAddress` is empty for a line that did not parse.
    virtual void LineDone(int64_t current, int64_t total, const std::string& /*ipAddress*/,
                          int64_t /*added*/) {
        (void)current;
        (void)total;
    }
};

struct DnsImportSummary {
    int64_t lines = 0;
    int64_t added = 0;
    // Lines not taken: no comma, an empty side, text before the comma that is no address, or
    // a host name longer than DNS allows.
    int64_t refused = 0;
    bool cancelled = false;
};

// Adds a row for every parsed line whose address (IsCacheableAddress) has none; an address already
// cached keeps its row. Stops when progress is cancelled; what was added stays. `totalLines` is the
// count shown to the user (CountFileLines), used for the percentage.
Result<DnsImportSummary> ImportDnsData(store::Database& db, const std::filesystem::path& file,
                                       int64_t totalLines, Progress& progress,
                                       DnsImportSink* sink = nullptr);

}  // namespace quill::resolve
