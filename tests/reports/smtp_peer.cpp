/*
 * Starts a Python SMTP server script as a child peer process and reads back what it captured. The
 * constructor builds the server's command line from the options and adds certificate, login and
 * refused-address flags only when they are set. The readers expect message n (from 1) in the
 * capture folder as n.eml, with its envelope as n.env.
 */
#include "reports/smtp_peer.h"

#include <cstdlib>
#include <sstream>

#include "support/test_files.h"
#include "support/test_paths.h"

namespace quill::test {

namespace fs = std::filesystem;

namespace {

// Splits on newlines with getline, so a trailing newline adds no empty last element, while any
// carriage return stays at the end of its line.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

}  // namespace

SmtpPeer::SmtpPeer(const fs::path& dir, SmtpOptions o) : m_capture(dir / "capture") {
    fs::create_directories(m_capture);
    std::vector<std::string> args = {"/usr/bin/python3",
                                     (SourceDir() / "tests/reports/smtp_server.py").string(),
                                     "--capture", m_capture.string()};
    if (o.tls) {
        TestCertificate c = MakeTestCertificate(dir / "tls");
        m_cert = c.cert;
        // The server gets both the certificate and key paths, but only the certificate is kept for
        // the client to use as its CA bundle.
        args.insert(args.end(), {"--cert", c.cert.string(), "--key", c.key.string()});
    }
    if (!o.user.empty()) args.insert(args.end(), {"--user", o.user, "--password", o.password});
    for (const auto& r : o.refuse) args.insert(args.end(), {"--refuse", r});
    m_process = std::make_unique<PeerProcess>(args, "aiosmtpd, python3-aiosmtpd");
}

// Probes 1.eml, 2.eml and so on, and stops at the first number with no file, so a gap hides every
// later message; with nothing captured it returns 0.
int SmtpPeer::MessageCount() const {
    int n = 0;
    while (fs::exists(m_capture / (std::to_string(n + 1) + ".eml"))) ++n;
    return n;
}

std::vector<std::string> SmtpPeer::Envelope(int n) const {
    return LinesOf(ReadTestFile(m_capture / (std::to_string(n) + ".env")));
}

std::string SmtpPeer::Raw(int n) const {
    return ReadTestFile(m_capture / (std::to_string(n) + ".eml"));
}

std::vector<std::string> SmtpPeer::Summary(int n) const {
    const fs::path out = m_capture / "summary.txt";
    const std::string cmd =
        "/usr/bin/python3 '" + (SourceDir() / "tests/reports/mail_summary.py").string() + "' '" +
        (m_capture / (std::to_string(n) + ".eml")).string() + "' > '" + out.string() + "'";
    // A non-zero exit gives a one-element vector naming the failure instead of an error, so the
    // test's comparison of lines fails visibly.
    if (std::system(cmd.c_str()) != 0) return {"mail_summary.py failed"};
    return LinesOf(ReadTestFile(out));
}

}  // namespace quill::test
