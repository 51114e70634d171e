// The resolution pass: looks the distinct visitor addresses of a site up by reverse DNS, keeps
// the answers in the shared DNS cache and rewrites every hit of a resolved address with its
// host name, domain and country. Many look-ups are in flight at once so that time-outs overlap.
//
// The pass runs on the caller's thread with the caller's connection; the look-up answers are
// taken on that same thread. Hits and cache rows are written in transactions committed every
// few seconds and at the end (also when the pass is cancelled or fails part-way), so a pass
// that is killed keeps what it committed and the next pass goes on from there.
//
// Only an answer about an address is cached: "Not Resolved" for NXDOMAIN, no PTR record, or a
// time-out while the server answers other queries of the pass. A look-up that reached no
// server (refused, unreachable, a server that fails with SERVFAIL) or failed before any server
// gave an answer about an address in this pass (a time-out) leaves no cache row, so the next
// pass asks again; a few of those before any answer stop the pass.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/progress.h"
#include "base/status.h"
#include "store/settings.h"
#include "store/sqlite_db.h"
#include "store/workspace.h"

namespace quill::resolve {

struct ResolveOptions {
    bool dontDoUnresolved = true;  // skip addresses cached as "Not Resolved"
    bool useDnsTimeout = true;
    int dnsTimeoutSeconds = 4;
    int concurrency = 64;    // look-ups in flight at once (at least 1)
    std::string dnsServers;  // "host[:port] …"; empty: the system's resolver
    std::vector<std::string> countryCodes;
    std::vector<std::string> countryNames;
    // A hit whose address has a country from the country-by-address database keeps it when
    // its name is written in; the name's suffix decides for the others.
    bool countryByAddress = false;
    // Seconds between commits of the answers and hit rewrites made so far.
    int commitSeconds = 2;

    static ResolveOptions From(const store::Settings& settings,
                               const std::vector<std::string>& countryCodes,
                               const std::vector<std::string>& countryNames);
};

enum class RowMark { kNone, kResolved, kNotResolved };

// What the dialog shows for one row of its list once the row is done.
struct RowOutcome {
    size_t index = 0;
    std::string address;
    std::string hostName;  // "Host Name" cell: the name, or "Not Resolved"
    RowMark mark = RowMark::kNone;
    int64_t updated = 0;     // "Updated" cell: hits rewritten
    bool lookedUp = false;   // a network look-up was made (not taken from the cache)
    bool cancelled = false;  // the look-up was cancelled: nothing cached, no hit changed
    bool unreached = false;  // no server answered for it: nothing cached, no hit changed
};

// Receives the pass's progress as it happens, on the pass's thread.
class ResolveSink {
public:
    virtual ~ResolveSink() = default;
    // Row `index` is being worked on.
    virtual void RowStarted(size_t /*index*/, const std::string& /*address*/) {}
    // A network look-up of the row's address has gone out.
    virtual void LookupStarted(size_t /*index*/, const std::string& /*address*/) {}
    virtual void RowDone(const RowOutcome& /*outcome*/) {}
    // Texts of the second status panel: "Scanning...", "Updating...", "Committing Updates...",
    // "Done".
    virtual void StatusText(const std::string& /*text*/) {}
    // Once, before the first look-up: the resolver the pass asks (ResolverText).
    virtual void ResolverInUse(const std::string& /*text*/) {}
};

struct ResolveSummary {
    int64_t rows = 0;
    int64_t resolved = 0;
    int64_t notResolved = 0;
    int64_t lookedUp = 0;
    int64_t hitsUpdated = 0;
    // Look-ups that reached no DNS server (not cached, not counted in notResolved).
    int64_t unreached = 0;
    bool cancelled = false;
    // The servers asked ("address:port …"), as the channel has them.
    std::string resolver;
};

// The resolver a pass asks, for the user: the configured `servers`, or "the system's resolver
// (<inUse>)" when none are configured (`inUse`: DnsChannel::ServersInUse).
std::string ResolverText(const std::string& servers, const std::string& inUse = {});
// The message of a pass that stopped because no DNS server answered any of its look-ups.
std::string NoServerAnsweredMessage(const std::string& servers, const std::string& inUse = {});

// The distinct addresses of the hits still flagged as IP addresses, in address order.
// REQUIRES: `db` has the site's LOG attached (log_db).
Result<std::vector<std::string>> LoadUnresolvedAddresses(store::Database& db);

// Runs the pass over `addresses` (duplicates are done once). Cancel through
// progress.Cancel(): no new look-up starts, the ones in flight are abandoned, and what was
// done is committed. A failure after the start commits what was done and is returned. When
// look-ups reach no server and none has answered yet, the pass stops, commits what it did,
// and returns kNetwork with NoServerAnsweredMessage.
// REQUIRES: `db` has LOG (log_db) and DNS (dns_db) attached, and no transaction open.
Result<ResolveSummary> RunResolutionPass(store::Database& db,
                                         const std::vector<std::string>& addresses,
                                         const ResolveOptions& options, Progress& progress,
                                         ResolveSink* sink = nullptr);

// The pass on a connection of its own for the snapshot's active site: what the import runs
// after storing hits when the site's AutoResolveIP is on (with the import's candidate list),
// and what the resolve command runs (with LoadUnresolvedAddresses' list when `candidates`
// is null).
Result<ResolveSummary> ResolveSiteAddresses(const store::WorkspaceSnapshot& snapshot,
                                            const std::vector<std::string>& countryCodes,
                                            const std::vector<std::string>& countryNames,
                                            const std::vector<std::string>* candidates,
                                            Progress& progress, ResolveSink* sink = nullptr);

}  // namespace quill::resolve
