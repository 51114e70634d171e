/*
 * Starts the pyftpdlib script under /usr/bin/python3, serving `root` with the user, password and
 * home from the options. With `tls` it first makes a certificate and key in a sibling folder named
 * after `root` plus "-tls", passes both to the script and keeps the certificate path for
 * certificate(). The PeerProcess member owns the running server for the life of the FtpPeer.
 */
#include "server/ftp_peer.h"

#include <vector>

#include "support/test_paths.h"

namespace quill::test {

FtpPeer::FtpPeer(const std::filesystem::path& root, FtpPeerOptions options)
    : m_options(std::move(options)) {
    std::vector<std::string> args = {
        "/usr/bin/python3", (SourceDir() / "tests/server/ftp_server.py").string(),
        "--root",           root.string(),
        "--user",           m_options.user,
        "--password",       m_options.password,
        "--home",           m_options.home};
    if (m_options.tls) {
        TestCertificate c =
            MakeTestCertificate(root.parent_path() / (root.filename().string() + "-tls"));
        m_cert = c.cert;
        args.insert(args.end(), {"--cert", c.cert.string(), "--key", c.key.string()});
    }
    m_process = std::make_unique<PeerProcess>(args, "the pyftpdlib server, python3-pyftpdlib");
}

FtpPeer::~FtpPeer() = default;

}  // namespace quill::test
