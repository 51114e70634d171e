// The report's recipients (table distribution, one list per site) and sending the last
// built report to them by mail: every file of the report folder attached, or all of them
// packed into one zip archive beside the report's main page.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/progress.h"
#include "base/status.h"
#include "reports/smtp_mail.h"
#include "store/sqlite_db.h"

namespace quill::store {
class Workspace;
struct Settings;
}  // namespace quill::store

namespace quill::reports {

struct Recipient {
    std::string name;   // USER_NAME
    std::string email;  // USER_EMAIL
};

// The site's recipients in the table's order (name, then address).
Result<std::vector<Recipient>> LoadRecipients(store::Database& db, const std::string& site);
// Adds a row; a row equal in site, name and address is refused (kAlreadyExists). Name and
// address are required; the name is cut to the table's width (20 characters), the address is
// stored whole and refused above store::kMaxMailAddress characters or when it is not a mail
// address (CheckMailAddress); a name or address with a line break is refused.
Status AddRecipient(store::Database& db, const std::string& site, const Recipient& recipient);
// Replaces `before` by `after` (the same rules as AddRecipient).
Status UpdateRecipient(store::Database& db, const std::string& site, const Recipient& before,
                       const Recipient& after);
Status DeleteRecipient(store::Database& db, const std::string& site, const Recipient& recipient);

// The check-list text of a recipient: name + " - " + address.
std::string RecipientEntry(const Recipient& recipient);
// The address of a check-list text: what follows its last " - " (a name may hold one).
std::string AddressOfEntry(const std::string& entry);

inline constexpr const char* kReportSubject = "Quillorbit Web Site Traffic Report";
std::string ReportMailBody(const std::string& site);

// The mail account from the settings and the secret store ("mail").
MailAccount MailAccountOf(store::Workspace& ws);
MailAccount MailAccountOf(const store::Settings& settings, const std::string& password);

struct DistributeRequest {
    std::filesystem::path reportPage;  // the main page (default.htm) of the last report
    std::string siteName;
    bool zip = false;
    std::vector<std::string> addresses;  // the checked recipients, in list order
    MailAccount account;
};

// Sends the report to every checked recipient that is a mail address and that the server
// takes; the others are reported in the log and skipped. Log lines: with zip "Compressing <n> files
// " and "<n> files compressed", then the mail's own lines and "Report Sent". The caller shows a
// failure as "Mail error: " + message.
Status DistributeReport(const DistributeRequest& request, Progress& progress);

}  // namespace quill::reports
