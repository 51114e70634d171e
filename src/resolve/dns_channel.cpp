// c-ares under an owner-driven loop. Requests carry their callback in a heap object that the
// c-ares host callback frees; poll() waits on the channel's sockets.
//
// A reverse look-up asks for the PTR record itself (ares_query) rather than through
// ares_gethostbyaddr, which reports every DNS failure as "not found": the pass must tell an
// answer about the address (NXDOMAIN, no record, SERVFAIL) from a server that could not be
// reached (refused, timed out). With the system's resolver the hosts file is read first.
#include "resolve/dns_channel.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <ares.h>

#include <arpa/nameser.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "base/strings.h"

namespace quill::resolve {

namespace {

// The channel is kept as void* so the header needn't include ares.h.
ares_channel Channel(void* p) {
    return static_cast<ares_channel>(p);
}

// Sorts c-ares codes into answers about the name (kNotFound), server failures, unreachable
// servers, time-outs and cancels; any other code is kError.
LookupStatus StatusOf(int aresStatus) {
    switch (aresStatus) {
        case ARES_SUCCESS:
            return LookupStatus::kFound;
        case ARES_ENOTFOUND:
        case ARES_ENODATA:
        case ARES_ENONAME:
            return LookupStatus::kNotFound;
        case ARES_ESERVFAIL:
        case ARES_ENOTIMP:
        case ARES_EFORMERR:
        case ARES_EBADRESP:
            return LookupStatus::kServerFailure;
        case ARES_EREFUSED:
        case ARES_ECONNREFUSED:
            return LookupStatus::kUnreachable;
        case ARES_ETIMEOUT:
            return LookupStatus::kTimeout;
        case ARES_ECANCELLED:
        case ARES_EDESTRUCTION:
            return LookupStatus::kCancelled;
        default:
            return LookupStatus::kError;
    }
}

// "a b,c" -> "a,b,c" as ares_set_servers_ports_csv wants it.
std::string ServersCsv(const std::string& servers) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : servers) {
        // Blanks, commas, semicolons and tabs all separate, and runs of them collapse: " a, b;;c"
        // gives "a,b,c".
        if (c == ' ' || c == ',' || c == ';' || c == '\t') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return Join(parts, ",");
}

}  // namespace

bool ParseCanonicalAddress(const std::string& text, IpAddress& out) {
    IpAddress a;
    char buf[INET6_ADDRSTRLEN];
    if (inet_pton(AF_INET, text.c_str(), a.bytes) == 1) {
        if (!inet_ntop(AF_INET, a.bytes, buf, sizeof buf) || text != buf) return false;
        a.family = AF_INET;
    } else if (inet_pton(AF_INET6, text.c_str(), a.bytes) == 1) {
        if (!inet_ntop(AF_INET6, a.bytes, buf, sizeof buf) || ToLower(text) != buf) return false;
        a.family = AF_INET6;
    } else {
        return false;
    }
    // `out` is left untouched on failure.
    out = a;
    return true;
}

std::string FormatAddress(const IpAddress& address) {
    if (address.family == 0) return {};
    char buf[INET6_ADDRSTRLEN];
    if (!inet_ntop(address.family, address.bytes, buf, sizeof buf)) return {};
    return buf;
}

// Made with new per look-up and freed by OnHost, on every path; it carries either a reverse or a
// forward callback.
struct DnsChannel::Request {
    DnsChannel* owner;
    ReverseCallback reverse;
    ForwardCallback forward;
    IpAddress address;  // of a reverse look-up
};

namespace {

// "4.3.2.1.in-addr.arpa" or the nibbles of an IPv6 address under "ip6.arpa".
std::string ReverseName(const IpAddress& a) {
    // Longest piece is "255." or "f.f." plus the terminator, five bytes.
    char buf[8];
    std::string name;
    if (a.family == AF_INET) {
        for (int i = 3; i >= 0; --i) {
            std::snprintf(buf, sizeof buf, "%u.", static_cast<unsigned>(a.bytes[i]));
            name += buf;
        }
        return name + "in-addr.arpa";
    }
    for (int i = 15; i >= 0; --i) {
        // Each byte as low nibble then high nibble: 0x2a gives "a.2.".
        std::snprintf(buf, sizeof buf, "%x.%x.", a.bytes[i] & 0xF, a.bytes[i] >> 4);
        name += buf;
    }
    return name + "ip6.arpa";
}

}  // namespace

Result<std::unique_ptr<DnsChannel>> DnsChannel::Create(const DnsChannelOptions& options) {
    static std::once_flag once;
    static int initStatus = ARES_SUCCESS;
    // The library is set up once per process; a failure is kept, and every later Create fails with
    // the same message.
    std::call_once(once, [] { initStatus = ares_library_init(ARES_LIB_INIT_ALL); });
    if (initStatus != ARES_SUCCESS)
        return Status::Network(std::string("c-ares: ") + ares_strerror(initStatus));

    ares_options opts{};
    int mask = 0;
    // A time-out of 0 leaves timeout and tries unset, so the resolver's own values apply.
    if (options.timeoutMs > 0) {
        opts.timeout = options.timeoutMs;
        opts.tries = 1;
        mask |= ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES;
    }
    // Our own servers are asked directly; the hosts file belongs to the system's resolver.
    char dnsOnly[] = "b";
    std::string csv = ServersCsv(options.servers);
    if (!csv.empty()) {
        // With lookups "b" the channel asks DNS only; dnsOnly outlives ares_init_options, which
        // copies it.
        opts.lookups = dnsOnly;
        mask |= ARES_OPT_LOOKUPS;
    }
    ares_channel channel = nullptr;
    int rc = ares_init_options(&channel, &opts, mask);
    if (rc != ARES_SUCCESS)
        return Status::Network(std::string("cannot set up the resolver: ") + ares_strerror(rc));
    // With the system's resolver, a channel that reads only the hosts file (synchronously).
    ares_channel files = nullptr;
    // Lookups "f" make this second channel read only the hosts file; DNS questions still go to
    // `channel`.
    if (csv.empty()) {
        ares_options fileOpts{};
        char filesOnly[] = "f";
        fileOpts.lookups = filesOnly;
        rc = ares_init_options(&files, &fileOpts, ARES_OPT_LOOKUPS);
        if (rc != ARES_SUCCESS) {
            ares_destroy(channel);
            return Status::Network(std::string("cannot set up the resolver: ") + ares_strerror(rc));
        }
    }
    if (!csv.empty()) {
        rc = ares_set_servers_ports_csv(channel, csv.c_str());
        if (rc != ARES_SUCCESS) {
            // `files` is null here, since it is only created when no servers were given.
            ares_destroy(channel);
            return Status::Invalid("bad DNS server list '" + options.servers +
                                   "': " + ares_strerror(rc));
        }
    }
    std::unique_ptr<DnsChannel> result(new DnsChannel());
    result->m_channel = channel;
    result->m_files = files;
    return result;
}

DnsChannel::~DnsChannel() {
    // Callbacks of requests still in flight run with ARES_EDESTRUCTION and free themselves.
    if (m_channel) ares_destroy(Channel(m_channel));
    if (m_files) ares_destroy(Channel(m_files));
}

// Callback of the hosts-file look-up. A hit, a teardown or a cancel ends the request through
// OnHost; any other status hands the same request on to DNS, so it stays unfreed and still counted
// as in flight.
void DnsChannel::OnHostsFile(void* arg, int status, int timeouts, ::hostent* host) {
    auto* req = static_cast<Request*>(arg);
    if (status == ARES_SUCCESS || status == ARES_EDESTRUCTION || status == ARES_ECANCELLED) {
        OnHost(arg, status, timeouts, host);
        return;
    }
    // Not in the hosts file: ask DNS.
    req->owner->QueryPtr(req);
}

void DnsChannel::QueryPtr(Request* req) {
    const std::string name = ReverseName(req->address);
    // The answer, or an error, reaches OnPtr, which passes the request on.
    ares_query(Channel(m_channel), name.c_str(), C_IN, T_PTR, &OnPtr, req);
}

void DnsChannel::OnPtr(void* arg, int status, int timeouts, unsigned char* abuf, int alen) {
    auto* req = static_cast<Request*>(arg);
    if (status != ARES_SUCCESS) {
        OnHost(arg, status, timeouts, nullptr);
        return;
    }
    ::hostent* host = nullptr;
    const int len = req->address.family == AF_INET6 ? 16 : 4;
    // The parse status replaces ARES_SUCCESS, so an answer that holds no usable PTR record ends as
    // an error status instead of kFound.
    int rc = ares_parse_ptr_reply(abuf, alen, req->address.bytes, len, req->address.family, &host);
    OnHost(arg, rc, timeouts, rc == ARES_SUCCESS ? host : nullptr);
    // Freed only after OnHost, because Deliver reads the name from `host`.
    if (host) ares_free_hostent(host);
}

// Takes ownership of the request, so it is freed whether the callback returns, throws or is
// skipped.
void DnsChannel::OnHost(void* arg, int status, int timeouts, ::hostent* host) {
    std::unique_ptr<Request> req(static_cast<Request*>(arg));
    DnsChannel* owner = req->owner;
    --owner->m_inFlight;
    // While the channel is being destroyed no user callback runs.
    if (status == ARES_EDESTRUCTION) return;  // the owner is going away
    try {
        Deliver(*req, status, timeouts, host);
    } catch (...) {
        // Only the first exception is kept; later ones are dropped until RethrowPending clears it.
        if (!owner->m_exception) owner->m_exception = std::current_exception();
    }
}

void DnsChannel::Deliver(Request& request, int status, int /*timeouts*/, ::hostent* host) {
    Request* req = &request;
    LookupStatus st = StatusOf(status);
    if (req->reverse) {
        std::string name;
        // A success with no official name is reported as kNotFound, so callers never see kFound
        // with "".
        if (st == LookupStatus::kFound && host && host->h_name && *host->h_name)
            name = host->h_name;
        else if (st == LookupStatus::kFound)
            st = LookupStatus::kNotFound;
        req->reverse(st, name);
    } else if (req->forward) {
        IpAddress a;
        // Only an IPv4 first address counts; any other success becomes kNotFound.
        if (st == LookupStatus::kFound && host && host->h_addr_list && host->h_addr_list[0] &&
            host->h_addrtype == AF_INET && host->h_length == 4) {
            a.family = AF_INET;
            std::memcpy(a.bytes, host->h_addr_list[0], 4);
        } else if (st == LookupStatus::kFound) {
            st = LookupStatus::kNotFound;
        }
        req->forward(st, a);
    }
}

void DnsChannel::RethrowPending() {
    // Clears the stored exception before throwing it, so it comes out once.
    if (m_exception) std::rethrow_exception(std::exchange(m_exception, nullptr));
}

void DnsChannel::LookupName(const IpAddress& address, ReverseCallback callback) {
    auto* req = new Request{this, std::move(callback), {}, address};
    // Counted before the look-up starts, because the hosts-file path can finish, and decrement,
    // inside ares_gethostbyaddr.
    ++m_inFlight;
    if (m_files) {
        // The hosts file answers inside this call; DNS is asked when it has no name.
        int len = address.family == AF_INET6 ? 16 : 4;
        ares_gethostbyaddr(Channel(m_files), address.bytes, len, address.family, &OnHostsFile, req);
    } else {
        QueryPtr(req);
    }
    // An exception from a callback that ran inside this call comes out here.
    RethrowPending();
}

void DnsChannel::LookupAddress(const std::string& host, ForwardCallback callback) {
    auto* req = new Request{this, {}, std::move(callback), {}};
    ++m_inFlight;
    ares_gethostbyname(Channel(m_channel), host.c_str(), AF_INET, &OnHost, req);
    RethrowPending();
}

void DnsChannel::Process(std::chrono::milliseconds maxWait) {
    // Without look-ups there are no sockets to wait on, so it returns without waiting.
    if (m_inFlight == 0) return;
    ares_channel ch = Channel(m_channel);
    ares_socket_t socks[ARES_GETSOCK_MAXNUM];
    // Each pair of bits in `bits` says whether c-ares wants socket i read, written, or both.
    int bits = ares_getsock(ch, socks, ARES_GETSOCK_MAXNUM);
    pollfd fds[ARES_GETSOCK_MAXNUM];
    int n = 0;
    for (int i = 0; i < ARES_GETSOCK_MAXNUM; ++i) {
        short events = 0;
        if (ARES_GETSOCK_READABLE(bits, i)) events |= POLLIN;
        if (ARES_GETSOCK_WRITABLE(bits, i)) events |= POLLOUT;
        if (!events) continue;
        fds[n].fd = socks[i];
        fds[n].events = events;
        fds[n].revents = 0;
        ++n;
    }
    // Splits maxWait into a timeval: 1500 ms gives {1, 500000}.
    timeval maxTv{static_cast<time_t>(maxWait.count() / 1000),
                  static_cast<suseconds_t>((maxWait.count() % 1000) * 1000)};
    timeval tv{};
    // ares_timeout gives the sooner of maxTv and the channel's next retry or time-out.
    timeval* t = ares_timeout(ch, &maxTv, &tv);
    // Microseconds round up (1 s 200 us gives 1001 ms), so poll never wakes before the time-out is
    // due.
    int waitMs = static_cast<int>(t->tv_sec * 1000 + (t->tv_usec + 999) / 1000);
    int rc = poll(fds, static_cast<nfds_t>(n), waitMs);
    if (rc <= 0) {
        // Nothing to read: let c-ares run its time-outs and retries.
        ares_process_fd(ch, ARES_SOCKET_BAD, ARES_SOCKET_BAD);
        RethrowPending();
        return;
    }
    for (int i = 0; i < n; ++i) {
        // Errors and hang-ups are passed as readable so c-ares sees the failure on its next read.
        ares_socket_t r =
            (fds[i].revents & (POLLIN | POLLERR | POLLHUP)) ? fds[i].fd : ARES_SOCKET_BAD;
        ares_socket_t w = (fds[i].revents & POLLOUT) ? fds[i].fd : ARES_SOCKET_BAD;
        if (r != ARES_SOCKET_BAD || w != ARES_SOCKET_BAD) ares_process_fd(ch, r, w);
    }
    RethrowPending();
}

void DnsChannel::CancelAll() {
    // ares_cancel runs each pending callback with ARES_ECANCELLED, which Deliver reports as
    // kCancelled.
    if (m_inFlight > 0) ares_cancel(Channel(m_channel));
    RethrowPending();
}

std::string DnsChannel::ServersInUse() const {
    ares_addr_port_node* servers = nullptr;
    if (ares_get_servers_ports(Channel(m_channel), &servers) != ARES_SUCCESS) return {};
    std::string out;
    for (const ares_addr_port_node* n = servers; n; n = n->next) {
        char text[INET6_ADDRSTRLEN] = {};
        inet_ntop(n->family, &n->addr, text, sizeof text);
        // A UDP port of 0 means the default port 53, and it is shown as such.
        const int port = n->udp_port > 0 ? n->udp_port : 53;
        if (!out.empty()) out += ' ';
        out += n->family == AF_INET6 ? "[" + std::string(text) + "]:" + std::to_string(port)
                                     : std::string(text) + ":" + std::to_string(port);
    }
    ares_free_data(servers);
    return out;
}

}  // namespace quill::resolve
