/*
 * Maintains the DNS cache table (dns_db.DNS): paging through it, adding, editing and deleting
 * entries, and moving it to and from a text file of "address,host" lines. Export writes a ".part"
 * file and renames it over the target only when it is complete, so a cancelled or failed export
 * leaves the previous file as it was. Import reads line by line inside one transaction committed
 * every 1000 lines. Addresses already cached are ignored, and bad lines are counted as refused.
 * CountFileLines gives the total that import uses for its percentages.
 */
#include "resolve/dns_data.h"

#include <sys/socket.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "base/strings.h"
#include "base/utf8.h"
#include "resolve/dns_channel.h"
#include "resolve/host_rules.h"
#include "store/field_rules.h"

namespace quill::resolve {

namespace {

// Lines per commit during import; a cancel keeps every line read before it.
constexpr int64_t kImportBatch = 1000;
// Rows written between looks at the progress (cancel, percent).
constexpr int64_t kExportStep = 4096;

// Drops a trailing CR so files written with CRLF, as the export writes them, parse the same way.
bool ReadLine(std::istream& in, std::string& line) {
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

}  // namespace

Result<int64_t> CountDnsEntries(store::Database& db) {
    return db.QueryInt("SELECT count(*) FROM dns_db.DNS");
}

Result<std::vector<DnsEntry>> ListDnsEntries(store::Database& db, int64_t offset, int64_t limit) {
    auto st = db.Prepare(
        "SELECT IP_ADDRESS, HOST_NAME FROM dns_db.DNS ORDER BY IP_ADDRESS LIMIT ?1 OFFSET ?2");
    if (!st.ok()) return st.status();
    std::vector<DnsEntry> out;
    try {
        st->Bind(1, limit).Bind(2, offset);
        while (st->Step()) out.push_back({st->Text(0), st->Text(1)});
    } catch (const Error& e) {
        return e.status();
    }
    return out;
}

Status AddDnsEntry(store::Database& db, const std::string& ipAddress, const std::string& hostName) {
    // Stored whole: a cut address would answer for other addresses (IPv6 ones share their
    // first 20 characters across a network), a cut host name would lose the suffix that
    // gives its country.
    QUILL_RETURN_IF_ERROR(store::CheckWholeValue("The host name", hostName, store::kMaxHostName));
    try {
        auto st = db.MustPrepare(
            "INSERT OR IGNORE INTO dns_db.DNS (IP_ADDRESS, HOST_NAME) VALUES (?1, ?2)");
        st.Bind(1, ipAddress).Bind(2, hostName).Run();
        // INSERT OR IGNORE leaves an existing row as it is; no change means the address was cached
        // already.
        if (db.Changes() == 0)
            return Status::Exists("the address " + ipAddress + " is already cached");
    } catch (const Error& e) {
        return e.status();
    }
    return Status::Ok();
}

Status SetDnsHostName(store::Database& db, const std::string& ipAddress,
                      const std::string& hostName) {
    QUILL_RETURN_IF_ERROR(store::CheckWholeValue("The host name", hostName, store::kMaxHostName));
    try {
        auto st = db.MustPrepare("UPDATE dns_db.DNS SET HOST_NAME = ?2 WHERE IP_ADDRESS = ?1");
        st.Bind(1, ipAddress).Bind(2, hostName).Run();
        if (db.Changes() == 0) return Status::NotFound("no DNS entry for " + ipAddress);
    } catch (const Error& e) {
        return e.status();
    }
    return Status::Ok();
}

Status DeleteDnsEntry(store::Database& db, const std::string& ipAddress) {
    try {
        auto st = db.MustPrepare("DELETE FROM dns_db.DNS WHERE IP_ADDRESS = ?1");
        st.Bind(1, ipAddress).Run();
        if (db.Changes() == 0) return Status::NotFound("no DNS entry for " + ipAddress);
    } catch (const Error& e) {
        return e.status();
    }
    return Status::Ok();
}

Result<int64_t> DeleteUnresolvedEntries(store::Database& db) {
    try {
        auto st = db.MustPrepare("DELETE FROM dns_db.DNS WHERE HOST_NAME = ?1");
        // Returns how many rows held the not-resolved marker.
        st.Bind(1, kNotResolved).Run();
        return static_cast<int64_t>(db.Changes());
    } catch (const Error& e) {
        return e.status();
    }
}

std::filesystem::path DnsExportPath(const std::filesystem::path& dataDir) {
    return dataDir / "dns.txt";
}

Result<int64_t> ExportDnsData(store::Database& db, const std::filesystem::path& file,
                              Progress* progress, int64_t expectedRows) {
    std::filesystem::path part = file;
    // The target "dns.txt" gives "dns.txt.part" next to it.
    part += ".part";
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    if (!out) return Status::Io("cannot create " + part.string());
    // Closes and deletes the part file, then returns the export's own reason.
    auto dropPart = [&](Status why) {
        out.close();
        std::error_code ignored;  // the reason given is the export's, not the clean-up's
        std::filesystem::remove(part, ignored);
        return why;
    };
    int64_t lines = 0;
    try {
        auto st =
            db.MustPrepare("SELECT IP_ADDRESS, HOST_NAME FROM dns_db.DNS ORDER BY IP_ADDRESS");
        while (st.Step()) {
            // The address is trimmed and the host name made valid UTF-8; lines end in CRLF.
            out << Trim(st.TextView(0)) << ',' << ToValidUtf8(st.TextView(1)) << "\r\n";
            // Progress is checked every 4096 rows: with 10000 expected, row 8192 shows 81%; min
            // keeps it at 100 if the table grew.
            if (++lines % kExportStep == 0 && progress) {
                if (progress->Cancelled()) return dropPart(Status::Cancelled());
                if (expectedRows > 0)
                    progress->SetPercent(
                        static_cast<int>(std::min<int64_t>(100, lines * 100 / expectedRows)));
            }
        }
    } catch (const Error& e) {
        return dropPart(e.status());
    }
    out.close();
    // Closing flushes the stream, so a full disk shows up here.
    if (!out) return dropPart(Status::Io("cannot write " + part.string()));
    std::error_code ec;
    // The rename replaces any existing file only now that the part file is complete.
    std::filesystem::rename(part, file, ec);
    if (ec) return dropPart(Status::Io("cannot replace " + file.string() + ": " + ec.message()));
    return lines;
}

bool ParseDnsLine(const std::string& line, std::string& ipAddress, std::string& hostName) {
    // Splits at the first comma, so a host name may itself contain commas; both sides must be
    // non-empty.
    size_t comma = line.find(',');
    if (comma == std::string::npos) return false;
    ipAddress = line.substr(0, comma);
    hostName = line.substr(comma + 1);
    return !ipAddress.empty() && !hostName.empty();
}

bool IsCacheableAddress(const std::string& text) {
    IpAddress binary;
    if (ParseCanonicalAddress(text, binary)) return true;
    return text.size() > 2 && text.front() == '[' && text.back() == ']' &&
           ParseCanonicalAddress(text.substr(1, text.size() - 2), binary) &&
           binary.family == AF_INET6;
}

Result<int64_t> CountFileLines(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Status::Io("cannot read " + file.string());
    int64_t n = 0;
    std::string line;
    while (ReadLine(in, line)) ++n;
    // bad() tells a read error apart from the normal end of the file.
    if (in.bad()) return Status::Io("cannot read " + file.string());
    return n;
}

Result<DnsImportSummary> ImportDnsData(store::Database& db, const std::filesystem::path& file,
                                       int64_t totalLines, Progress& progress,
                                       DnsImportSink* sink) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Status::Io("cannot read " + file.string());
    DnsImportSummary summary;
    store::Transaction tx(db);
    QUILL_RETURN_IF_ERROR(tx.status());
    try {
        auto insert = db.MustPrepare(
            "INSERT OR IGNORE INTO dns_db.DNS (IP_ADDRESS, HOST_NAME) VALUES (?1, ?2)");
        std::string line, ip, host;
        while (true) {
            if (progress.Cancelled()) {
                summary.cancelled = true;
                break;
            }
            if (!ReadLine(in, line)) break;
            ++summary.lines;
            std::string shown;
            // A line is taken only if it splits, its address is cacheable and its host name fits
            // whole.
            if (ParseDnsLine(line, ip, host) && IsCacheableAddress(ip) &&
                store::CheckWholeValue("", host, store::kMaxHostName).ok()) {
                shown = ip;
                insert.Reset();
                insert.Bind(1, ip).Bind(2, host).Run();
                // Only new addresses count as added; an already cached one counts as a line but
                // not as refused.
                summary.added += db.Changes();
            } else {
                ++summary.refused;
            }
            // `shown` is "" for a refused line.
            if (sink) sink->LineDone(summary.lines, totalLines, shown, summary.added);
            if (totalLines > 0)
                progress.SetPercent(
                    static_cast<int>(std::min<int64_t>(100, summary.lines * 100 / totalLines)));
            progress.SetCount(summary.lines, totalLines);
            // Every 1000 lines the work so far is committed and a new transaction begins.
            if (summary.lines % kImportBatch == 0) QUILL_RETURN_IF_ERROR(tx.CommitAndContinue());
        }
    } catch (const Error& e) {
        (void)tx.Commit();
        // Lines read before the failure are committed; the commit's own status gives way to the
        // original error.
        return e.status();
    }
    QUILL_RETURN_IF_ERROR(tx.Commit());
    return summary;
}

}  // namespace quill::resolve
