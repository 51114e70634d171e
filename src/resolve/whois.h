// TPgWhois: one whois exchange over TCP (RFC 3912): send the request line, read until the
// server closes. Blocking, with a time limit on the connect and on each read so a silent
// server cannot hang the caller. Plus the rules of the whois dialog: the server field, the
// referral line and the error texts.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "base/status.h"

namespace quill::resolve {

inline constexpr int kWhoisPort = 43;

class TPgWhois {
public:
    using Notify = std::function<void(TPgWhois& sender)>;
    // `theResult` true when the step succeeded; `errorNumb` the error number, or after
    // sending the byte count.
    using NetEvent = std::function<void(TPgWhois& sender, bool theResult, int errorNumb)>;

    const std::string& HostIPAddress() const { return m_hostIPAddress; }
    void SetHostIPAddress(const std::string& address) {
        m_hostIPAddress = address;
        m_hostName.clear();
    }
    const std::string& HostName() const { return m_hostName; }
    void SetHostName(const std::string& name) {
        m_hostName = name;
        m_hostIPAddress.clear();
    }
    const std::string& Request() const { return m_request; }
    void SetRequest(const std::string& request) { m_request = request; }
    // Port 43 unless a server is given as host:port.
    int Port() const { return m_port; }
    void SetPort(int port) { m_port = port; }
    // Limit on resolving-free steps: the connect, and the wait for each block of the answer.
    std::chrono::milliseconds TimeLimit() const { return m_timeLimit; }
    void SetTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }

    Notify BeforeResolvingName;
    NetEvent AfterResolvingName;
    Notify BeforeConnect;
    NetEvent AfterConnect;
    Notify BeforeSendInformation;
    NetEvent AfterSendInformation;
    Notify BeforeReciveInformation;
    NetEvent AfterReciveInformation;

    // The answer (possibly empty: a server may close without one; a partial answer cut by an
    // error is still the answer). Without an answer, the failure (kNetwork, or kTimeout
    // for the time limit) whose message is WhoisErrorText of its error number.
    Result<std::string> QueryServer();
    // The error number of the last failure of QueryServer (0 when none).
    int LastError() const { return m_lastError; }

private:
    Status Failed(int errorNumb);

    std::string m_hostIPAddress;
    std::string m_hostName;
    std::string m_request;
    int m_port = kWhoisPort;
    std::chrono::milliseconds m_timeLimit{20000};
    int m_lastError = 0;
};

// "Error " + the socket error's name for an error number (a WinSock code minus 10000, so 61 is
// WSAECONNREFUSED); "" for a number without a name.
std::string WhoisErrorText(int errorNumb);
// The error number of the same meaning as a POSIX errno value (ECONNREFUSED -> 61); 0 when
// there is none.
int WhoisErrorNumber(int posixErrno);
// The error number of a getaddrinfo() failure (EAI_NONAME -> 1001, WSAHOST_NOT_FOUND).
int WhoisResolveErrorNumber(int gaiError, int posixErrno);

// A whois server as the dialog's field or a referral names it.
struct WhoisServer {
    std::string host;
    int port = kWhoisPort;
};
// The server of a field "host[:port]  description…": the text up to its first blank.
// An IPv6 address with a port is written [addr]:port. Empty host when the field is empty.
WhoisServer ParseWhoisServer(const std::string& field);

// The referral in an answer: on the first line that contains "whois server:" in any letter
// case, the text after it, trimmed. nullopt when there is no such line or nothing follows it.
std::optional<std::string> FindReferralServer(const std::string& answer);

// The dialog's whole query: the registrar answer from `server`, and when it names a referral
// server, the registrant answer from that server. `status` is told "Getting Registrar
// Information...", "Performing Query..." and "Ready" as the query goes on.
struct WhoisAnswer {
    // The answers as the dialog shows them: the text, or the error text of a failed exchange.
    std::string registrar;
    std::string registrant;
    std::optional<std::string> referral;
};
WhoisAnswer RunWhoisQuery(const std::string& serverField, const std::string& domain,
                          std::chrono::milliseconds timeLimit = std::chrono::milliseconds(20000),
                          const std::function<void(const std::string&)>& status = {});

}  // namespace quill::resolve
