/*
 * Keeps each site's mail recipients in distribution_db.distribution and sends a finished report by
 * mail. AddRecipient and UpdateRecipient pass the new values through Normalized before writing,
 * and the writes turn a violated unique key into a message the user can read. RecipientEntry and
 * AddressOfEntry convert between a list entry and its address. DistributeReport gathers the files
 * beside the report page, checks the message before any archive is written, optionally zips them,
 * and hands the result to SendMail with the caller's progress for its log.
 */
#include "reports/distribution.h"

#include <algorithm>

#include "base/host_port.h"
#include "base/strings.h"
#include "base/utf8.h"
#include "reports/report_zip.h"
#include "store/field_rules.h"
#include "store/settings.h"
#include "store/workspace.h"

namespace quill::reports {

namespace fs = std::filesystem;

namespace {

// The name is a display text and keeps the table's width; the address is stored whole.
constexpr size_t kNameWidth = 20;

// The name is trimmed and cut to 20 characters, so "  Ann  " is stored as "Ann"; the address is
// only trimmed and must fit kMaxMailAddress whole rather than being cut.
Result<Recipient> Normalized(const Recipient& r) {
    Recipient out{CutToChars(Trim(r.name), kNameWidth), Trim(r.email)};
    if (out.name.empty() || out.email.empty())
        return Status::Invalid("A recipient needs a name and an email address");
    QUILL_RETURN_IF_ERROR(
        store::CheckWholeValue("The email address", out.email, store::kMaxMailAddress));
    // The std::string of length 3 puts the NUL byte in the search set; the literal alone would end
    // before it.
    for (const std::string* text : {&out.name, &out.email})
        if (text->find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
            return Status::Invalid("A recipient's name or address cannot hold a line break");
    QUILL_RETURN_IF_ERROR(CheckMailAddress(out.email));
    return out;
}

// A second copy of a recipient breaks the table's unique key: said in the user's words.
Status NamedDuplicate(Status s) {
    // Only kAlreadyExists is reworded; every other status passes through unchanged.
    if (s.code() == StatusCode::kAlreadyExists)
        return Status::Exists("This recipient is already on the distribution list");
    return s;
}

}  // namespace

// Rows are matched on the exact site text and sorted by name, then address; on failure the partial
// list is dropped and only the status returned.
Result<std::vector<Recipient>> LoadRecipients(store::Database& db, const std::string& site) {
    std::vector<Recipient> out;
    Status s = CatchToStatus([&] {
        store::Statement st = db.MustPrepare(
            "SELECT USER_NAME, USER_EMAIL FROM distribution_db.distribution WHERE SITE_NAME = ?1 "
            "ORDER BY USER_NAME, USER_EMAIL");
        st.Bind(1, site);
        while (st.Step()) out.push_back({st.Text(0), st.Text(1)});
    });
    if (!s.ok()) return s;
    return out;
}

Status AddRecipient(store::Database& db, const std::string& site, const Recipient& recipient) {
    Result<Recipient> r = Normalized(recipient);
    if (!r) return r.status();
    return NamedDuplicate(CatchToStatus([&] {
        db.MustPrepare(
              "INSERT INTO distribution_db.distribution (SITE_NAME, USER_NAME, "
              "USER_EMAIL) VALUES (?1, ?2, ?3)")
            .Bind(1, site)
            .Bind(2, r->name)
            .Bind(3, r->email)
            .Run();
    }));
}

Status UpdateRecipient(store::Database& db, const std::string& site, const Recipient& before,
                       const Recipient& after) {
    // The old values are matched as given, not normalized, so they must equal the stored row; when
    // no row matches, nothing changes and no error is reported.
    Result<Recipient> r = Normalized(after);
    if (!r) return r.status();
    return NamedDuplicate(CatchToStatus([&] {
        db.MustPrepare(
              "UPDATE distribution_db.distribution SET USER_NAME = ?4, USER_EMAIL = ?5 "
              "WHERE SITE_NAME = ?1 AND USER_NAME = ?2 AND USER_EMAIL = ?3")
            .Bind(1, site)
            .Bind(2, before.name)
            .Bind(3, before.email)
            .Bind(4, r->name)
            .Bind(5, r->email)
            .Run();
    }));
}

Status DeleteRecipient(store::Database& db, const std::string& site, const Recipient& recipient) {
    // Deleting a recipient who is not listed changes nothing and returns Ok.
    return NamedDuplicate(CatchToStatus([&] {
        db.MustPrepare(
              "DELETE FROM distribution_db.distribution WHERE SITE_NAME = ?1 AND "
              "USER_NAME = ?2 AND USER_EMAIL = ?3")
            .Bind(1, site)
            .Bind(2, recipient.name)
            .Bind(3, recipient.email)
            .Run();
    }));
}

std::string RecipientEntry(const Recipient& recipient) {
    return recipient.name + " - " + recipient.email;
}

// "Ann - Lee - ann@host" gives "ann@host"; an entry without " - " gives an empty string.
std::string AddressOfEntry(const std::string& entry) {
    // An address holds no blank, so the last separator is the one before it even when the
    // name has one of its own.
    const size_t dash = entry.rfind(" - ");
    return dash == std::string::npos ? std::string() : entry.substr(dash + 3);
}

std::string ReportMailBody(const std::string& site) {
    return "Web Site traffic report for " + site + " attached";
}

// The password is passed separately from the settings; the workspace overload below reads it from
// the secret store.
MailAccount MailAccountOf(const store::Settings& settings, const std::string& password) {
    MailAccount a;
    a.server = settings.outgoingMailServer;
    a.senderAddress = settings.replyToAddress;
    a.senderName = settings.realName;
    a.userName = settings.mailUserName;
    a.password = password;
    a.requireTls = settings.mailRequireTls;
    a.caFile = settings.mailCaFile;
    return a;
}

MailAccount MailAccountOf(store::Workspace& ws) {
    // A failed secret read gives an empty password rather than an error.
    Result<std::string> password = ws.secrets().Read(store::kMailSecretKey);
    return MailAccountOf(ws.settings(), password ? *password : std::string());
}

Status DistributeReport(const DistributeRequest& request, Progress& progress) {
    const fs::path dir = request.reportPage.parent_path();
    std::error_code ec;
    std::vector<fs::path> files;
    // Only files at the top of the report folder are taken, the report page among them; any error,
    // including one from is_directory, ends the loop and is reported below.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (!it->is_directory(ec)) files.push_back(it->path());
    if (ec) return Status::Io("cannot read the report folder " + dir.string());
    // Directory order is unspecified; sorting makes the attachment and archive order follow the
    // path names.
    std::sort(files.begin(), files.end());

    MailMessage message;
    message.recipients = request.addresses;
    message.subject = kReportSubject;
    message.body = ReportMailBody(request.siteName);
    // Refuse a bad address before an archive is written for nothing.
    QUILL_RETURN_IF_ERROR(CheckMailMessage(request.account, message));
    if (request.zip) {
        fs::path archive = request.reportPage;
        // The archive takes the report page's name with .zip, e.g. "report.htm" becomes
        // "report.zip" in the same folder; it is not in files, which were listed before it was
        // written.
        archive.replace_extension(".zip");
        progress.Log("Compressing " + std::to_string(files.size()) + " files ");
        Result<int> packed = ZipFiles(files, archive);
        if (!packed) return packed.status();
        // The count ZipFiles returns is logged, which may differ from the number of files listed
        // above.
        progress.Log(std::to_string(*packed) + " files compressed");
        message.attachments = {archive};
    } else {
        message.attachments = files;
    }
    // The zip archive, when made, is left in the report folder after sending.
    QUILL_RETURN_IF_ERROR(SendMail(request.account, message, progress));
    progress.Log("Report Sent");
    return Status::Ok();
}

}  // namespace quill::reports
