// The resolution pass. Rows are taken in list order; a row whose answer is in the cache is
// done at once, the others go out as look-ups (at most `concurrency` in flight) and are
// finished in the order their answers arrive. Each resolved address costs one indexed UPDATE
// of its hits.
#include "resolve/resolution_pass.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "base/strings.h"
#include "resolve/dns_channel.h"
#include "resolve/host_rules.h"
#include "store/site_lock.h"

namespace quill::resolve {

namespace {

using Clock = std::chrono::steady_clock;

// Field widths of LOG. The DNS cache keeps addresses and host names whole: a cut address
// would answer for other addresses, a cut host name would lose the suffix its country comes
// from.
constexpr size_t kUserNameWidth = 60;
constexpr size_t kDomainWidth = 7;
constexpr size_t kCountryWidth = 40;
// Look-ups that reached no server, with no answer yet in the pass, after which the pass
// stops: one lost packet is no verdict, a few in a row are.
constexpr int64_t kUnreachedBeforeGivingUp = 3;

class Pass {
public:
    Pass(store::Database& db, const ResolveOptions& options, Progress& progress, ResolveSink* sink)
        : m_db(db), m_options(options), m_progress(progress), m_sink(sink) {}

    Status Run(const std::vector<std::string>& addresses, ResolveSummary& summary);

private:
    void CommitBatch(store::Transaction& tx);
    struct InFlight {
        size_t index;
        std::string address;
        bool cachedUnresolved;  // the cache holds "Not Resolved" for it
    };

    void Prepare();
    void StartRow(size_t index, const std::string& address);
    void FinishLookup(uint64_t id, LookupStatus status, const std::string& name);
    // Writes a row's outcome: hits rewritten when `host` is a name.
    void Complete(RowOutcome outcome);
    void ExpireTimedOut();
    void Status2(const char* text) {
        if (m_sink) m_sink->StatusText(text);
    }

    store::Database& m_db;
    const ResolveOptions& m_options;
    Progress& m_progress;
    ResolveSink* m_sink;
    std::unique_ptr<DnsChannel> m_channel;
    store::Statement m_findDns, m_insertDns, m_updateDns, m_updateHits;

    uint64_t m_nextId = 1;
    std::unordered_map<uint64_t, InFlight> m_inFlight;
    std::deque<std::pair<Clock::time_point, uint64_t>> m_deadlines;
    size_t m_done = 0;
    size_t m_total = 0;
    ResolveSummary* m_summary = nullptr;
    bool m_serverAnswered = false;  // some server gave an answer about an address
    bool m_noServer = false;        // look-ups keep reaching no server: stop the pass
    Clock::time_point m_lastCommit;
};

void Pass::CommitBatch(store::Transaction& tx) {
    for (store::Statement* st : {&m_findDns, &m_insertDns, &m_updateDns, &m_updateHits})
        st->Reset();
    Status s = tx.CommitAndContinue();
    if (!s.ok()) throw Error(s);
    m_lastCommit = Clock::now();
}

void Pass::Prepare() {
    m_findDns = m_db.MustPrepare("SELECT HOST_NAME FROM dns_db.DNS WHERE IP_ADDRESS = ?1");
    m_insertDns = m_db.MustPrepare(
        "INSERT OR REPLACE INTO dns_db.DNS (IP_ADDRESS, HOST_NAME) VALUES (?1, ?2)");
    m_updateDns = m_db.MustPrepare("UPDATE dns_db.DNS SET HOST_NAME = ?2 WHERE IP_ADDRESS = ?1");
    // An address hit with a country (not "??", not the empty suffix of a dotless number) got
    // it from the country-by-address database at import.
    m_updateHits = m_db.MustPrepare(
        "UPDATE log_db.LOG SET USER_NAME = ?2, "
        "DOMAIN_COUNTRY = CASE WHEN ?5 AND IS_IPADDRESS = 1 AND DOMAIN_COUNTRY NOT IN ('??', '') "
        "THEN DOMAIN_COUNTRY ELSE ?3 END, "
        "COUNTRY_NAME = CASE WHEN ?5 AND IS_IPADDRESS = 1 AND DOMAIN_COUNTRY NOT IN ('??', '') "
        "THEN COUNTRY_NAME ELSE ?4 END, "
        "IS_IPADDRESS = 0 WHERE USER_NAME = ?1");
}

void Pass::StartRow(size_t index, const std::string& address) {
    if (m_sink) {
        m_sink->StatusText("Scanning...");
        m_sink->RowStarted(index, address);
    }
    RowOutcome outcome;
    outcome.index = index;
    outcome.address = address;

    std::optional<std::string> cached;
    m_findDns.Reset();
    m_findDns.Bind(1, address);
    if (m_findDns.Step()) cached = m_findDns.Text(0);
    m_findDns.Reset();

    if (cached && *cached == kNotResolved && m_options.dontDoUnresolved) {
        outcome.hostName = kNotResolved;
        Complete(std::move(outcome));
        return;
    }
    if (cached && *cached != kNotResolved) {
        outcome.hostName = *cached;
        Complete(std::move(outcome));
        return;
    }
    bool cachedUnresolved = cached.has_value();
    // An IPv6 visitor may be written in brackets, as in URLs.
    std::string literal = address;
    if (literal.size() > 2 && literal.front() == '[' && literal.back() == ']')
        literal = literal.substr(1, literal.size() - 2);
    IpAddress binary;
    if (!ParseCanonicalAddress(literal, binary)) {
        // Nothing can be looked up for text that is no address in canonical form.
        if (!cachedUnresolved) {
            m_insertDns.Reset();
            m_insertDns.Bind(1, address).Bind(2, kNotResolved).Run();
        }
        outcome.hostName = kNotResolved;
        Complete(std::move(outcome));
        return;
    }
    uint64_t id = m_nextId++;
    m_inFlight.emplace(id, InFlight{index, address, cachedUnresolved});
    if (m_options.useDnsTimeout && m_options.dnsTimeoutSeconds > 0)
        m_deadlines.emplace_back(Clock::now() + std::chrono::seconds(m_options.dnsTimeoutSeconds),
                                 id);
    ++m_summary->lookedUp;
    if (m_sink) m_sink->LookupStarted(index, address);
    m_channel->LookupName(binary, [this, id](LookupStatus status, const std::string& name) {
        FinishLookup(id, status, name);
    });
}

void Pass::FinishLookup(uint64_t id, LookupStatus status, const std::string& name) {
    auto it = m_inFlight.find(id);
    if (it == m_inFlight.end()) return;  // timed out earlier
    InFlight row = std::move(it->second);
    m_inFlight.erase(it);

    RowOutcome outcome;
    outcome.index = row.index;
    outcome.address = row.address;
    outcome.lookedUp = true;
    if (status == LookupStatus::kCancelled) {
        // The user stopped the pass: the address keeps its state for the next pass.
        outcome.cancelled = true;
        outcome.hostName = kNotResolved;
        Complete(std::move(outcome));
        return;
    }
    if (status == LookupStatus::kFound || status == LookupStatus::kNotFound)
        m_serverAnswered = true;
    // A time-out or a server failure says something about the address only when the server
    // answers others: before that it may be the server's own (a resolver whose upstream is
    // down answers SERVFAIL to everything).
    const bool serversFault = status == LookupStatus::kTimeout ||
                              status == LookupStatus::kServerFailure ||
                              status == LookupStatus::kError;
    if (status == LookupStatus::kUnreachable || (serversFault && !m_serverAnswered)) {
        outcome.unreached = true;
        outcome.hostName = kNotResolved;
        ++m_summary->unreached;
        if (!m_serverAnswered && m_summary->unreached >= kUnreachedBeforeGivingUp)
            m_noServer = true;
        Complete(std::move(outcome));
        return;
    }
    std::string host = status == LookupStatus::kFound ? name : std::string();
    const std::string& ip = row.address;
    if (host.empty()) {
        if (!row.cachedUnresolved) {
            m_insertDns.Reset();
            m_insertDns.Bind(1, ip).Bind(2, kNotResolved).Run();
        }
        outcome.hostName = kNotResolved;
    } else if (row.cachedUnresolved) {
        m_updateDns.Reset();
        m_updateDns.Bind(1, ip).Bind(2, host).Run();
        outcome.hostName = host;
    } else {
        m_insertDns.Reset();
        m_insertDns.Bind(1, ip).Bind(2, host).Run();
        outcome.hostName = host;
    }
    Complete(std::move(outcome));
}

void Pass::Complete(RowOutcome outcome) {
    if (!outcome.cancelled && !outcome.hostName.empty() && outcome.hostName != kNotResolved) {
        outcome.mark = RowMark::kResolved;
        Status2("Updating...");
        std::string domain = DomainOfHostName(outcome.hostName);
        std::string country =
            CountryOfDomain(domain, m_options.countryCodes, m_options.countryNames);
        m_updateHits.Reset();
        m_updateHits.Bind(1, outcome.address)
            .Bind(2, Truncate(outcome.hostName, kUserNameWidth))
            .Bind(3, Truncate(domain, kDomainWidth))
            .Bind(4, Truncate(country, kCountryWidth))
            .Bind(5, m_options.countryByAddress ? 1 : 0)
            .Run();
        outcome.updated = m_db.Changes();
        m_summary->hitsUpdated += outcome.updated;
        ++m_summary->resolved;
    } else {
        outcome.mark = RowMark::kNotResolved;
        if (!outcome.unreached) ++m_summary->notResolved;
    }
    ++m_done;
    if (m_sink) m_sink->RowDone(outcome);
    m_progress.SetCount(static_cast<int64_t>(m_done), static_cast<int64_t>(m_total));
    m_progress.SetPercent(static_cast<int>(m_done * 100 / std::max<size_t>(m_total, 1)));
    Status2("");
}

void Pass::ExpireTimedOut() {
    auto now = Clock::now();
    while (!m_deadlines.empty() && m_deadlines.front().first <= now) {
        uint64_t id = m_deadlines.front().second;
        m_deadlines.pop_front();
        if (m_inFlight.count(id)) FinishLookup(id, LookupStatus::kTimeout, {});
    }
}

Status Pass::Run(const std::vector<std::string>& input, ResolveSummary& summary) {
    m_summary = &summary;
    std::vector<std::string> addresses;
    {
        std::unordered_set<std::string> seen;
        for (const std::string& a : input)
            if (seen.insert(a).second) addresses.push_back(a);
    }
    m_total = addresses.size();
    summary.rows = static_cast<int64_t>(m_total);

    DnsChannelOptions channelOptions;
    channelOptions.servers = m_options.dnsServers;
    if (m_options.useDnsTimeout && m_options.dnsTimeoutSeconds > 0)
        channelOptions.timeoutMs = m_options.dnsTimeoutSeconds * 1000;
    auto channel = DnsChannel::Create(channelOptions);
    if (!channel.ok()) return channel.status();
    m_channel = std::move(*channel);
    summary.resolver = m_channel->ServersInUse();
    if (m_sink) m_sink->ResolverInUse(ResolverText(m_options.dnsServers, summary.resolver));

    store::Transaction tx(m_db);
    QUILL_RETURN_IF_ERROR(tx.status());
    m_lastCommit = Clock::now();
    const auto commitEvery = std::chrono::seconds(std::max(1, m_options.commitSeconds));
    Status failure;
    try {
        Prepare();
        const size_t limit = static_cast<size_t>(std::max(1, m_options.concurrency));
        size_t next = 0;
        for (;;) {
            if (m_progress.Cancelled() || m_noServer) {
                summary.cancelled = !m_noServer;
                m_channel->CancelAll();  // their rows finish now as cancelled
                m_inFlight.clear();
                break;
            }
            if (Clock::now() - m_lastCommit >= commitEvery) CommitBatch(tx);
            while (next < addresses.size() && m_inFlight.size() < limit &&
                   !m_progress.Cancelled() && !m_noServer) {
                StartRow(next, addresses[next]);
                ++next;
            }
            if (m_inFlight.empty()) {
                if (next >= addresses.size()) break;
                continue;
            }
            auto wait = std::chrono::milliseconds(100);
            if (!m_deadlines.empty()) {
                auto untilDeadline = std::chrono::duration_cast<std::chrono::milliseconds>(
                    m_deadlines.front().first - Clock::now());
                wait = std::clamp(untilDeadline + std::chrono::milliseconds(1),
                                  std::chrono::milliseconds(0), wait);
            }
            m_channel->Process(wait);
            ExpireTimedOut();
        }
    } catch (const Error& e) {
        failure = e.status();
    }
    // Whatever was done is kept, also after a cancel or a failure.
    try {
        m_channel->CancelAll();
    } catch (const Error& e) {
        if (failure.ok()) failure = e.status();
    }
    m_inFlight.clear();
    m_progress.SetPercent(0);
    Status2("Committing Updates...");
    // Statements must be finished before the commit.
    m_findDns = {};
    m_insertDns = {};
    m_updateDns = {};
    m_updateHits = {};
    Status committed = tx.Commit();
    Status2("Done");
    if (failure.ok() && !m_serverAnswered && summary.unreached > 0)
        failure = Status::Network(NoServerAnsweredMessage(m_options.dnsServers, summary.resolver));
    if (!failure.ok()) return failure;
    return committed;
}

}  // namespace

std::string ResolverText(const std::string& servers, const std::string& inUse) {
    if (!Trim(servers).empty()) return Trim(servers);
    return inUse.empty() ? "the system's resolver" : "the system's resolver (" + inUse + ")";
}

std::string NoServerAnsweredMessage(const std::string& servers, const std::string& inUse) {
    return "No DNS server answered: " + ResolverText(servers, inUse) +
           ". No address was marked \"Not Resolved\"; check the DNS servers in Preferences "
           "(or --dns-servers) and run the pass again.";
}

ResolveOptions ResolveOptions::From(const store::Settings& settings,
                                    const std::vector<std::string>& countryCodes,
                                    const std::vector<std::string>& countryNames) {
    ResolveOptions o;
    o.dontDoUnresolved = settings.dontDoUnresolved;
    o.useDnsTimeout = settings.useDnsTimeout;
    o.dnsTimeoutSeconds = settings.dnsTimeout;
    o.concurrency = std::max(1, settings.dnsConcurrency);
    o.dnsServers = settings.dnsServers;
    o.countryByAddress = settings.countryByAddress;
    o.countryCodes = countryCodes;
    o.countryNames = countryNames;
    return o;
}

Result<std::vector<std::string>> LoadUnresolvedAddresses(store::Database& db) {
    auto st =
        db.Prepare("SELECT USER_NAME FROM log_db.LOG WHERE IS_IPADDRESS = 1 GROUP BY USER_NAME");
    if (!st.ok()) return st.status();
    std::vector<std::string> out;
    try {
        while (st->Step()) out.push_back(st->Text(0));
    } catch (const Error& e) {
        return e.status();
    }
    return out;
}

Result<ResolveSummary> RunResolutionPass(store::Database& db,
                                         const std::vector<std::string>& addresses,
                                         const ResolveOptions& options, Progress& progress,
                                         ResolveSink* sink) {
    // The pass rewrites the site's hits: one writer per site at a time.
    Result<store::SiteWriteLock> lock =
        store::SiteWriteLock::AcquireFor(db, store::SiteWriter::ResolutionPass, &progress);
    if (!lock) return lock.status();
    ResolveSummary summary;
    Pass pass(db, options, progress, sink);
    Status s = pass.Run(addresses, summary);
    if (!s.ok()) return s;
    return summary;
}

Result<ResolveSummary> ResolveSiteAddresses(const store::WorkspaceSnapshot& snapshot,
                                            const std::vector<std::string>& countryCodes,
                                            const std::vector<std::string>& countryNames,
                                            const std::vector<std::string>* candidates,
                                            Progress& progress, ResolveSink* sink) {
    if (snapshot.site.name.empty()) return Status::NotFound("no active site");
    auto db = store::Workspace::Connect(snapshot);
    if (!db.ok()) return db.status();
    std::vector<std::string> list;
    if (candidates) {
        list = *candidates;
    } else {
        auto loaded = LoadUnresolvedAddresses(*db);
        if (!loaded.ok()) return loaded.status();
        list = std::move(*loaded);
    }
    // Every resolved address rewrites its hits in several indexes of LOG; a larger page cache
    // than SQLite's default 2 MB keeps those index pages in memory for the whole pass.
    (void)db->Exec("PRAGMA log_db.cache_size = -65536");
    ResolveOptions options = ResolveOptions::From(snapshot.settings, countryCodes, countryNames);
    return RunResolutionPass(*db, list, options, progress, sink);
}

}  // namespace quill::resolve
