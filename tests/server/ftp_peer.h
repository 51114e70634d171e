// A real FTP server on loopback for the tests: pyftpdlib run by /usr/bin/python3 (the Debian
// interpreter that sees python3-pyftpdlib), serving a temporary folder. With `tls` it requires
// AUTH TLS with a certificate for 127.0.0.1 made by openssl for the test.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "support/peer_process.h"

namespace quill::test {

struct FtpPeerOptions {
    std::string user = "webmaster";
    std::string password = "s3cret";
    std::string home = "/";  // where a log-in starts, below the served folder's root
    bool tls = false;
};

class FtpPeer {
public:
    // Serves `root`; throws std::runtime_error when the server does not start.
    FtpPeer(const std::filesystem::path& root, FtpPeerOptions options = {});
    ~FtpPeer();
    int port() const { return m_process->port(); }
    std::string address() const { return m_process->address(); }
    const FtpPeerOptions& options() const { return m_options; }
    // The certificate the TLS server shows (a CA bundle for the client), when tls.
    const std::filesystem::path& certificate() const { return m_cert; }

private:
    FtpPeerOptions m_options;
    std::unique_ptr<PeerProcess> m_process;
    std::filesystem::path m_cert;
};

}  // namespace quill::test
