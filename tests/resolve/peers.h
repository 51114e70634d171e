// Real network peers on loopback for the name-resolution tests: dnsmasq answering PTR queries
// from a hosts file, a UDP socket that never answers, and small whois servers. Each picks a
// free port at run time and goes away with its object.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace quill::test {

// dnsmasq on 127.0.0.1:<free port>; names for the addresses of `hostsFile` lines
// ("address name"), NXDOMAIN for every other reverse query. Throws std::runtime_error when it
// cannot be started or does not answer.
class DnsmasqPeer {
public:
    // `extraArgs` are added to dnsmasq's command line (for example a --server line that sends
    // one reverse zone to a silent upstream).
    DnsmasqPeer(const std::filesystem::path& workDir, const std::string& hostsLines,
                const std::vector<std::string>& extraArgs = {});
    ~DnsmasqPeer();
    int port() const { return m_port; }
    // The DnsServers setting that points at it.
    std::string server() const { return "127.0.0.1:" + std::to_string(m_port); }

private:
    int m_pid = -1;
    int m_port = 0;
};

// A UDP socket bound to 127.0.0.1 that reads nothing and answers nothing.
class SilentUdpPeer {
public:
    SilentUdpPeer();
    ~SilentUdpPeer();
    std::string server() const { return "127.0.0.1:" + std::to_string(m_port); }

private:
    int m_fd = -1;
    int m_port = 0;
};

// A DNS server on 127.0.0.1 (UDP) that answers every query with SERVFAIL, as a resolver does
// whose own upstream cannot be reached; with `nxdomainLabel`, a query holding that label
// ("250" for 10.0.0.250) gets NXDOMAIN instead, an answer about its address.
class ServfailUdpPeer {
public:
    explicit ServfailUdpPeer(std::string nxdomainLabel = {});
    ~ServfailUdpPeer();
    std::string server() const { return "127.0.0.1:" + std::to_string(m_port); }
    int answered() const { return m_answered; }

private:
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_answered{0};
    std::string m_nxdomainLabel;
    std::thread m_thread;
};

// A whois server on 127.0.0.1: reads the request line, records it, sends `segments` one
// after the other (each its own write) and closes. With `silent`, accepts and never answers.
class WhoisPeer {
public:
    explicit WhoisPeer(std::vector<std::string> segments, bool silent = false);
    ~WhoisPeer();
    int port() const { return m_port; }
    std::string server() const { return "127.0.0.1:" + std::to_string(m_port); }
    // The request lines received so far (with their CR LF).
    std::vector<std::string> requests();

private:
    void Serve();
    int m_fd = -1;
    int m_port = 0;
    std::vector<std::string> m_segments;
    bool m_silent;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::vector<std::string> m_requests;
    std::vector<int> m_heldOpen;
};

// A loopback TCP port with nothing listening on it.
int ClosedTcpPort();
// A loopback UDP port with no socket on it: datagrams sent there are refused (ICMP port
// unreachable).
int ClosedUdpPort();

}  // namespace quill::test
