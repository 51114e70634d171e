// c-ares under an owner-driven loop. Requests carry their callback in a heap object that the
// c-ares host callback frees; poll() waits on the channel's sockets.
#include "resolve/dns_channel.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <ares.h>

#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "base/strings.h"

namespace quill::resolve {

namespace {

ares_channel Channel(void* p) {
    return static_cast<ares_channel>(p);
}

LookupStatus StatusOf(int aresStatus) {
    switch (aresStatus) {
        case ARES_SUCCESS:
            return LookupStatus::kFound;
        case ARES_ENOTFOUND:
        case ARES_ENODATA:
        case ARES_ENONAME:
        case ARES_EREFUSED:
        case ARES_ESERVFAIL:
        case ARES_ENOTIMP:
        case ARES_EFORMERR:
        case ARES_EBADRESP:
        case ARES_ECONNREFUSED:
            return LookupStatus::kNotFound;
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
    out = a;
    return true;
}

std::string FormatAddress(const IpAddress& address) {
    if (address.family == 0) return {};
    char buf[INET6_ADDRSTRLEN];
    if (!inet_ntop(address.family, address.bytes, buf, sizeof buf)) return {};
    return buf;
}

struct DnsChannel::Request {
    DnsChannel* owner;
    ReverseCallback reverse;
    ForwardCallback forward;
};

Result<std::unique_ptr<DnsChannel>> DnsChannel::Create(const DnsChannelOptions& options) {
    static std::once_flag once;
    static int initStatus = ARES_SUCCESS;
    std::call_once(once, [] { initStatus = ares_library_init(ARES_LIB_INIT_ALL); });
    if (initStatus != ARES_SUCCESS)
        return Status::Network(std::string("c-ares: ") + ares_strerror(initStatus));

    ares_options opts{};
    int mask = 0;
    if (options.timeoutMs > 0) {
        opts.timeout = options.timeoutMs;
        opts.tries = 1;
        mask |= ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES;
    }
    // Our own servers are asked directly; the hosts file belongs to the system's resolver.
    char dnsOnly[] = "b";
    std::string csv = ServersCsv(options.servers);
    if (!csv.empty()) {
        opts.lookups = dnsOnly;
        mask |= ARES_OPT_LOOKUPS;
    }
    ares_channel channel = nullptr;
    int rc = ares_init_options(&channel, &opts, mask);
    if (rc != ARES_SUCCESS)
        return Status::Network(std::string("cannot set up the resolver: ") + ares_strerror(rc));
    if (!csv.empty()) {
        rc = ares_set_servers_ports_csv(channel, csv.c_str());
        if (rc != ARES_SUCCESS) {
            ares_destroy(channel);
            return Status::Invalid("bad DNS server list '" + options.servers +
                                   "': " + ares_strerror(rc));
        }
    }
    std::unique_ptr<DnsChannel> result(new DnsChannel());
    result->m_channel = channel;
    return result;
}

DnsChannel::~DnsChannel() {
    // Callbacks of requests still in flight run with ARES_EDESTRUCTION and free themselves.
    if (m_channel) ares_destroy(Channel(m_channel));
}

void DnsChannel::OnHost(void* arg, int status, int timeouts, ::hostent* host) {
    std::unique_ptr<Request> req(static_cast<Request*>(arg));
    DnsChannel* owner = req->owner;
    --owner->m_inFlight;
    if (status == ARES_EDESTRUCTION) return;  // the owner is going away
    try {
        Deliver(*req, status, timeouts, host);
    } catch (...) {
        if (!owner->m_exception) owner->m_exception = std::current_exception();
    }
}

void DnsChannel::Deliver(Request& request, int status, int /*timeouts*/, ::hostent* host) {
    Request* req = &request;
    LookupStatus st = StatusOf(status);
    if (req->reverse) {
        std::string name;
        if (st == LookupStatus::kFound && host && host->h_name && *host->h_name)
            name = host->h_name;
        else if (st == LookupStatus::kFound)
            st = LookupStatus::kNotFound;
        req->reverse(st, name);
    } else if (req->forward) {
        IpAddress a;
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
    if (m_exception) std::rethrow_exception(std::exchange(m_exception, nullptr));
}

void DnsChannel::LookupName(const IpAddress& address, ReverseCallback callback) {
    auto* req = new Request{this, std::move(callback), {}};
    ++m_inFlight;
    int len = address.family == AF_INET6 ? 16 : 4;
    // The hosts file may answer inside this call.
    ares_gethostbyaddr(Channel(m_channel), address.bytes, len, address.family, &OnHost, req);
    RethrowPending();
}

void DnsChannel::LookupAddress(const std::string& host, ForwardCallback callback) {
    auto* req = new Request{this, {}, std::move(callback)};
    ++m_inFlight;
    ares_gethostbyname(Channel(m_channel), host.c_str(), AF_INET, &OnHost, req);
    RethrowPending();
}

void DnsChannel::Process(std::chrono::milliseconds maxWait) {
    if (m_inFlight == 0) return;
    ares_channel ch = Channel(m_channel);
    ares_socket_t socks[ARES_GETSOCK_MAXNUM];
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
    timeval maxTv{static_cast<time_t>(maxWait.count() / 1000),
                  static_cast<suseconds_t>((maxWait.count() % 1000) * 1000)};
    timeval tv{};
    timeval* t = ares_timeout(ch, &maxTv, &tv);
    int waitMs = static_cast<int>(t->tv_sec * 1000 + (t->tv_usec + 999) / 1000);
    int rc = poll(fds, static_cast<nfds_t>(n), waitMs);
    if (rc <= 0) {
        // Nothing to read: let c-ares run its time-outs and retries.
        ares_process_fd(ch, ARES_SOCKET_BAD, ARES_SOCKET_BAD);
        RethrowPending();
        return;
    }
    for (int i = 0; i < n; ++i) {
        ares_socket_t r =
            (fds[i].revents & (POLLIN | POLLERR | POLLHUP)) ? fds[i].fd : ARES_SOCKET_BAD;
        ares_socket_t w = (fds[i].revents & POLLOUT) ? fds[i].fd : ARES_SOCKET_BAD;
        if (r != ARES_SOCKET_BAD || w != ARES_SOCKET_BAD) ares_process_fd(ch, r, w);
    }
    RethrowPending();
}

void DnsChannel::CancelAll() {
    if (m_inFlight > 0) ares_cancel(Channel(m_channel));
    RethrowPending();
}

}  // namespace quill::resolve
