// The look-up component. The process-wide cache is shared by every instance on every thread,
// so it is guarded by a mutex; everything else belongs to the owning thread.
#include "resolve/host_lookup.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "base/strings.h"

namespace quill::resolve {

namespace {

// Orders keys by their lower-cased text, so "Example.COM" and "example.com" compare equal and
// share one cache entry; each comparison lower-cases both keys again.
struct ILess {
    bool operator()(const std::string& a, const std::string& b) const {
        return ToLower(a) < ToLower(b);
    }
};

// Holds one map per direction; Found fills both at once. The mutex guards both maps, since every
// instance on every thread reaches this one object through Cache().
struct LookupCache {
    std::mutex mutex;
    std::map<std::string, std::string, ILess> hostToAddress;
    std::map<std::string, std::string, ILess> addressToHost;
};

// A function-local static is built on first use, and C++ makes that first construction
// thread-safe.
LookupCache& Cache() {
    static LookupCache cache;
    return cache;
}

// The caller holds the cache mutex, so the value is copied out here, before the lock is released.
bool CachedValue(const std::map<std::string, std::string, ILess>& map, const std::string& key,
                 std::string& value) {
    auto it = map.find(key);
    if (it == map.end()) return false;
    value = it->second;
    return true;
}

}  // namespace

// Throws rather than keeping a half-built object, so every live instance has a channel and
// m_channel is never null afterwards.
TDDUOSDNS::TDDUOSDNS(const DnsChannelOptions& options) {
    auto channel = DnsChannel::Create(options);
    if (!channel.ok()) throw Error(channel.status());
    m_channel = std::move(*channel);
}

// m_destroying is set first so that CancelRequest cancels the look-up without calling OnCancel
// into an owner that may already be tearing down.
TDDUOSDNS::~TDDUOSDNS() {
    m_destroying = true;
    try {
        CancelRequest();
    } catch (...) {
        // A destructor must not throw; the channel closes with the object either way.
    }
}

bool TDDUOSDNS::IsNullAddress() const {
    if (m_address.family == 0) return true;
    static const unsigned char kNone[4] = {0xff, 0xff, 0xff, 0xff};
    return m_address.family == AF_INET && std::memcmp(m_address.bytes, kNone, 4) == 0;
}

std::string TDDUOSDNS::Address() const {
    return IsNullAddress() ? std::string() : FormatAddress(m_address);
}

// Text that does not parse leaves the address, the host and any running look-up untouched.
void TDDUOSDNS::SetAddress(const std::string& text) {
    if (text.empty()) {
        m_address = IpAddress{};
        m_host.clear();
        return;
    }
    IpAddress parsed;
    if (!ParseCanonicalAddress(Trim(text), parsed)) return;
    m_address = parsed;
    LookupHost();
}

void TDDUOSDNS::SetHost(const std::string& host) {
    m_host = host;
    LookupAddress();
}

void TDDUOSDNS::SetTimeout(int milliseconds) {
    if (milliseconds < 0) throw Error(Status::Invalid("Timeout must be a positive value."));
    m_timeout = milliseconds;
    ReevaluateTimer();
}

void TDDUOSDNS::SetTimeoutEnabled(bool enabled) {
    m_timeoutEnabled = enabled;
    ReevaluateTimer();
}

// The timer runs only while a network answer is pending, time-outs are enabled and the timeout is
// positive. Each start sets the deadline to now plus the timeout; with 500, OnTimeout is first due
// 500 ms after the request goes out.
void TDDUOSDNS::ReevaluateTimer() {
    m_timerRunning = m_pending && m_timeoutEnabled && m_timeout > 0;
    if (m_timerRunning)
        m_timerNext = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_timeout);
}

// A cache hit or a null address ends the look-up inside this call, and the handler fires before it
// returns. Otherwise the callback later checks that no cancel has bumped the generation in the
// meantime.
void TDDUOSDNS::LookupHost() {
    CancelRequest();
    m_busy = true;
    m_host.clear();
    std::string dotted = Address();
    if (m_useIPCache && !dotted.empty()) {
        std::string cached;
        bool hit;
        {
            std::lock_guard lock(Cache().mutex);
            hit = CachedValue(Cache().addressToHost, dotted, cached);
        }
        if (hit) {
            m_host = cached;
            m_found = true;
            DoFoundHost();
            return;
        }
    }
    if (IsNullAddress()) {
        m_found = false;
        DoFoundHost();
        return;
    }
    m_pending = true;
    ReevaluateTimer();
    unsigned generation = m_generation;
    m_channel->LookupName(m_address,
                          [this, generation](LookupStatus status, const std::string& name) {
                              if (generation != m_generation) return;  // cancelled meanwhile
                              m_pending = false;
                              ReevaluateTimer();
                              if (status == LookupStatus::kFound) {
                                  m_found = true;
                                  m_host = name;
                              }
                              DoFoundHost();
                          });
}

// Text that inet_aton reads as IPv4 becomes the address directly, and the path at the end reports
// it found with no network query. A name that is not numeric leaves the null address, which
// selects the channel query.
void TDDUOSDNS::LookupAddress() {
    CancelRequest();
    m_busy = true;
    if (!m_host.empty()) {
        in_addr a{};
        m_address = IpAddress{};
        if (inet_aton(m_host.c_str(), &a)) {
            m_address.family = AF_INET;
            std::memcpy(m_address.bytes, &a, 4);
        }
    }
    if (m_useIPCache && !m_host.empty()) {
        std::string cached;
        bool hit;
        {
            std::lock_guard lock(Cache().mutex);
            hit = CachedValue(Cache().hostToAddress, m_host, cached);
        }
        IpAddress parsed;
        // A cached value that does not parse counts as a miss and falls through to the paths
        // below.
        if (hit && ParseCanonicalAddress(cached, parsed)) {
            m_address = parsed;
            m_found = true;
            DoFoundAddress();
            return;
        }
    }
    if (m_host.empty()) {
        m_address = IpAddress{};
        m_found = false;
        DoFoundAddress();
        return;
    }
    if (IsNullAddress()) {
        m_pending = true;
        ReevaluateTimer();
        unsigned generation = m_generation;
        m_channel->LookupAddress(m_host,
                                 [this, generation](LookupStatus status, const IpAddress& a) {
                                     if (generation != m_generation) return;
                                     m_pending = false;
                                     ReevaluateTimer();
                                     if (status == LookupStatus::kFound) {
                                         m_found = true;
                                         m_address = a;
                                     }
                                     DoFoundAddress();
                                 });
        return;
    }
    m_found = true;
    DoFoundAddress();
}

// Found and pending are always cleared. The generation bump, the channel cancel and OnCancel
// happen only while a look-up is busy, so a second cancel in a row does nothing.
void TDDUOSDNS::CancelRequest() {
    m_found = false;
    m_pending = false;
    ReevaluateTimer();
    if (!m_busy) return;
    ++m_generation;  // the answers cancelled below are ignored
    m_channel->CancelAll();
    m_busy = false;
    if (!m_destroying && OnCancel) OnCancel(*this);
}

void TDDUOSDNS::ClearCache() {
    std::lock_guard lock(Cache().mutex);
    Cache().hostToAddress.clear();
    Cache().addressToHost.clear();
}

// Only a found pair is cached, so a failed look-up is asked again next time. m_busy is cleared
// before the handler runs, so the handler may start the next look-up.
void TDDUOSDNS::Found(const Event& handler) {
    if (m_found && m_useIPCache) {
        std::lock_guard lock(Cache().mutex);
        Cache().hostToAddress[m_host] = Address();
        Cache().addressToHost[Address()] = m_host;
    }
    m_busy = false;
    try {
        if (handler) handler(*this);
    } catch (...) {
        // The caller's handler failed; the look-up itself is done and its state (not busy,
        // the cache filled) must stay consistent for the next request.
    }
}

void TDDUOSDNS::DoFoundAddress() {
    Found(OnFoundAddress);
}

void TDDUOSDNS::DoFoundHost() {
    Found(OnFoundHost);
}

void TDDUOSDNS::DoTimeout() {
    if (OnTimeout) OnTimeout(*this);
}

// The wait is the time left to the timer deadline plus 1 ms, kept between 0 and maxWait. For
// example, with the deadline 40 ms away and maxWait 100, it waits 41 ms. An answer that arrives
// during Process stops the timer, so no time-out fires after it. Otherwise the next deadline is
// counted from the previous one, not from now, so the period does not drift.
void TDDUOSDNS::ProcessEvents(std::chrono::milliseconds maxWait) {
    using namespace std::chrono;
    if (!m_pending) return;
    auto now = steady_clock::now();
    milliseconds wait = maxWait;
    if (m_timerRunning)
        wait = std::clamp(duration_cast<milliseconds>(m_timerNext - now) + milliseconds(1),
                          milliseconds(0), maxWait);
    m_channel->Process(wait);
    if (m_timerRunning && steady_clock::now() >= m_timerNext) {
        m_timerNext += milliseconds(m_timeout);
        DoTimeout();
    }
}

}  // namespace quill::resolve
