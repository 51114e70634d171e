// FtpSession: the one connection to a site's server that the server page, the downloads and
// the publishing share for the run. Plain FTP, explicit FTPS (AUTH TLS, certificate checked)
// or SFTP (host key checked against a known_hosts file), all through one libcurl handle that
// keeps the control connection open between commands.
//
// Every control line sent and received goes to the transcript callback and, when a
// transcript file is set, is appended to it; a PASS line is always written "PASS (Hidden)".
// Errors carry the server's reply line ("550 No such directory.") when there is one, else
// libcurl's description.
//
// Not thread-safe: one thread at a time (the server page runs it on its worker thread).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/progress.h"
#include "base/status.h"
#include "server/remote_listing.h"

namespace quill::server {

namespace detail {
struct Request;
}

// How a site's server is reached (stored per site, see store::Site::ftpSecurity).
enum class Security { kPlain = 0, kFtps = 1, kSftp = 2 };

struct SessionOptions {
    std::string address;  // "host", "host:port", "[v6]:port"
    std::string user;
    std::string password;  // never logged
    Security security = Security::kPlain;
    int timeoutSeconds = 20;  // FtpTimeout: connect, each reply, and a stalled transfer
    // FTPS: the CA bundle to check the server certificate with (empty: the system bundle).
    std::filesystem::path caFile;
    // SFTP: the known_hosts file the server's key must be listed in.
    std::filesystem::path knownHosts;
    // SFTP: a private key to log in with instead of the password (its ".pub" beside it).
    std::filesystem::path sshKeyFile;
    std::filesystem::path transcriptFile;  // appended; empty: none
};

// A control line: `sent` true for a command, false for a reply.
using TranscriptSink = std::function<void(const std::string& line, bool sent)>;

enum class TransferType { kAscii, kBinary };

// What the last failed exchange with the server ran into, as libcurl's code and the server's
// reply say it (never read from a message's words). ftp_messages.h turns it into plain words.
enum class FailureKind {
    kNone,            // the last exchange did not fail in the transfer itself
    kReply,           // the server answered with an error reply (replyCode)
    kNameNotFound,    // the server's name could not be looked up
    kUnreachable,     // no connection could be made
    kSecurity,        // TLS or the SSH host key could not be trusted
    kTimeout,         // the server stopped answering
    kConnectionLost,  // the connection broke, or the server's answer made no sense
    kLocalFile,       // the local file could not be written
    kCancelled,
    kOther,
};
struct Failure {
    FailureKind kind = FailureKind::kNone;
    int replyCode = 0;   // the error reply's code (kReply; also set beside other kinds)
    std::string detail;  // the server's reply line, or libcurl's description
};

// Bounds on what a server can make a session hold or do: a listing that never ends, a PWD
// that never reaches "/".
inline constexpr size_t kMaxListingEntries = 100'000;
inline constexpr size_t kMaxListingBytes = 32u << 20;
inline constexpr int kMaxClimbLevels = 32;

class FtpSession {
public:
    explicit FtpSession(SessionOptions options);
    ~FtpSession();
    FtpSession(const FtpSession&) = delete;
    FtpSession& operator=(const FtpSession&) = delete;

    const SessionOptions& options() const { return m_options; }
    void SetTranscript(TranscriptSink sink) { m_transcript = std::move(sink); }

    // Connects and logs in, then climbs to the root with CDUP until PWD reports "/" or CDUP no
    // longer changes the directory, at most kMaxClimbLevels times; the directory reached is
    // the home directory. A climb that ends at the bound stays there and says so in
    // ClimbNote().
    Status Login();
    // Empty, or why the home directory is not the root ("… did not reach "/" after 32 …").
    const std::string& ClimbNote() const { return m_climbNote; }
    bool Connected() const { return m_connected; }
    // The PWD reply text read after the climb (empty before the first log-in).
    const std::string& HomeReply() const { return m_homeReply; }
    const std::string& HomeDirectory() const { return m_home; }

    // `path` is relative to the home directory ("" is the home directory itself, "a/b" below
    // it). Entries of the directory; a failure after some entries were read returns the status
    // and leaves what was read in `entries`. A listing longer than kMaxListingEntries entries
    // or kMaxListingBytes bytes is ended there: the entries up to the bound are kept and the
    // status (kUnsupported) says where it was cut.
    Status List(const std::string& path, std::vector<RemoteEntry>& entries);
    // The PWD reply of the last listed directory ("257 \"/logs\" is the current directory.").
    const std::string& CurrentReply() const { return m_currentReply; }
    // MKD `name` inside the directory `parent` (relative to home).
    Status MakeDirectory(const std::string& parent, const std::string& name);
    // RMD `name` inside the directory `parent` (relative to home).
    Status RemoveDirectory(const std::string& parent, const std::string& name);

    // RETR `dir`/`name` (dir relative to home) into `localPath`. ASCII turns the network's
    // CR LF into LF. The file is written under a short temporary name beside `localPath`
    // first and moved over it at the end, so a failed transfer leaves an older copy as it was
    // (and a name as long as the file system allows still downloads). Progress::SetCount reports
    // the bytes received; Cancelled() ends the transfer with kCancelled.
    Status Download(const std::string& dir, const std::string& name,
                    const std::filesystem::path& localPath, TransferType type, Progress& progress);
    // STOR of `localPath` as `dir`/`name`. ASCII sends LF as CR LF.
    Status Upload(const std::filesystem::path& localPath, const std::string& dir,
                  const std::string& name, TransferType type, Progress& progress);

    // The directory of `path` (relative to home) as the server names it: home + "/" + path.
    std::string AbsolutePath(const std::string& path) const;

    // Why the last exchange failed; kind kNone after one that did not fail in the transfer.
    const Failure& LastFailure() const { return m_lastFailure; }

    // Hands one control line to the transcript (used by the transfer callbacks).
    void EmitLine(const std::string& line, bool sent);

private:
    Status Perform(detail::Request& request, const std::string& remotePath);
    // PWD (SFTP: the directory the session is at); the reply line.
    Result<std::string> PwdReply(const std::vector<std::string>& before);
    std::string Url(const std::string& remotePath) const;

    SessionOptions m_options;
    TranscriptSink m_transcript;
    void* m_curl = nullptr;
    void* m_multi = nullptr;
    bool m_connected = false;
    std::string m_home;
    std::string m_homeReply;
    std::string m_climbNote;
    std::string m_currentReply;
    std::string m_urlAuthority;
    std::string m_publicKey;
    Failure m_lastFailure;
};

// The directory named by a PWD reply: the text after the code, outer quotes removed, up to
// the next double quote, trimmed ("257 \"/a b\" is current" -> "/a b").
std::string DirectoryFromPwdReply(const std::string& reply);

}  // namespace quill::server
