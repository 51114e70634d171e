#include "resolve/peers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <stdexcept>

namespace quill::test {

namespace {

// One mutex is shared by every WhoisPeer; it guards m_requests between the Serve thread that
// appends and requests() that copies.
std::mutex g_requestsMutex;

int BoundSocket(int type, int& port) {
    int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket() failed");
    int one = 1;
    // SO_REUSEADDR lets a port be bound again while an earlier TCP connection on it is still in
    // TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        throw std::runtime_error("bind() on 127.0.0.1 failed");
    }
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

// A port free for both UDP and TCP (dnsmasq listens on both).
int FreeDnsPort() {
    // The UDP bind picks the port and the TCP bind must get the same one, with up to 20 tries.
    // Both sockets are closed before returning, so the port is only known to be free at that
    // moment.
    for (int attempt = 0; attempt < 20; ++attempt) {
        int port = 0;
        int udp = BoundSocket(SOCK_DGRAM, port);
        int tcp = -1;
        try {
            tcp = BoundSocket(SOCK_STREAM, port);
        } catch (...) {
            // The TCP side of this port is taken: try another.
        }
        close(udp);
        if (tcp >= 0) {
            close(tcp);
            return port;
        }
    }
    throw std::runtime_error("no free loopback port");
}

// Sends an A query for "ready.invalid" and waits for any answer.
bool AnswersQueries(int port, std::chrono::milliseconds wait) {
    // A fresh socket on a kernel-chosen port sends the fixed query; any datagram arriving within
    // `wait` counts as an answer, and its content is not read.
    int p = 0;
    int fd = BoundSocket(SOCK_DGRAM, p);
    unsigned char q[] = {0x12, 0x34, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                         0x00, 5,    'r',  'e',  'a',  'd',  'y',  7,    'i',  'n',  'v',
                         'a',  'l',  'i',  'd',  0,    0x00, 0x01, 0x00, 0x01};
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(port));
    sendto(fd, q, sizeof q, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    pollfd pfd{fd, POLLIN, 0};
    // poll returns 1 only when the single descriptor is readable; 0 on time-out and -1 on error
    // both give false.
    bool ok = poll(&pfd, 1, static_cast<int>(wait.count())) == 1;
    close(fd);
    return ok;
}

}  // namespace

DnsmasqPeer::DnsmasqPeer(const std::filesystem::path& workDir, const std::string& hostsLines,
                         const std::vector<std::string>& extraArgs) {
    const char* binary = "/usr/sbin/dnsmasq";
    if (access(binary, X_OK) != 0)
        throw std::runtime_error(
            "dnsmasq is not installed (/usr/sbin/dnsmasq, package dnsmasq-base)");
    std::filesystem::create_directories(workDir);
    std::filesystem::path hosts = workDir / "hosts";
    // The hosts file is written before dnsmasq starts, because --addn-hosts reads it at start-up.
    std::ofstream(hosts) << hostsLines;
    std::filesystem::path logFile = workDir / "dnsmasq.log";
    // Up to three starts are made, each on a newly chosen port. The port from FreeDnsPort is
    // released before dnsmasq binds it, so a start can fail because something else took it.
    for (int attempt = 0; attempt < 3 && m_pid < 0; ++attempt) {
        m_port = FreeDnsPort();
        std::vector<std::string> args = {
            binary,
            "--keep-in-foreground",
            "--conf-file=/dev/null",
            "--port=" + std::to_string(m_port),
            "--listen-address=127.0.0.1",
            "--bind-interfaces",
            "--no-resolv",
            "--no-hosts",
            "--addn-hosts=" + hosts.string(),
            "--pid-file=",
            // Reverse names not in the hosts file are answered NXDOMAIN, never forwarded.
            "--local=/in-addr.arpa/",
            "--local=/ip6.arpa/",
            "--local=/invalid/",
            "--log-facility=" + logFile.string(),
        };
        // Under euid 0, --user=root makes dnsmasq keep the root user instead of changing to its
        // default one.
        if (geteuid() == 0) args.push_back("--user=root");
        // Extra arguments go after the fixed ones.
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        int pid = fork();
        if (pid < 0) throw std::runtime_error("fork() failed");
        // In the child, stdin and stdout go to /dev/null and stderr stays inherited. If execv
        // returns, _exit(127) ends the child without running the parent's destructors.
        if (pid == 0) {
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            int devnull = open("/dev/null", O_RDWR);
            dup2(devnull, 0);
            dup2(devnull, 1);
            execv(binary, argv.data());
            _exit(127);
        }
        // Readiness is checked for up to 5 s. Each AnswersQueries call waits at most 100 ms, so
        // about 50 probes fit before the deadline.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        bool ready = false;
        while (std::chrono::steady_clock::now() < deadline) {
            int status;
            if (waitpid(pid, &status, WNOHANG) == pid) break;  // exited: port taken or bad args
            if (AnswersQueries(m_port, std::chrono::milliseconds(100))) {
                ready = true;
                break;
            }
        }
        if (ready) {
            m_pid = pid;
        } else {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // m_pid stays -1 until a start is confirmed; that value both ends the loop and decides this
    // throw.
    if (m_pid < 0) throw std::runtime_error("dnsmasq did not start; see " + logFile.string());
}

DnsmasqPeer::~DnsmasqPeer() {
    // Only a started peer has a pid. SIGTERM lets dnsmasq exit and waitpid blocks until it has, so
    // the port is free once the object is gone.
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}

SilentUdpPeer::SilentUdpPeer() {
    // The socket is bound and never read: queries sit in its receive buffer and the sender sees a
    // time-out.
    m_fd = BoundSocket(SOCK_DGRAM, m_port);
}

SilentUdpPeer::~SilentUdpPeer() {
    if (m_fd >= 0) close(m_fd);
}

ServfailUdpPeer::ServfailUdpPeer(std::string nxdomainLabel)
    : m_nxdomainLabel(std::move(nxdomainLabel)) {
    m_fd = BoundSocket(SOCK_DGRAM, m_port);
    // The serving thread reads m_fd and m_nxdomainLabel through `this`, so both are set before it
    // starts. It checks m_stop at least every 50 ms.
    m_thread = std::thread([this] {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 50) != 1) continue;
            unsigned char packet[512];
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t n = recvfrom(m_fd, packet, sizeof packet, 0,
                                       reinterpret_cast<sockaddr*>(&from), &fromLength);
            // Datagrams shorter than the 12-byte DNS header are dropped without a reply.
            if (n < 12) continue;
            // The query back with QR set, RA set and RCODE 2 (server failure) or 3 (no such
            // name); the question stays, no answer records.
            const std::string label =
                std::string(1, static_cast<char>(m_nxdomainLabel.size())) + m_nxdomainLabel;
            // The label is searched in wire form after the header, as a length byte followed by
            // the text. For example, "250" becomes byte 3 then "250", which opens the reverse name
            // 250.0.0.10.in-addr.arpa. An empty label never gives NXDOMAIN.
            const bool nxdomain =
                !m_nxdomainLabel.empty() &&
                std::string(reinterpret_cast<char*>(packet) + 12, static_cast<size_t>(n) - 12)
                        .find(label) != std::string::npos;
            packet[2] |= 0x80;
            // Byte 3 is replaced, not OR-ed: it becomes RA plus the code, e.g. 0x83 for NXDOMAIN
            // and 0x82 for SERVFAIL.
            packet[3] = static_cast<unsigned char>(0x80 | (nxdomain ? 0x03 : 0x02));
            sendto(m_fd, packet, static_cast<size_t>(n), 0, reinterpret_cast<sockaddr*>(&from),
                   fromLength);
            // The counter rises only after the reply is sent, so answered() counts queries that
            // got a response.
            ++m_answered;
        }
    });
}

ServfailUdpPeer::~ServfailUdpPeer() {
    // The thread is joined before the close, so it never polls a closed descriptor.
    m_stop = true;
    m_thread.join();
    if (m_fd >= 0) close(m_fd);
}

WhoisPeer::WhoisPeer(std::vector<std::string> segments, bool silent)
    : m_segments(std::move(segments)), m_silent(silent) {
    m_fd = BoundSocket(SOCK_STREAM, m_port);
    // The socket listens with a backlog of 8 before the thread starts, so clients can connect as
    // soon as the constructor returns.
    listen(m_fd, 8);
    m_thread = std::thread([this] { Serve(); });
}

WhoisPeer::~WhoisPeer() {
    // Join first: Serve touches m_heldOpen and the listening socket, which are closed only
    // afterwards. Silent-mode connections stay open until here, so their clients see no close
    // before the peer is destroyed.
    m_stop = true;
    m_thread.join();
    for (int fd : m_heldOpen) close(fd);
    close(m_fd);
}

std::vector<std::string> WhoisPeer::requests() {
    std::lock_guard lock(g_requestsMutex);
    return m_requests;
}

void WhoisPeer::Serve() {
    // Connections are handled one at a time: a client is read, answered and closed before the next
    // accept, so a second client waits in the backlog.
    while (!m_stop) {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, 50) != 1) continue;
        int c = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        // Silent mode keeps the accepted connection open and unread, so the client is connected
        // but gets no byte and no close.
        if (m_silent) {
            m_heldOpen.push_back(c);
            continue;
        }
        std::string request;
        char buf[256];
        // Reading goes on until a CR LF has arrived, the peer closes, or 2 s pass with nothing
        // new. Whatever came is recorded, even an empty request.
        while (request.find("\r\n") == std::string::npos) {
            pollfd r{c, POLLIN, 0};
            if (poll(&r, 1, 2000) != 1) break;
            ssize_t n = recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, static_cast<size_t>(n));
        }
        {
            std::lock_guard lock(g_requestsMutex);
            m_requests.push_back(request);
        }
        for (const std::string& s : m_segments) {
            // MSG_NOSIGNAL keeps a client that already hung up from raising SIGPIPE in the test
            // process; send errors are ignored.
            send(c, s.data(), s.size(), MSG_NOSIGNAL);
            // Separate segments: the client must join what arrives in pieces.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        close(c);
    }
}

int ClosedTcpPort() {
    int port = 0;
    int fd = BoundSocket(SOCK_STREAM, port);
    // Nothing ever listened on the port and it is closed at once, yet another process could bind
    // it later.
    close(fd);  // bound, never listening, now closed: connects are refused
    return port;
}

int ClosedUdpPort() {
    int port = 0;
    // The descriptor is closed straight away, so only the port number remains.
    int fd = BoundSocket(SOCK_DGRAM, port);
    close(fd);
    return port;
}

}  // namespace quill::test
