/*
 * Turns a session's recorded failure into a plain sentence, with the server's reply line or
 * libcurl's text kept apart as the detail. The sentence is chosen by failure kind, and for reply
 * failures by the reply code. The server's name in the sentence is the host part of the session
 * address, taken by ServerHost. The session overload reads FtpSession::LastFailure. When no
 * failure was recorded, the status's own message is used instead.
 */
#include "server/ftp_messages.h"

#include "base/host_port.h"

namespace quill::server {

namespace {

// One reply code with its sentence; WordsForReply scans these in table order.
struct ReplyWords {
    int code;
    const char* text;
};

// RFC 959's replies a user can meet, most specific first.
constexpr ReplyWords kReplyWords[] = {
    {530, "The server refused the user name or password."},
    {532, "The server needs an account to store files."},
    {421, "The server closed the connection; it may be busy or shutting down."},
    {425, "The server could not open a connection for the transfer."},
    {426, "The server broke the transfer off."},
    {450, "The file is in use on the server; try again later."},
    {451, "The server failed while doing it; try again later."},
    {452, "The server has no room for the file."},
    {550, "The server has no such file or folder, or does not let this user use it."},
    {552, "The server has no room for the file."},
    {553, "The server does not take that file name."},
    {500, "The server did not understand a command it was sent."},
    {501, "The server did not understand a command it was sent."},
    {502, "The server does not offer a command it was sent."},
    {504, "The server does not offer a command it was sent."},
};
constexpr const char* kOtherTransient = "The server could not do it just now; try again later.";
constexpr const char* kOtherRefusal = "The server refused the request.";

// The first exact code match wins. An unlisted code falls back by its first digit: 455 gives
// kOtherTransient and 554 gives kOtherRefusal.
const char* WordsForReply(int code) {
    for (const ReplyWords& w : kReplyWords)
        if (w.code == code) return w.text;
    return code / 100 == 4 ? kOtherTransient : kOtherRefusal;
}

}  // namespace

std::string ServerHost(const std::string& address) {
    Result<HostPort> hp = ParseHostPort(address);
    // An address that does not parse is used whole as the host, so the sentence still names
    // something.
    return hp ? hp->host : address;
}

PlainMessage ExplainFailure(const Failure& failure, const std::string& host) {
    // With no host, the sentence says "the server" without a name.
    const std::string server = host.empty() ? std::string("the server") : "the server " + host;
    switch (failure.kind) {
        case FailureKind::kNone:
            return {};
        case FailureKind::kReply:
            // The sentence depends on the code alone; the full reply line is the detail.
            return {WordsForReply(failure.replyCode), failure.detail};
        case FailureKind::kNameNotFound:
            return {"The server name " + (host.empty() ? std::string("given") : host) +
                        " could not be found.",
                    failure.detail};
        case FailureKind::kUnreachable:
            return {"Could not connect to " + server + ".", failure.detail};
        case FailureKind::kSecurity:
            return {"The connection to " + server + " could not be made secure or trusted.",
                    failure.detail};
        case FailureKind::kTimeout:
            return {"Stopped waiting: " + server + " did not answer.", failure.detail};
        case FailureKind::kConnectionLost:
            return {"The connection to " + server + " broke off.", failure.detail};
        case FailureKind::kLocalFile:
            return {"The downloaded file could not be written on this computer.", failure.detail};
        case FailureKind::kCancelled:
            // A cancel carries no detail, since nothing went wrong on the server.
            return {"Cancelled.", {}};
        case FailureKind::kOther:
            // kOther, and any kind not listed above, reaches the generic sentence after the
            // switch.
            break;
    }
    return {"The exchange with " + server + " failed.", failure.detail};
}

PlainMessage ExplainFailure(const FtpSession& session, const Status& status) {
    const Failure& failure = session.LastFailure();
    // kNone means Perform stopped before any exchange (Perform clears the failure first), for
    // example on a name with a line break, so the status's own words are the only explanation.
    if (failure.kind == FailureKind::kNone) return {status.message(), {}};
    return ExplainFailure(failure, ServerHost(session.options().address));
}

std::string ConnectedText(const FtpSession& session, const std::string& directory) {
    return "Connected to " + ServerHost(session.options().address) + ": " + directory;
}

}  // namespace quill::server
