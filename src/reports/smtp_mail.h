// One mail message sent through an SMTP server with libcurl: a plain-text body and files
// attached in base64. The first recipient is named in the "To" header; the others receive
// blind copies, so they appear in the envelope only and never in a header.
//
// STARTTLS is used whenever the server offers it; with `requireTls`, or whenever a user
// name is given, the message is sent only over TLS (a password never crosses the network in
// the clear). The server's certificate is always checked.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/progress.h"
#include "base/status.h"

namespace quill::reports {

struct MailAccount {
    std::string server;            // OutgoingMailServer: "host" or "host:port" (port 25 when none)
    std::string senderAddress;     // ReplyToAddress
    std::string senderName;        // RealName
    std::string userName;          // MailUserName; empty: no authentication
    std::string password;          // never logged
    bool requireTls = false;       // MailRequireTls
    std::filesystem::path caFile;  // CA bundle for the server's certificate; empty: the system's
    int timeoutSeconds = 30;
};

struct MailMessage {
    std::vector<std::string> recipients;  // the first in To, the others blind copies
    std::string subject;
    std::string body;
    std::vector<std::filesystem::path> attachments;
};

// Refuses text that would end a header or an SMTP command (CR, LF, NUL), a sender address that
// is not a plain "local@domain" (CheckMailAddress) and a message none of whose recipients has
// one. kInvalidArgument. A recipient that is not an address is skipped by SendMail.
Status CheckMailMessage(const MailAccount& account, const MailMessage& message);
// The recipients that are mail addresses, in their order.
std::vector<std::string> UsableRecipients(const MailMessage& message);

// Sends the message to every usable recipient; the first of them is named in "To". Log lines:
// "Recipient skipped: <text> (not a mail address)" for each recipient that is not one,
// "Connecting to mail server", "Connected to mail server", "Sending..." and, for each
// recipient the server refuses while others are accepted, "Recipient refused: <address>
// (<reply>)"; SetPercent follows the upload. Cancelled()
// stops the transfer (kCancelled). Errors carry the server's reply line when there is one.
Status SendMail(const MailAccount& account, const MailMessage& message, Progress& progress);

}  // namespace quill::reports
