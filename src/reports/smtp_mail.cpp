/*
 * Sends one mail message through libcurl's SMTP support. SendMail first runs CheckMailMessage,
 * filters recipients with UsableRecipients, and checks the server text and the attachments before
 * any network work. It then builds the envelope recipient list, the Date/From/To/Subject headers
 * and a MIME body with one part per file, and runs one blocking transfer. Two libcurl callbacks
 * share a SendState with SendMail: the debug callback reads the SMTP dialogue to log progress,
 * note refused recipients and keep the last error reply, and the transfer callback reports the
 * upload percentage and polls for cancellation. Afterwards the libcurl result and that state are
 * mapped to a Status.
 */
#include "reports/smtp_mail.h"

#include <curl/curl.h>

#include <cctype>
#include <ctime>
#include <memory>
#include <mutex>

#include "base/host_port.h"
#include "base/strings.h"

namespace quill::reports {

namespace fs = std::filesystem;

namespace {

// Guards curl_global_init so that it runs once per process, even when several threads send mail.
std::once_flag g_curlInit;

bool HasLineBreak(const std::string& text) {
    // The three-character constructor keeps the NUL; a plain literal would end at it, and only CR
    // and LF would be searched for.
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

bool IsAscii(const std::string& text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

// Standard Base64 with '=' padding, three input bytes to four characters. Full groups go through
// the loop; one or two trailing bytes are zero-filled into v and the missing characters become
// '='. Example: "Ma" is 0x4D 0x61, v = 0x4D6100, indices 19, 22 and 4, giving "TWE=".
std::string Base64(const std::string& in) {
    static const char* kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        unsigned v = (static_cast<unsigned char>(in[i]) << 16) |
                     (static_cast<unsigned char>(in[i + 1]) << 8) |
                     static_cast<unsigned char>(in[i + 2]);
        for (int s : {18, 12, 6, 0}) out += kAlphabet[(v >> s) & 63];
    }
    if (i < in.size()) {
        unsigned v = static_cast<unsigned char>(in[i]) << 16;
        if (i + 1 < in.size()) v |= static_cast<unsigned char>(in[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < in.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Header text: ASCII as it is, anything else as an RFC 2047 encoded word.
std::string HeaderText(const std::string& text) {
    if (IsAscii(text)) return text;
    return "=?UTF-8?B?" + Base64(text) + "?=";
}

// A non-ASCII name becomes an encoded word, which may not stand inside quotes. An ASCII name
// becomes a quoted string with '"' and '\' escaped by a backslash, so a comma or other special
// character in the name cannot split the From header.
std::string DisplayName(const std::string& name) {
    if (!IsAscii(name)) return HeaderText(name);
    std::string out = "\"";
    for (char c : name) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Builds the RFC 5322 Date header in UTC from fixed English day and month names, so the text does
// not depend on the process locale as strftime's %a and %b would.
std::string DateHeader() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[64];
    std::snprintf(buf, sizeof buf, "Date: %s, %02d %s %04d %02d:%02d:%02d +0000",
                  kDays[utc.tm_wday], utc.tm_mday, kMonths[utc.tm_mon], utc.tm_year + 1900,
                  utc.tm_hour, utc.tm_min, utc.tm_sec);
    return buf;
}

const char* ContentType(const fs::path& file) {
    const std::string ext = ToLower(file.extension().string());
    if (ext == ".htm" || ext == ".html") return "text/html";
    if (ext == ".txt") return "text/plain";
    if (ext == ".gif") return "image/gif";
    if (ext == ".png") return "image/png";
    if (ext == ".zip") return "application/zip";
    return "application/octet-stream";
}

// Reaches both callbacks through libcurl's user pointers; it lives on SendMail's stack, and
// curl_easy_perform returns only after the last callback.
struct SendState {
    Progress* progress = nullptr;
    bool greeted = false;
    std::string pendingRecipient;  // RCPT TO sent, reply not yet read
    std::vector<std::string> refused;
    std::string lastError;  // the last 4xx/5xx reply
};

// Libcurl calls this for every piece of verbose output. Only protocol lines (commands sent,
// replies received) are looked at, and it always returns 0, as libcurl requires. The first 220
// reply marks the connection and MAIL FROM marks the start of sending. Each RCPT TO stores its
// address, so that the final line of its reply can decide whether it was refused.
int DebugCallback(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto* st = static_cast<SendState*>(user);
    if (type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT) return 0;
    std::string line(data, size);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (type == CURLINFO_HEADER_OUT) {
        if (IStartsWith(line, "MAIL FROM:")) st->progress->Log("Sending...");
        if (IStartsWith(line, "RCPT TO:<")) {
            st->pendingRecipient = line.substr(9);
            if (!st->pendingRecipient.empty() && st->pendingRecipient.back() == '>')
                st->pendingRecipient.pop_back();
        }
        return 0;
    }
    if (line.size() < 3) return 0;
    if (!st->greeted && line.rfind("220", 0) == 0) {
        st->greeted = true;
        st->progress->Log("Connected to mail server");
    }
    // Every 4xx or 5xx line overwrites the last one, so the final one seen is the text SendMail
    // reports when the transfer fails.
    if (line[0] == '4' || line[0] == '5') st->lastError = line;
    // The last line of a reply has a blank after its code.
    if (!st->pendingRecipient.empty() && (line.size() == 3 || line[3] == ' ')) {
        // Any reply to the pending RCPT other than 250 or 251 counts as a refusal; with
        // CURLOPT_MAIL_RCPT_ALLLOWFAILS the transfer still goes on for the other recipients.
        if (line.rfind("250", 0) != 0 && line.rfind("251", 0) != 0)
            st->refused.push_back(st->pendingRecipient + " (" + line + ")");
        st->pendingRecipient.clear();
    }
    return 0;
}

// ulTotal is 0 until the upload size is known, and then no percentage is set. Example: 30,000 of
// 120,000 bytes sent sets 25 percent. A nonzero return aborts the transfer, which
// curl_easy_perform reports as CURLE_ABORTED_BY_CALLBACK.
int XferCallback(void* user, curl_off_t, curl_off_t, curl_off_t ulTotal, curl_off_t ulNow) {
    auto* st = static_cast<SendState*>(user);
    if (ulTotal > 0) st->progress->SetPercent(static_cast<int>(ulNow * 100 / ulTotal));
    return st->progress->Cancelled() ? 1 : 0;
}

// These deleters let unique_ptr free libcurl's handle, MIME tree and string lists on every return
// path, including SendMail's early error returns.
struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct MimeDeleter {
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

std::vector<std::string> UsableRecipients(const MailMessage& message) {
    std::vector<std::string> out;
    for (const std::string& r : message.recipients)
        if (CheckMailAddress(r).ok()) out.push_back(r);
    return out;
}

// The checks run in this order and the first failure is returned. With a single recipient that is
// not an address, the message names it, for example "\"bob\" is not a mail address"; with several
// recipients of which none is usable, a general message is given. A list that holds at least one
// usable address passes.
Status CheckMailMessage(const MailAccount& account, const MailMessage& message) {
    if (Trim(account.server).empty()) return Status::Invalid("No outgoing mail server is set");
    if (!CheckMailAddress(account.senderAddress).ok())
        return Status::Invalid("The reply-to address \"" + account.senderAddress +
                               "\" is not a mail address");
    if (message.recipients.empty()) return Status::Invalid("No recipient is checked");
    if (UsableRecipients(message).empty()) {
        const std::string& first = message.recipients.front();
        return Status::Invalid(message.recipients.size() == 1
                                   ? "\"" + first + "\" is not a mail address"
                                   : "None of the recipients has a mail address");
    }
    if (HasLineBreak(account.senderName) || HasLineBreak(message.subject) ||
        HasLineBreak(account.userName))
        return Status::Invalid("A sender name or subject cannot hold a line break");
    return Status::Ok();
}

Status SendMail(const MailAccount& account, const MailMessage& message, Progress& progress) {
    // Validation comes first, so recipients.front() in the To header below is never reached with
    // an empty usable list.
    QUILL_RETURN_IF_ERROR(CheckMailMessage(account, message));
    const std::vector<std::string> recipients = UsableRecipients(message);
    for (const std::string& r : message.recipients)
        if (!CheckMailAddress(r).ok())
            progress.Log("Recipient skipped: " + r + " (not a mail address)");
    Result<HostPort> hp = ParseHostPort(Trim(account.server));
    if (!hp) return hp.status();
    // Every attachment must be a regular file now, so that a missing file fails before connecting
    // rather than midway through the upload.
    for (const fs::path& file : message.attachments) {
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) return Status::Io("cannot read " + file.string());
    }
    std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
    if (!handle) return Status::Internal("libcurl could not be initialised");
    CURL* c = handle.get();

    const std::string url = "smtp://" + hp->UrlAuthority();
    const std::string from = "<" + account.senderAddress + ">";
    std::unique_ptr<curl_slist, ListDeleter> rcpt;
    // Each append hands the current list to curl_slist_append through release() and takes back the
    // returned head, so the unique_ptr owns the list as it grows.
    for (const std::string& r : recipients)
        rcpt.reset(curl_slist_append(rcpt.release(), ("<" + r + ">").c_str()));

    // Only the first usable recipient is named in To; the others exist in the envelope list alone
    // and so receive blind copies.
    std::vector<std::string> headers = {
        DateHeader(),
        "From: " +
            (account.senderName.empty() ? std::string() : DisplayName(account.senderName) + " ") +
            "<" + account.senderAddress + ">",
        "To: <" + recipients.front() + ">",
        "Subject: " + HeaderText(message.subject),
    };
    std::unique_ptr<curl_slist, ListDeleter> headerList;
    for (const std::string& h : headers)
        headerList.reset(curl_slist_append(headerList.release(), h.c_str()));

    // The MIME tree belongs to this handle: the body part comes first, then one base64 part per
    // attachment in the given order.
    std::unique_ptr<curl_mime, MimeDeleter> mime(curl_mime_init(c));
    curl_mimepart* body = curl_mime_addpart(mime.get());
    curl_mime_data(body, message.body.data(), message.body.size());
    curl_mime_type(body, "text/plain; charset=UTF-8");
    // Encodings whose size libcurl can tell beforehand, so the upload has a percentage.
    curl_mime_encoder(body, IsAscii(message.body) ? "7bit" : "base64");
    for (const fs::path& file : message.attachments) {
        curl_mimepart* part = curl_mime_addpart(mime.get());
        if (curl_mime_filedata(part, file.c_str()) != CURLE_OK)
            return Status::Io("cannot read " + file.string());
        curl_mime_filename(part, file.filename().c_str());
        curl_mime_type(part, ContentType(file));
        curl_mime_encoder(part, "base64");
    }

    SendState state;
    state.progress = &progress;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // A zero or negative setting falls back to 30 seconds; the same value bounds connecting, each
    // server reply and a stalled transfer.
    const long timeout = account.timeoutSeconds > 0 ? account.timeoutSeconds : 30;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp");
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
    // One refused recipient must not keep the message from the others.
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT_ALLLOWFAILS, 1L);
    // For mail transfers libcurl sends this list as the message's header lines, ahead of the MIME
    // parts.
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
    // A user name forces TLS, so the credentials never travel in the clear; without one, TLS is
    // only tried unless requireTls is set. CURLUSESSL_ALL makes the transfer fail with
    // CURLE_USE_SSL_FAILED when the server offers no STARTTLS.
    const bool tlsOnly = account.requireTls || !account.userName.empty();
    curl_easy_setopt(c, CURLOPT_USE_SSL,
                     static_cast<long>(tlsOnly ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    if (!account.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, account.caFile.c_str());
    if (!account.userName.empty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, account.userName.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, account.password.c_str());
    }
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout);
    // A transfer that stays below one byte a second for the whole timeout is aborted as timed out.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, timeout);
    // Keeps libcurl from using signals for its timeouts, which matters in a program with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Verbose output must be on for the debug callback to see the SMTP dialogue, and NOPROGRESS
    // must be 0 for the transfer callback to run.
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, DebugCallback);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &state);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, XferCallback);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &state);

    progress.Log("Connecting to mail server");
    const CURLcode rc = curl_easy_perform(c);
    // Refusals are logged only on success; on a failure, the server's reply line is carried in the
    // returned Status instead.
    if (rc == CURLE_OK) {
        for (const std::string& r : state.refused) progress.Log("Recipient refused: " + r);
        progress.SetPercent(100);
        return Status::Ok();
    }
    if (rc == CURLE_ABORTED_BY_CALLBACK) return Status::Cancelled();
    // The error text prefers the server's last 4xx/5xx line, then libcurl's detail message, then
    // libcurl's generic text for the code.
    std::string text = !state.lastError.empty() ? state.lastError
                       : errorBuffer[0]         ? errorBuffer
                                                : curl_easy_strerror(rc);
    if (rc == CURLE_USE_SSL_FAILED)
        text = "the mail server does not offer STARTTLS, and the settings require TLS";
    // Timeouts, including a low-speed stall, become Status::Timeout; every other failure becomes
    // Status::Network.
    if (rc == CURLE_OPERATION_TIMEDOUT) return Status::Timeout(text);
    return Status::Network(text);
}

}  // namespace quill::reports
