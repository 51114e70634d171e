// A test peer run as a child process (a Python server script under /usr/bin/python3, the
// interpreter that sees Debian's python3-* modules). The script prints "PORT <n>" once it
// listens on 127.0.0.1 (or another first line, read with a scanf pattern that takes the
// port); the process is ended when the object goes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quill::test {

class PeerProcess {
public:
    // Runs `args` (args[0] is the program's full path) and waits for its first line, read
    // with `portPattern`; throws std::runtime_error naming `what` when the peer does not start.
    PeerProcess(const std::vector<std::string>& args, const std::string& what,
                const char* portPattern = "PORT %d");
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;
    int port() const { return m_port; }
    std::string address() const { return "127.0.0.1:" + std::to_string(m_port); }

private:
    int m_pid = -1;
    int m_port = 0;
};

// A self-signed certificate for 127.0.0.1 made by openssl in `dir`: cert.pem (also the CA
// bundle a client trusts) and key.pem. Throws when openssl fails.
struct TestCertificate {
    std::filesystem::path cert;
    std::filesystem::path key;
};
TestCertificate MakeTestCertificate(const std::filesystem::path& dir);

}  // namespace quill::test
