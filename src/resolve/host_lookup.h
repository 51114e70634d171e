// TDDUOSDNS: the asynchronous host look-up component. One look-up at a time, reverse (address
// to host name) or forward (host name to address), with an optional periodic time-out event and
// a process-wide cache of answers.
//
// Threading: the component belongs to the thread that creates it. Look-ups run in the
// background inside c-ares; their outcomes and the time-out events are delivered only from
// ProcessEvents(), which the owner calls from its own loop (a GUI pumps it from a timer). A
// caller that waits for an outcome keeps calling ProcessEvents until an event has fired.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "resolve/dns_channel.h"

namespace quill::resolve {

class TDDUOSDNS {
public:
    using Event = std::function<void(TDDUOSDNS& sender)>;

    // `options` chooses the DNS servers (the system's by default). Throws quill::Error when
    // the resolver cannot be set up (for example a bad server list).
    explicit TDDUOSDNS(const DnsChannelOptions& options = {});
    virtual ~TDDUOSDNS();
    TDDUOSDNS(const TDDUOSDNS&) = delete;
    TDDUOSDNS& operator=(const TDDUOSDNS&) = delete;

    // The address in canonical form, "" for the null address (none, or 255.255.255.255).
    std::string Address() const;
    // "" sets the null address and clears Host, nothing else. Any other text is trimmed; when
    // it is an address in canonical form it is stored and a reverse look-up starts; otherwise
    // nothing happens at all.
    void SetAddress(const std::string& text);
    const std::string& Host() const { return m_host; }
    // Stores the name and starts a forward look-up.
    void SetHost(const std::string& host);
    int Timeout() const { return m_timeout; }
    // Milliseconds; a negative value throws quill::Error "Timeout must be a positive value."
    void SetTimeout(int milliseconds);
    bool TimeoutEnabled() const { return m_timeoutEnabled; }
    void SetTimeoutEnabled(bool enabled);
    bool UseIPCache() const { return m_useIPCache; }
    void SetUseIPCache(bool use) { m_useIPCache = use; }

    Event OnCancel;
    Event OnFoundAddress;
    Event OnFoundHost;
    // Fires every Timeout ms while a look-up is outstanding; it does not end the look-up.
    Event OnTimeout;

    bool Busy() const { return m_busy; }
    bool Found() const { return m_found; }

    // Waits at most `maxWait` for an answer or the timer and fires the events that are due.
    // Returns at once when no look-up is outstanding.
    void ProcessEvents(std::chrono::milliseconds maxWait);

    virtual void LookupHost();
    virtual void LookupAddress();
    // Ends the outstanding look-up; fires OnCancel only when one was busy.
    virtual void CancelRequest();
    // Empties the process-wide cache shared by every instance.
    static void ClearCache();

protected:
    virtual void DoFoundAddress();
    virtual void DoFoundHost();
    virtual void DoTimeout();

private:
    // A look-up ended: the pair goes into the shared cache (when found and the cache is on),
    // then the handler is told.
    void Found(const Event& handler);
    void ReevaluateTimer();
    bool IsNullAddress() const;

    std::unique_ptr<DnsChannel> m_channel;
    IpAddress m_address;  // family 0: the null address
    std::string m_host;
    int m_timeout = 0;
    bool m_timeoutEnabled = false;
    bool m_useIPCache = false;
    bool m_found = false;
    bool m_busy = false;
    bool m_pending = false;
    bool m_destroying = false;
    bool m_timerRunning = false;
    std::chrono::steady_clock::time_point m_timerNext;
    unsigned m_generation = 0;  // answers of an older generation were cancelled
};

}  // namespace quill::resolve
