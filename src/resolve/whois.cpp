// Whois client over POSIX sockets. Each step stops the exchange at its first failure and keeps
// that failure's error number, so a refused connection reads "Error WSAECONNREFUSED".
#include "resolve/whois.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

#include "base/strings.h"

namespace quill::resolve {

namespace {

// Maps each error number to its socket error name; WhoisErrorText reads it, and WhoisErrorNumber
// and WhoisResolveErrorNumber produce only numbers that appear here, or 0. Built once, on first
// use.
const std::map<int, const char*>& ErrorNames() {
    static const std::map<int, const char*> names = {
        {4, "WSAEINTR"},
        {9, "WSAEBADF"},
        {13, "WSAEACCES"},
        {14, "WSAEFAULT"},
        {22, "WSAEINVAL"},
        {24, "WSAEMFILE"},
        {35, "WSAEWOULDBLOCK"},
        {36, "WSAEINPROGRESS"},
        {37, "WSAEALREADY"},
        {38, "WSAENOTSOCK"},
        {39, "WSAEDESTADDRREQ"},
        {40, "WSAEMSGSIZE"},
        {41, "WSAEPROTOTYPE"},
        {42, "WSAENOPROTOOPT"},
        {43, "WSAEPROTONOSUPPORT"},
        {44, "WSAESOCKTNOSUPPORT"},
        {45, "WSAEOPNOTSUPP"},
        {46, "WSAEPFNOSUPPORT"},
        {47, "WSAEAFNOSUPPORT"},
        {48, "WSAEADDRINUSE"},
        {49, "WSAEADDRNOTAVAIL"},
        {50, "WSAENETDOWN"},
        {51, "WSAENETUNREACH"},
        {52, "WSAENETRESET"},
        {53, "WSAECONNABORTED"},
        {54, "WSAECONNRESET"},
        {55, "WSAENOBUFS"},
        {56, "WSAEISCONN"},
        {57, "WSAENOTCONN"},
        {58, "WSAESHUTDOWN"},
        {59, "WSAETOOMANYREFS"},
        {60, "WSAETIMEDOUT"},
        {61, "WSAECONNREFUSED"},
        {62, "WSAELOOP"},
        {63, "WSAENAMETOOLONG"},
        {64, "WSAEHOSTDOWN"},
        {65, "WSAEHOSTUNREACH"},
        {66, "WSAENOTEMPTY"},
        {67, "WSAEPROCLIM"},
        {68, "WSAEUSERS"},
        {69, "WSAEDQUOT"},
        {70, "WSAESTALE"},
        {71, "WSAEREMOTE"},
        {91, "WSASYSNOTREADY"},
        {92, "WSAVERNOTSUPPORTED"},
        {93, "WSANOTINITIALISED"},
        {101, "WSAEDISCON"},
        {1001, "WSAHOST_NOT_FOUND"},
        {1002, "WSATRY_AGAIN"},
        {1003, "WSANO_RECOVERY"},
        {1004, "WSANO_DATA"},
    };
    return names;
}

// Closes the socket when the exchange ends, however it ends.
struct Socket {
    // -1 means no socket is open, so the destructor closes nothing when socket() failed.
    int fd = -1;
    ~Socket() {
        if (fd >= 0) close(fd);
    }
};

// poll() takes its timeout as an int, so any limit above 0x7fffffff milliseconds is cut to that
// value rather than overflowing the cast.
int Millis(std::chrono::milliseconds d) {
    return d.count() > 0x7fffffff ? 0x7fffffff : static_cast<int>(d.count());
}

}  // namespace

// A number with no name, 0 included, gives an empty text, so a failure whose errno has no mapping
// carries an empty message.
std::string WhoisErrorText(int errorNumb) {
    auto it = ErrorNames().find(errorNumb);
    return it == ErrorNames().end() ? std::string() : std::string("Error ") + it->second;
}

// Several errno values share one number (EPERM with EACCES as 13, ENFILE with EMFILE as 24, EPIPE
// with ECONNRESET as 54, ENOMEM with ENOBUFS as 55). Any errno not listed gives 0, the same as
// success.
int WhoisErrorNumber(int e) {
    switch (e) {
        case 0:
            return 0;
        case EINTR:
            return 4;
        case EBADF:
            return 9;
        case EACCES:
        case EPERM:
            return 13;
        case EFAULT:
            return 14;
        case EINVAL:
            return 22;
        case EMFILE:
        case ENFILE:
            return 24;
        case EWOULDBLOCK:
            return 35;
        case EINPROGRESS:
            return 36;
        case EALREADY:
            return 37;
        case ENOTSOCK:
            return 38;
        case EDESTADDRREQ:
            return 39;
        case EMSGSIZE:
            return 40;
        case EPROTOTYPE:
            return 41;
        case ENOPROTOOPT:
            return 42;
        case EPROTONOSUPPORT:
            return 43;
        case ESOCKTNOSUPPORT:
            return 44;
        case EOPNOTSUPP:
            return 45;
        case EPFNOSUPPORT:
            return 46;
        case EAFNOSUPPORT:
            return 47;
        case EADDRINUSE:
            return 48;
        case EADDRNOTAVAIL:
            return 49;
        case ENETDOWN:
            return 50;
        case ENETUNREACH:
            return 51;
        case ENETRESET:
            return 52;
        case ECONNABORTED:
            return 53;
        case ECONNRESET:
        case EPIPE:
            return 54;
        case ENOBUFS:
        case ENOMEM:
            return 55;
        case EISCONN:
            return 56;
        case ENOTCONN:
            return 57;
        case ESHUTDOWN:
            return 58;
        case ETOOMANYREFS:
            return 59;
        case ETIMEDOUT:
            return 60;
        case ECONNREFUSED:
            return 61;
        case ELOOP:
            return 62;
        case ENAMETOOLONG:
            return 63;
        case EHOSTDOWN:
            return 64;
        case EHOSTUNREACH:
            return 65;
        case ENOTEMPTY:
            return 66;
        case EUSERS:
            return 68;
        case EDQUOT:
            return 69;
        case ESTALE:
            return 70;
        case EREMOTE:
            return 71;
        default:
            return 0;
    }
}

// The 100x numbers are the name-lookup errors. EAI_SYSTEM defers to the errno value, EAI_MEMORY is
// reported as WSAENOBUFS, and any unlisted code falls to 1003.
int WhoisResolveErrorNumber(int gaiError, int posixErrno) {
    switch (gaiError) {
        case 0:
            return 0;
        case EAI_NONAME:
            return 1001;
        case EAI_AGAIN:
            return 1002;
        case EAI_FAIL:
            return 1003;
#ifdef EAI_NODATA
        // EAI_NODATA and EAI_ADDRFAMILY are not defined on every platform; where they exist, both
        // read as WSANO_DATA.
        case EAI_NODATA:
            return 1004;
#endif
#ifdef EAI_ADDRFAMILY
        case EAI_ADDRFAMILY:
            return 1004;
#endif
        case EAI_MEMORY:
            return 55;
        case EAI_SYSTEM:
            return WhoisErrorNumber(posixErrno);
        default:
            return 1003;
    }
}

// Records the number for LastError and picks the status code. Only the time-out number (60, from
// ETIMEDOUT) gives kTimeout, with the message "Error WSAETIMEDOUT"; every other number gives
// kNetwork.
Status TPgWhois::Failed(int errorNumb) {
    m_lastError = errorNumb;
    const StatusCode code =
        errorNumb == WhoisErrorNumber(ETIMEDOUT) ? StatusCode::kTimeout : StatusCode::kNetwork;
    return {code, WhoisErrorText(errorNumb)};
}

Result<std::string> TPgWhois::QueryServer() {
    // Reset first, so LastError after a run reflects only that run.
    m_lastError = 0;
    // 1. The server's address.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::string port = std::to_string(m_port);
    // A numeric address skips name resolution: AI_NUMERICHOST stops getaddrinfo from querying DNS,
    // and the resolving events do not fire on this path.
    if (!m_hostIPAddress.empty()) {
        hints.ai_flags = AI_NUMERICHOST;
        int rc = getaddrinfo(m_hostIPAddress.c_str(), port.c_str(), &hints, &found);
        if (rc != 0) {
            return Failed(WhoisResolveErrorNumber(rc, errno));
        }
    } else {
        if (BeforeResolvingName) BeforeResolvingName(*this);
        // An empty host name fails as EAI_NONAME, which is 1001 ("Error WSAHOST_NOT_FOUND"),
        // without calling getaddrinfo. The event still reports the failure.
        int rc = m_hostName.empty() ? EAI_NONAME
                                    : getaddrinfo(m_hostName.c_str(), port.c_str(), &hints, &found);
        // errno is read straight after getaddrinfo, before the event handler runs and could change
        // it.
        int err = rc == 0 ? 0 : WhoisResolveErrorNumber(rc, errno);
        if (AfterResolvingName) AfterResolvingName(*this, rc == 0, err);
        if (rc != 0) {
            return Failed(err);
        }
    }
    // From here on, the address list is freed on every return path.
    std::unique_ptr<addrinfo, void (*)(addrinfo*)> addresses(found, freeaddrinfo);

    // 2. Connect, with the time limit.
    Socket sock;
    // Only the first address returned is tried. The socket is non-blocking so the connect can be
    // bounded by poll() under the time limit instead of the system's own connect time-out.
    sock.fd = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (sock.fd < 0) {
        return Failed(WhoisErrorNumber(errno));
    }
    if (BeforeConnect) BeforeConnect(*this);
    int err = 0;
    if (connect(sock.fd, found->ai_addr, found->ai_addrlen) != 0) {
        err = errno;
        // A non-blocking connect normally returns EINPROGRESS. When poll() reports the socket
        // writable, SO_ERROR holds the connect's real outcome (0 or, say, ECONNREFUSED); a poll
        // that waits out the limit is turned into ETIMEDOUT.
        if (err == EINPROGRESS) {
            pollfd p{sock.fd, POLLOUT, 0};
            int rc = poll(&p, 1, Millis(m_timeLimit));
            if (rc == 0) {
                err = ETIMEDOUT;
            } else if (rc < 0) {
                err = errno;
            } else {
                socklen_t len = sizeof err;
                if (getsockopt(sock.fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
            }
        }
    }
    // The event gets the mapped number, which is 0 on success.
    if (AfterConnect) AfterConnect(*this, err == 0, WhoisErrorNumber(err));
    if (err != 0) {
        return Failed(WhoisErrorNumber(err));
    }

    // 3. Send the request line.
    if (BeforeSendInformation) BeforeSendInformation(*this);
    // A whois request is a single line ended by CRLF.
    std::string line = m_request + "\r\n";
    size_t sent = 0;
    // send() may take only part of the line, so the loop resumes at `sent`. EAGAIN waits for
    // writability under the time limit. A zero return with errno unset is treated as ECONNRESET,
    // so the step still fails with a number.
    while (sent < line.size()) {
        ssize_t n = send(sock.fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{sock.fd, POLLOUT, 0};
            int rc = poll(&p, 1, Millis(m_timeLimit));
            if (rc > 0 || (rc < 0 && errno == EINTR)) continue;
            err = rc == 0 ? ETIMEDOUT : errno;
        } else {
            err = errno ? errno : ECONNRESET;
        }
        break;
    }
    // On success the third argument is the byte count sent, not an error number.
    if (AfterSendInformation)
        AfterSendInformation(*this, err == 0,
                             err == 0 ? static_cast<int>(sent) : WhoisErrorNumber(err));
    if (err != 0) {
        return Failed(WhoisErrorNumber(err));
    }

    // 4. Read blocks of at most 500 bytes until the server closes.
    if (BeforeReciveInformation) BeforeReciveInformation(*this);
    std::string answer;
    char block[500];
    // Each block waits at most the time limit, so a server that keeps sending within the limit can
    // take longer in total. The loop ends when recv returns 0, meaning the server closed the
    // connection.
    for (;;) {
        pollfd p{sock.fd, POLLIN, 0};
        int rc = poll(&p, 1, Millis(m_timeLimit));
        if (rc < 0 && errno == EINTR) continue;
        if (rc <= 0) {
            err = rc == 0 ? ETIMEDOUT : errno;
            break;
        }
        ssize_t n = recv(sock.fd, block, sizeof block, 0);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            err = errno;
            break;
        }
        // A block's text ends at its first zero byte.
        size_t len = strnlen(block, static_cast<size_t>(n));
        answer.append(block, len);
    }
    if (AfterReciveInformation) AfterReciveInformation(*this, err == 0, WhoisErrorNumber(err));
    // The Socket destructor closes the descriptor on return; shutdown only stops further reads
    // first.
    shutdown(sock.fd, SHUT_RD);
    // Text received before an error is still returned as the answer, with LastError set. For
    // example, a time-out after 300 bytes returns those 300 bytes and LastError 60. Only an error
    // with nothing received becomes a failure.
    if (answer.empty() && err != 0) return Failed(WhoisErrorNumber(err));
    m_lastError = WhoisErrorNumber(err);
    return answer;
}

// Examples traced: "[2001:db8::1]:4343 desc" gives host 2001:db8::1, port 4343.
// "whois.example.net:4300" gives port 4300. "::1" has two colons, so it stays the host with port
// 43. A port outside 1..65535 leaves the colon text whole as the host, e.g. host "h:0".
WhoisServer ParseWhoisServer(const std::string& field) {
    std::string text = Trim(field);
    size_t blank = text.find_first_of(" \t");
    if (blank != std::string::npos) text = text.substr(0, blank);
    WhoisServer server;
    if (!text.empty() && text[0] == '[') {
        size_t close = text.find(']');
        // Without a closing bracket the text falls through to the colon rule below. With one, a
        // missing or bad port keeps 43.
        if (close != std::string::npos) {
            server.host = text.substr(1, close - 1);
            long long port;
            if (close + 1 < text.size() && text[close + 1] == ':' &&
                ParseInt(text.substr(close + 2), port) && port > 0 && port < 65536)
                server.port = static_cast<int>(port);
            return server;
        }
    }
    size_t colon = text.find(':');
    long long port;
    // One colon only: a bare IPv6 address keeps all of its text as the host.
    if (colon != std::string::npos && text.find(':', colon + 1) == std::string::npos &&
        ParseInt(text.substr(colon + 1), port) && port > 0 && port < 65536) {
        server.host = text.substr(0, colon);
        server.port = static_cast<int>(port);
    } else {
        server.host = text;
    }
    return server;
}

std::optional<std::string> FindReferralServer(const std::string& answer) {
    static const std::string kKey = "whois server:";
    size_t start = 0;
    // `<=` lets a final line with no newline be checked, and an empty answer be checked as one
    // empty line.
    while (start <= answer.size()) {
        size_t end = answer.find('\n', start);
        if (end == std::string::npos) end = answer.size();
        std::string line = Trim(answer.substr(start, end - start));
        // The key is matched in any case, but the server is cut from the untouched line, so its
        // own spelling is kept.
        size_t at = ToLower(line).find(kKey);
        if (at != std::string::npos) {
            std::string server = Trim(line.substr(at + kKey.size()));
            // A matching line with nothing after the key ends the search; later lines are not
            // tried.
            if (server.empty()) return std::nullopt;
            return server;
        }
        start = end + 1;
    }
    return std::nullopt;
}

// Both exchanges share one TPgWhois, so the same time limit applies to each. SetHostName clears
// any address, so the referral is resolved by name.
WhoisAnswer RunWhoisQuery(const std::string& serverField, const std::string& domain,
                          std::chrono::milliseconds timeLimit,
                          const std::function<void(const std::string&)>& status) {
    auto say = [&](const char* text) {
        if (status) status(text);
    };
    WhoisAnswer result;
    TPgWhois whois;
    whois.SetTimeLimit(timeLimit);
    say("Getting Registrar Information...");
    WhoisServer server = ParseWhoisServer(serverField);
    whois.SetHostName(server.host);
    whois.SetPort(server.port);
    whois.SetRequest(domain);
    auto text = [](const Result<std::string>& answer) {
        return answer.ok() ? *answer : answer.status().message();
    };
    // A failed exchange's error text stands in for the answer. The referral search then runs over
    // that text too and finds none in it, so no second query is made.
    result.registrar = text(whois.QueryServer());
    result.referral = FindReferralServer(result.registrar);
    if (result.referral) {
        say("Performing Query...");
        WhoisServer referral = ParseWhoisServer(*result.referral);
        whois.SetHostName(referral.host);
        whois.SetPort(referral.port);
        whois.SetRequest(domain);
        result.registrant = text(whois.QueryServer());
    }
    say("Ready");
    return result;
}

}  // namespace quill::resolve
