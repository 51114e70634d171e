// A c-ares channel driven by its owner: look-ups start on the owning thread and their
// callbacks run inside Process(), on that same thread. Many look-ups may be in flight at once.
#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "base/status.h"

struct hostent;

namespace quill::resolve {

// A binary IPv4 or IPv6 address.
struct IpAddress {
    int family = 0;  // AF_INET or AF_INET6; 0 for none
    unsigned char bytes[16] = {};
};

// Parses an address written in its canonical text form: a dotted IPv4 address exactly as it
// prints back ("10.0.0.1", not "10.1" or "010.0.0.1"), or an IPv6 address whose compressed
// form is the text (any letter case). Surrounding blanks are not accepted.
bool ParseCanonicalAddress(const std::string& text, IpAddress& out);
// The canonical text of an address ("" for none).
std::string FormatAddress(const IpAddress& address);

struct DnsChannelOptions {
    // "host[:port] host[:port] …" (also comma-separated; IPv6 as [addr]:port). Empty: the
    // system's resolver configuration, hosts file included.
    std::string servers;
    // > 0: each query gets one try of this many milliseconds. 0: the resolver's own time-outs
    // and retries.
    int timeoutMs = 0;
};

// Outcome of one look-up. kNotFound is an answer about the address (NXDOMAIN, no PTR record);
// kServerFailure is an answer that says the server could not look it up (SERVFAIL, a reply it
// could not make or that could not be read), which is about the address only while the server
// answers other look-ups; kUnreachable says no server could be asked (connection refused,
// unreachable, or the server refused to serve us) and tells nothing about the address.
enum class LookupStatus {
    kFound,
    kNotFound,
    kServerFailure,
    kTimeout,
    kCancelled,
    kError,
    kUnreachable
};

class DnsChannel {
public:
    static Result<std::unique_ptr<DnsChannel>> Create(const DnsChannelOptions& options);
    ~DnsChannel();
    DnsChannel(const DnsChannel&) = delete;
    DnsChannel& operator=(const DnsChannel&) = delete;

    // `name` is the official host name when found.
    using ReverseCallback = std::function<void(LookupStatus status, const std::string& name)>;
    // `address` is the first address of the answer when found.
    using ForwardCallback = std::function<void(LookupStatus status, const IpAddress& address)>;

    // Starts a reverse look-up (in-addr.arpa or ip6.arpa).
    void LookupName(const IpAddress& address, ReverseCallback callback);
    // Starts a forward look-up of an IPv4 address.
    void LookupAddress(const std::string& host, ForwardCallback callback);

    // Waits at most `maxWait` for answers and runs the callbacks of the look-ups that end.
    // Returns at once when nothing is in flight. An exception thrown by a callback comes out
    // of Process (or CancelAll) after c-ares has finished its work.
    void Process(std::chrono::milliseconds maxWait);
    // Ends every look-up in flight; their callbacks run now with kCancelled.
    void CancelAll();
    int InFlight() const { return m_inFlight; }
    // The servers the channel asks, "address:port" each, blank-separated: the configured list,
    // or what the system's resolver configuration names.
    std::string ServersInUse() const;

private:
    DnsChannel() = default;
    struct Request;
    static void OnHost(void* arg, int status, int timeouts, ::hostent* host);
    static void OnHostsFile(void* arg, int status, int timeouts, ::hostent* host);
    static void OnPtr(void* arg, int status, int timeouts, unsigned char* abuf, int alen);
    void QueryPtr(Request* request);
    static void Deliver(Request& request, int status, int timeouts, ::hostent* host);

    void RethrowPending();

    void* m_channel = nullptr;  // ares_channel
    void* m_files = nullptr;    // ares_channel reading the hosts file; system resolver only
    int m_inFlight = 0;
    // An exception thrown by a callback cannot cross c-ares' C frames; it is kept here and
    // rethrown once c-ares has returned.
    std::exception_ptr m_exception;
};

}  // namespace quill::resolve
