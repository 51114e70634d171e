/*
 * Runs FTP, FTPS and SFTP exchanges for one session through libcurl. Each operation fills a
 * Request with quote commands and a sink (a listing string or a FILE), then Perform resets the
 * session's single easy handle, points every callback at that Request and runs it on the session's
 * multi handle, which keeps the connection open between operations. The callbacks gather server
 * reply lines into the Request, pass each line to EmitLine for the transcript, and write the
 * listing or file. After a failure, Perform keeps the last error reply code and a detail in
 * m_lastFailure. Login sets m_home, which AbsolutePath joins later paths onto; until then the root
 * "/" is used.
 */
#include "server/ftp_session.h"

#include <curl/curl.h>

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

#include "base/host_port.h"
#include "base/strings.h"

namespace quill::server {

namespace fs = std::filesystem;

namespace {

// Makes curl_global_init run once per process, however many sessions are created.
std::once_flag g_curlInit;

bool IsSftp(const SessionOptions& o) {
    return o.security == Security::kSftp;
}

// A name or path that goes into a command line: CR, LF or NUL would end the command and
// start another one on the control connection.
Status CheckCommandText(const std::string& text) {
    // The explicit length of 3 puts the NUL into the set; a plain literal would end at the NUL and
    // never match it.
    if (text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        return Status::Invalid("a name with a line break cannot be sent to the server");
    return Status::Ok();
}

// Percent-encodes each byte other than letters, digits and / - _ . ~. Slashes are kept so the path
// keeps its levels: "a b.log" becomes "a%20b.log".
std::string EncodePath(const std::string& path) {
    std::string out;
    static const char* kHex = "0123456789ABCDEF";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High nibble, then low nibble: a space (0x20) becomes "%20".
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// SFTP quote commands take their arguments in double quotes with \" and \\ escaped.
std::string SftpQuoted(const std::string& path) {
    std::string out = "\"";
    for (char c : path) {
        // Escapes quotes and backslashes: a"b becomes "a\"b".
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// An empty name returns the directory itself. A slash is added only when missing: ("/", "x") gives
// "/x" and ("/logs", "x") gives "/logs/x".
std::string JoinPath(const std::string& dir, const std::string& name) {
    if (name.empty()) return dir;
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// A line counts as an error reply when it starts with 4 or 5 followed by two digits, such as "550
// No such file". "226 ..." does not count, and neither do SFTP lines without a code.
bool IsErrorReply(const std::string& line) {
    return line.size() >= 3 && (line[0] == '4' || line[0] == '5') && std::isdigit(line[1]) &&
           std::isdigit(line[2]);
}

// An error reply of the server says more than libcurl's code, except where the code is about
// the connection itself (its security, its loss, a time-out) or the local file.
FailureKind FailureKindOf(CURLcode rc, FailureKind fromReply, bool writeFailed) {
    // Worked case: CURLE_RECV_ERROR with a "421" reply seen stays kReply, which gives the server's
    // own words; without such a reply it becomes kConnectionLost.
    switch (rc) {
        case CURLE_ABORTED_BY_CALLBACK:
            return FailureKind::kCancelled;
        case CURLE_COULDNT_RESOLVE_HOST:
            return FailureKind::kNameNotFound;
        case CURLE_COULDNT_CONNECT:
            return FailureKind::kUnreachable;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_USE_SSL_FAILED:
        case CURLE_SSL_CACERT_BADFILE:
            return FailureKind::kSecurity;
        case CURLE_SSH:
            // For SFTP, a reply line that looks like an error wins; otherwise the SSH layer's
            // failure is counted as security.
            return fromReply == FailureKind::kReply ? fromReply : FailureKind::kSecurity;
        case CURLE_OPERATION_TIMEDOUT:
            return FailureKind::kTimeout;
        case CURLE_WRITE_ERROR:
            // writeFailed is set only when fwrite fails. Otherwise the write error came from
            // WriteCallback ending a listing that was too long, and the reply kind stands.
            return writeFailed ? FailureKind::kLocalFile : fromReply;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_GOT_NOTHING:
            return fromReply == FailureKind::kReply ? fromReply : FailureKind::kConnectionLost;
        default:
            // fromReply is either kReply or kOther at this point.
            return fromReply;
    }
}

}  // namespace

// Worked case: for `257 "/home/site" is current`, the digits and the blank are skipped, the
// opening quote is dropped and the text is cut at the next quote, giving "/home/site". A reply
// without quotes keeps the rest of its line, trimmed.
std::string DirectoryFromPwdReply(const std::string& reply) {
    std::string text = reply;
    // The code and the blank after it.
    size_t i = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i < text.size() && (text[i] == ' ' || text[i] == '-')) ++i;
    text = text.substr(i);
    if (!text.empty() && text.front() == '"') text.erase(0, 1);
    size_t quote = text.find('"');
    if (quote != std::string::npos) text.resize(quote);
    return Trim(text);
}

namespace detail {

// What one libcurl request sends and collects.
struct Request {
    // Commands sent before the transfer; postQuote holds those sent after it.
    std::vector<std::string> quote;
    std::vector<std::string> postQuote;
    // True means only the commands run: no file is fetched or listed.
    bool noBody = true;
    bool upload = false;
    bool ascii = false;
    // When set, WriteCallback collects a listing here instead of writing to `file`.
    std::string* body = nullptr;  // a listing
    bool bodyCut = false;         // the listing reached kMaxListingEntries or kMaxListingBytes
    // Counts complete lines only, for the kMaxListingEntries bound.
    size_t bodyLines = 0;
    std::FILE* file = nullptr;  // a download or an upload
    // Also the total given to Progress::SetCount, so it is 0 for downloads.
    int64_t uploadSize = 0;
    bool pendingCr = false;  // ASCII download: a CR ended the last chunk
    bool writeFailed = false;
    Progress* progress = nullptr;
    // Received lines in arrival order; Perform and PwdReply scan them from the end.
    std::vector<std::string> replies;
    // Set by KeyCallback; it replaces the reply line as the failure detail.
    std::string hostKeyProblem;
    FtpSession* session = nullptr;
    // Chooses which callback records replies: HeaderCallback for SFTP, DebugCallback for FTP.
    bool sftp = false;
};

}  // namespace detail

namespace {

using detail::Request;

// With CURLOPT_VERBOSE set, FTP control traffic arrives here as header data in and out. The data
// is split into lines and CR is stripped. Received lines become replies, and every line, sent or
// received, goes to EmitLine.
int DebugCallback(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto* r = static_cast<Request*>(user);
    if (type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT) return 0;
    if (r->sftp) return 0;  // SFTP has no control lines; HeaderCallback reports its replies
    std::string text(data, size);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) {
            bool sent = type == CURLINFO_HEADER_OUT;
            if (!sent) r->replies.push_back(line);
            r->session->EmitLine(line, sent);
        }
        // A chunk without a final newline is taken whole as its last line.
        start = end + 1;
    }
    return 0;
}

// Only SFTP lines are recorded here; FTP replies are taken from DebugCallback, so recording them
// here too would list them twice. The full size is always returned, since any other value would
// abort the transfer.
size_t HeaderCallback(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<Request*>(user);
    if (r->sftp) {
        std::string line(data, size * count);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (!line.empty()) {
            r->replies.push_back(line);
            r->session->EmitLine(line, false);
        }
    }
    return size * count;
}

// Returning less than n makes libcurl stop with CURLE_WRITE_ERROR. This path ends an oversized
// listing and also reports a failed local write.
size_t WriteCallback(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<Request*>(user);
    const size_t n = size * count;
    if (r->body) {
        // Up to the bounds, ending at a whole line; then the transfer is ended.
        std::string_view chunk(data, n);
        for (size_t at = 0; at < chunk.size();) {
            size_t end = chunk.find('\n', at);
            const size_t next = end == std::string_view::npos ? chunk.size() : end + 1;
            // The listing is cut when the next piece would pass kMaxListingBytes, or when a
            // complete line would go beyond kMaxListingEntries lines. A trailing piece with no
            // newline counts only against the byte bound.
            if (r->body->size() + (next - at) > kMaxListingBytes ||
                (end != std::string_view::npos && r->bodyLines == kMaxListingEntries)) {
                r->bodyCut = true;
                return 0;
            }
            r->body->append(chunk.substr(at, next - at));
            if (end != std::string_view::npos) ++r->bodyLines;
            at = next;
        }
        return n;
    }
    // A Request with neither sink refuses data and ends the transfer.
    if (!r->file) return 0;
    if (!r->ascii) {
        if (std::fwrite(data, 1, n, r->file) != n) r->writeFailed = true;
        return r->writeFailed ? 0 : n;
    }
    // CR LF -> LF; a CR at the end of a chunk waits for the next one.
    std::string out;
    // One extra byte leaves room for a CR held over from the last chunk.
    out.reserve(n + 1);
    for (size_t i = 0; i < n; ++i) {
        char c = data[i];
        // A CR held from the last chunk is dropped before LF and restored before anything else.
        // Worked case: "a\r" then "\nb" writes "a" then "\nb", while "a\r" then "x" writes "a"
        // then "\rx". "\r\r\n" becomes "\r\n".
        if (r->pendingCr) {
            r->pendingCr = false;
            if (c != '\n') out += '\r';
        }
        if (c == '\r') {
            r->pendingCr = true;
            continue;
        }
        out += c;
    }
    if (std::fwrite(out.data(), 1, out.size(), r->file) != out.size()) {
        r->writeFailed = true;
        return 0;
    }
    return n;
}

// fread returns 0 at end of file, which libcurl takes as the end of the upload.
size_t ReadCallback(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<Request*>(user);
    return std::fread(data, 1, size * count, r->file);
}

// Counts are reported only for file transfers. Listings still check Cancelled. Returning 1 makes
// libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK, which Perform turns into
// Status::Cancelled.
int ProgressCallback(void* user, curl_off_t, curl_off_t dlNow, curl_off_t, curl_off_t ulNow) {
    auto* r = static_cast<Request*>(user);
    if (!r->progress) return 0;
    if (r->file) r->progress->SetCount(r->upload ? ulNow : dlNow, r->uploadSize);
    return r->progress->Cancelled() ? 1 : 0;
}

int KeyCallback(CURL*, const curl_khkey*, const curl_khkey*, curl_khmatch match, void* user) {
    auto* r = static_cast<Request*>(user);
    // Only an exact match with known_hosts is accepted. A mismatch or a missing key is rejected,
    // and the reason is kept for the failure detail.
    if (match == CURLKHMATCH_OK) return CURLKHSTAT_FINE;
    r->hostKeyProblem = match == CURLKHMATCH_MISMATCH
                            ? "the server's host key does not match the one in known_hosts"
                            : "the server's host key is not in known_hosts";
    return CURLKHSTAT_REJECT;
}

// Runs one transfer on the session's multi handle, which keeps the connection between
// transfers. curl_easy_perform's own loop sleeps up to a second whenever libcurl watches no
// socket, as it does while it opens the data connection of a transfer on a reused FTP
// connection; polling in short steps keeps that gap small.
CURLcode RunTransfer(CURLM* multi, CURL* easy) {
    // curl_multi_perform drives the transfer and curl_multi_poll waits at most 10 ms between
    // steps. Failures of the multi interface itself are reported as CURLE_OUT_OF_MEMORY.
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) return CURLE_FAILED_INIT;
    CURLcode result = CURLE_OK;
    int running = 1;
    while (running) {
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_OUT_OF_MEMORY;
            break;
        }
        if (running && curl_multi_poll(multi, nullptr, 0, 10, nullptr) != CURLM_OK) {
            result = CURLE_OUT_OF_MEMORY;
            break;
        }
    }
    int left = 0;
    // The easy handle's own result comes from its DONE message. Every queued message is read so
    // none is left for the next transfer.
    while (CURLMsg* msg = curl_multi_info_read(multi, &left))
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) result = msg->data.result;
    curl_multi_remove_handle(multi, easy);
    return result;
}

// An empty vector gives nullptr, and Perform then leaves the option unset. The caller frees the
// list with curl_slist_free_all.
curl_slist* MakeList(const std::vector<std::string>& lines) {
    curl_slist* list = nullptr;
    for (const std::string& l : lines) list = curl_slist_append(list, l.c_str());
    return list;
}

}  // namespace

// If either init fails, its handle stays null; Perform and Login check for this before any use.
FtpSession::FtpSession(SessionOptions options) : m_options(std::move(options)) {
    std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_curl = curl_easy_init();
    m_multi = curl_multi_init();
}

FtpSession::~FtpSession() {
    // The multi handle holds the connection: it goes first.
    if (m_multi) curl_multi_cleanup(static_cast<CURLM*>(m_multi));
    if (m_curl) curl_easy_cleanup(static_cast<CURL*>(m_curl));
}

// Strips line ends. A sent command starting with "PASS", in any letter case, is replaced, so the
// password reaches neither the callback nor the file. The file is opened in append mode for each
// line.
void FtpSession::EmitLine(const std::string& raw, bool sent) {
    std::string line = raw;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (sent && line.size() >= 4 && IEquals(line.substr(0, 4), "PASS")) line = "PASS (Hidden)";
    if (m_transcript) m_transcript(line, sent);
    if (!m_options.transcriptFile.empty()) {
        std::ofstream out(m_options.transcriptFile, std::ios::app | std::ios::binary);
        out << line << "\n";
    }
}

std::string FtpSession::AbsolutePath(const std::string& path) const {
    // With m_home "/home/site", "logs" becomes "/home/site/logs".
    return JoinPath(m_home.empty() ? "/" : m_home, path);
}

std::string FtpSession::Url(const std::string& remotePath) const {
    std::string path = remotePath;
    if (!path.empty() && path.front() == '/') path.erase(0, 1);
    if (IsSftp(m_options)) return "sftp://" + m_urlAuthority + "/" + EncodePath(path);
    // FTP URL paths are relative to the log-in directory; %2F makes them absolute.
    return "ftp://" + m_urlAuthority + "/%2F" + EncodePath(path);
}

Status FtpSession::Perform(Request& r, const std::string& remotePath) {
    // Cleared first, so a status returned before the exchange (a bad address or a line break)
    // leaves kind kNone, which ExplainFailure treats as having no server failure.
    m_lastFailure = {};
    if (!m_curl || !m_multi) return Status::Internal("libcurl could not be initialised");
    // The authority is parsed once per log-in; Login clears it so a changed address takes effect.
    if (m_urlAuthority.empty()) {
        Result<HostPort> hp = ParseHostPort(m_options.address);
        if (!hp) return hp.status();
        m_urlAuthority = hp->UrlAuthority();
    }
    for (const auto* list : {&r.quote, &r.postQuote})
        for (const std::string& line : *list) QUILL_RETURN_IF_ERROR(CheckCommandText(line));
    QUILL_RETURN_IF_ERROR(CheckCommandText(remotePath));
    // Lets the callbacks reach EmitLine through the Request.
    r.session = this;
    r.sftp = IsSftp(m_options);

    CURL* c = static_cast<CURL*>(m_curl);
    // A reset keeps the open connection; only the options go.
    curl_easy_reset(c);
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const std::string url = Url(remotePath);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_USERNAME, m_options.user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, m_options.password.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, r.sftp ? "sftp" : "ftp");
    // When the configured time-out is 0 or negative, 20 seconds is used. The same value bounds the
    // connect, each server reply and a stalled transfer.
    const long timeout = m_options.timeoutSeconds > 0 ? m_options.timeoutSeconds : 20;
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout);
    // A transfer that moves nothing for the time-out is ended; a slow one is not.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, timeout);
    // Keeps libcurl from using signals for its time-outs.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Large reads for large logs (the curl program reads 100 KB at a time).
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 256L * 1024);
    // Needed so that DebugCallback receives FTP control lines; the verbose text goes to that
    // callback.
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, DebugCallback);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &r);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, HeaderCallback);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &r);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, WriteCallback);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &r);
    // Turns on ProgressCallback, which is also the only place where a cancel is noticed.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, ProgressCallback);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &r);
    if (r.sftp) {
        // With a key file, only public-key authentication is offered; otherwise password and
        // keyboard-interactive.
        long auth = CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD;
        if (!m_options.sshKeyFile.empty()) {
            auth = CURLSSH_AUTH_PUBLICKEY;
            curl_easy_setopt(c, CURLOPT_SSH_PRIVATE_KEYFILE, m_options.sshKeyFile.c_str());
            // The public key is looked for beside the private one as "<key>.pub" and is passed
            // only if that file exists.
            m_publicKey = m_options.sshKeyFile.string() + ".pub";
            if (fs::exists(m_publicKey))
                curl_easy_setopt(c, CURLOPT_SSH_PUBLIC_KEYFILE, m_publicKey.c_str());
        }
        curl_easy_setopt(c, CURLOPT_SSH_AUTH_TYPES, auth);
        curl_easy_setopt(c, CURLOPT_SSH_KNOWNHOSTS, m_options.knownHosts.c_str());
        curl_easy_setopt(c, CURLOPT_SSH_KEYFUNCTION, KeyCallback);
        curl_easy_setopt(c, CURLOPT_SSH_KEYDATA, &r);
    } else {
        // Every path is sent whole; the server's current directory is left to the commands.
        curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
        if (m_options.security == Security::kFtps) {
            // TLS is required on both control and data connections; a server without it fails with
            // CURLE_USE_SSL_FAILED.
            curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
            curl_easy_setopt(c, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
            if (!m_options.caFile.empty())
                curl_easy_setopt(c, CURLOPT_CAINFO, m_options.caFile.c_str());
        }
    }
    curl_slist* quote = MakeList(r.quote);
    curl_slist* postQuote = MakeList(r.postQuote);
    if (quote) curl_easy_setopt(c, CURLOPT_QUOTE, quote);
    if (postQuote) curl_easy_setopt(c, CURLOPT_POSTQUOTE, postQuote);
    curl_easy_setopt(c, CURLOPT_NOBODY, r.noBody ? 1L : 0L);
    // Sends TYPE A for FTP. SFTP has no text mode, but WriteCallback still converts CR LF for it
    // because r.ascii is set.
    if (r.ascii && !r.sftp) curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 1L);
    if (r.upload) {
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(c, CURLOPT_READFUNCTION, ReadCallback);
        curl_easy_setopt(c, CURLOPT_READDATA, &r);
        // In an ASCII FTP upload, LF becomes CR LF, so the sent size differs from the file size
        // and is not declared.
        if (r.ascii && !r.sftp)
            curl_easy_setopt(c, CURLOPT_CRLF, 1L);
        else
            curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(r.uploadSize));
    }
    // DebugCallback skips SFTP, so quote commands are echoed to the transcript here: quote
    // commands before the transfer, postQuote commands after it.
    if (r.sftp)
        for (const std::string& q : r.quote) EmitLine(q, true);
    CURLcode rc = RunTransfer(static_cast<CURLM*>(m_multi), c);
    curl_slist_free_all(quote);
    curl_slist_free_all(postQuote);
    if (r.sftp)
        for (const std::string& q : r.postQuote) EmitLine(q, true);

    if (rc == CURLE_OK) {
        m_connected = true;
        return Status::Ok();
    }
    std::string message;
    // The last reply that looks like an error is taken, searching from the newest line.
    for (auto it = r.replies.rbegin(); it != r.replies.rend() && message.empty(); ++it)
        if (IsErrorReply(*it)) message = *it;
    m_lastFailure.kind = FailureKind::kOther;
    if (!message.empty()) {
        m_lastFailure.kind = FailureKind::kReply;
        // Safe to parse, since IsErrorReply checked that the first three characters are digits.
        m_lastFailure.replyCode = std::stoi(message.substr(0, 3));
    }
    if (!r.hostKeyProblem.empty()) message = r.hostKeyProblem;
    // The detail falls back from the reply line to the host key reason, then libcurl's error
    // buffer, then libcurl's generic text for the code.
    if (message.empty()) message = errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc);
    m_lastFailure.detail = message;
    m_lastFailure.kind = FailureKindOf(rc, m_lastFailure.kind, r.writeFailed);
    // Failures of the connection itself clear m_connected, so the next call knows to log in again.
    // A refused command (default branch) leaves the flag as it was.
    switch (rc) {
        case CURLE_ABORTED_BY_CALLBACK:
            return Status::Cancelled();
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_LOGIN_DENIED:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_USE_SSL_FAILED:
        case CURLE_SSH:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_WEIRD_SERVER_REPLY:
            m_connected = false;
            return Status::Network(message);
        case CURLE_OPERATION_TIMEDOUT:
            m_connected = false;
            return Status::Timeout(message);
        case CURLE_WRITE_ERROR:
            if (r.writeFailed) return Status::Io("cannot write the local file");
            return Status::Io(message);
        default:
            return Status::Network(message);
    }
}

// Runs `before`, then PWD, as quote commands with no data transfer. Returns the newest reply
// starting with "257", or a Network status if there is none.
Result<std::string> FtpSession::PwdReply(const std::vector<std::string>& before) {
    Request r;
    r.quote = before;
    r.quote.push_back(IsSftp(m_options) ? "pwd" : "PWD");
    Status s = Perform(r, "/");
    if (!s.ok()) return s;
    for (auto it = r.replies.rbegin(); it != r.replies.rend(); ++it)
        if (it->rfind("257", 0) == 0) return *it;
    return Status::Network("the server gave no current directory");
}

Status FtpSession::Login() {
    // The old handles are dropped so the previous connection closes; m_connected stays false until
    // Perform succeeds.
    m_connected = false;
    m_urlAuthority.clear();
    if (!m_curl || !m_multi) return Status::Internal("libcurl could not be initialised");
    // A new log-in: the old connection goes, so a changed address or user takes effect.
    curl_multi_cleanup(static_cast<CURLM*>(m_multi));
    curl_easy_cleanup(static_cast<CURL*>(m_curl));
    m_curl = curl_easy_init();
    m_multi = curl_multi_init();
    Result<std::string> reply = PwdReply({});
    if (!reply) return reply.status();
    if (IsSftp(m_options)) {
        // SFTP paths are absolute; the session starts at the root like an FTP one.
        m_home = "/";
        m_homeReply = "257 \"/\" is the current directory";
        return Status::Ok();
    }
    std::string dir = DirectoryFromPwdReply(*reply);
    // Climb to the root; a server whose directories never read "/" stops where CDUP no
    // longer changes the directory, and one that always answers another directory stops
    // after kMaxClimbLevels.
    m_climbNote.clear();
    // Worked case: "/home/site" gives "/home" after one CDUP, then "/". The leading '*' makes
    // libcurl ignore a failed CDUP, so a refusal shows up as an unchanged directory and ends the
    // loop.
    for (int level = 0; dir != "/"; ++level) {
        if (level == kMaxClimbLevels) {
            m_climbNote = "The server's directory did not reach \"/\" after " +
                          std::to_string(kMaxClimbLevels) + " levels; the session stays at " + dir;
            break;
        }
        Result<std::string> up = PwdReply({"*CDUP"});
        if (!up) return up.status();
        std::string next = DirectoryFromPwdReply(*up);
        // The reply of the directory reached becomes m_homeReply.
        reply = up;
        if (next == dir) break;
        dir = next;
    }
    m_home = dir;
    m_homeReply = *reply;
    return Status::Ok();
}

Status FtpSession::List(const std::string& path, std::vector<RemoteEntry>& entries) {
    entries.clear();
    const std::string dir = AbsolutePath(path);
    Request r;
    std::string body;
    r.body = &body;
    r.noBody = false;
    if (IsSftp(m_options)) {
        m_currentReply = "257 \"" + dir + "\" is the current directory";
    } else {
        r.quote = {"CWD " + dir};
        r.postQuote = {"PWD"};
    }
    // The trailing slash makes libcurl list the directory rather than fetch a file of that name.
    Status s = Perform(r, dir.back() == '/' ? dir : dir + "/");
    // Parsed even on failure, so a cut listing still yields the entries that arrived.
    entries = ParseListing(body, Date::Today());
    if (r.bodyCut) {
        // Caps the entries at the bound named in the message.
        if (entries.size() > kMaxListingEntries) entries.resize(kMaxListingEntries);
        const std::string bound = r.bodyLines == kMaxListingEntries
                                      ? std::to_string(kMaxListingEntries) + " lines"
                                      : std::to_string(kMaxListingBytes >> 20) + " MB";
        // The write error that cut the listing is replaced by a message naming the bound that was
        // reached.
        s = Status(StatusCode::kUnsupported, "The listing of " + dir + " was cut after " +
                                                 std::to_string(entries.size()) +
                                                 " entries: the server sent more than " + bound);
    }
    // For FTP, the PWD sent after the listing records the directory as the server spells it; with
    // no 257 reply, the last value is kept.
    if (!IsSftp(m_options))
        for (auto it = r.replies.rbegin(); it != r.replies.rend(); ++it)
            if (it->rfind("257", 0) == 0) {
                m_currentReply = *it;
                break;
            }
    return s;
}

Status FtpSession::MakeDirectory(const std::string& parent, const std::string& name) {
    Request r;
    if (IsSftp(m_options))
        r.quote = {"mkdir " + SftpQuoted(JoinPath(AbsolutePath(parent), name))};
    else
        r.quote = {"CWD " + AbsolutePath(parent), "MKD " + name};
    return Perform(r, "/");
}

Status FtpSession::RemoveDirectory(const std::string& parent, const std::string& name) {
    Request r;
    if (IsSftp(m_options))
        r.quote = {"rmdir " + SftpQuoted(JoinPath(AbsolutePath(parent), name))};
    else
        r.quote = {"CWD " + AbsolutePath(parent), "RMD " + name};
    return Perform(r, "/");
}

Status FtpSession::Download(const std::string& dir, const std::string& name,
                            const fs::path& localPath, TransferType type, Progress& progress) {
    // A short name of its own beside the target, made exclusively: a suffix on the remote
    // name would push a name of 251-255 bytes past the file system's limit.
    fs::path partial = localPath.parent_path() / ".download-XXXXXX";
    std::string pattern = partial.string();
    // mkostemp fills in the XXXXXX and creates the file exclusively, so an existing file is never
    // overwritten. O_CLOEXEC keeps the descriptor out of child processes.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return Status::Io("cannot create a file in " + localPath.parent_path().string() + ": " +
                          std::strerror(errno));
    partial = pattern;
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
        std::error_code ec;
        fs::remove(partial, ec);
        return Status::Io("cannot create " + partial.string());
    }
    Request r;
    r.noBody = false;
    r.file = f;
    r.ascii = type == TransferType::kAscii;
    r.progress = &progress;
    Status s = Perform(r, JoinPath(AbsolutePath(dir), name));
    // A CR still held at the very end of the data was never followed by LF, so it is written as it
    // came.
    if (s.ok() && r.pendingCr && std::fputc('\r', f) == EOF) s = Status::Io("cannot write");
    // fclose flushes buffered data, so its failure counts as a write failure.
    if (std::fclose(f) != 0 && s.ok()) s = Status::Io("cannot write " + partial.string());
    std::error_code ec;
    if (!s.ok()) {
        // On any failure the partial file is removed, and a file already at localPath is left
        // untouched.
        fs::remove(partial, ec);
        return s;
    }
    // The temporary file sits in the same directory as the target, and rename replaces any file
    // already at localPath with the finished download.
    fs::rename(partial, localPath, ec);
    if (ec) {
        fs::remove(partial, ec);
        return Status::Io("cannot replace " + localPath.string());
    }
    return Status::Ok();
}

Status FtpSession::Upload(const fs::path& localPath, const std::string& dir,
                          const std::string& name, TransferType type, Progress& progress) {
    std::FILE* f = std::fopen(localPath.c_str(), "rb");
    if (!f) return Status::Io("cannot open " + localPath.string());
    std::error_code ec;
    Request r;
    r.noBody = false;
    r.upload = true;
    r.file = f;
    // The file size is the total shown by progress and, for binary uploads, the declared size.
    r.uploadSize = static_cast<int64_t>(fs::file_size(localPath, ec));
    r.ascii = type == TransferType::kAscii;
    r.progress = &progress;
    Status s = Perform(r, JoinPath(AbsolutePath(dir), name));
    // The file is closed whatever the transfer's outcome.
    std::fclose(f);
    return s;
}

}  // namespace quill::server
