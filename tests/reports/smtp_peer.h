// A real SMTP server on loopback for the tests: aiosmtpd run by /usr/bin/python3, writing
// every message it accepts into a capture folder. Optionally STARTTLS with a certificate made
// by openssl for the test, required AUTH, and addresses it refuses.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/peer_process.h"

namespace quill::test {

struct SmtpOptions {
    bool tls = false;
    std::string user = {}, password = {};  // AUTH required when set
    std::vector<std::string> refuse = {};
};

class SmtpPeer {
public:
    SmtpPeer(const std::filesystem::path& dir, SmtpOptions o = {});
    std::string address() const { return m_process->address(); }
    // The server's certificate (a CA bundle for the client), with tls.
    const std::filesystem::path& certificate() const { return m_cert; }
    int MessageCount() const;
    // MAIL FROM, then the envelope's recipients, of message n (from 1).
    std::vector<std::string> Envelope(int n) const;
    // The message data as received.
    std::string Raw(int n) const;
    // The facts tests/reports/mail_summary.py prints of message n.
    std::vector<std::string> Summary(int n) const;

private:
    std::filesystem::path m_capture;
    std::filesystem::path m_cert;
    std::unique_ptr<PeerProcess> m_process;
};

}  // namespace quill::test
