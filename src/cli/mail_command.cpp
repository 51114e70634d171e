// quillorbit mail --site NAME [send] [--zip] [--to ADDRESS]... | list | add NAME ADDRESS |
//                 remove NAME ADDRESS
#include <ostream>
#include <string>

#include "base/utf8.h"
#include "cli/command.h"
#include "cli/site_access.h"
#include "reports/distribution.h"
#include "reports/report_generator.h"
#include "store/workspace.h"

namespace quill::cli {

namespace {

// Handles the mail command. The first positional word picks the verb, and send is used when there
// is none. The verb fixes how many operands are allowed and whether the send-only options may
// appear. The site is opened without a connection, and its recipient list is read through the
// workspace database. add and remove change that list and stop, list prints it, and send builds a
// DistributeRequest from the site's report main page, the addresses and the workspace's mail
// account. An invalid-argument status from the store or from the mailer maps to the usage exit
// code, and any other failure maps to the general failure code.
constexpr const char* kUsage =
    "Usage: quillorbit mail --site NAME [send] [--zip] [--to ADDRESS]... [--ca-file FILE]\n"
    "       quillorbit mail --site NAME list | add NAME ADDRESS | remove NAME ADDRESS\n"
    "send (the default) mails the site's last built report to its recipients (or to each\n"
    "--to ADDRESS): the first in To, the others as blind copies; every file of the report\n"
    "attached, or with --zip all of them in one zip archive (default.zip beside the report).\n"
    "The server, sender and account are the settings OutgoingMailServer, ReplyToAddress,\n"
    "RealName and MailUserName (its password from the keyring). STARTTLS is used when the\n"
    "server offers it; MailRequireTls=1, or a user name, makes it required. The server's\n"
    "certificate is checked (--ca-file FILE or the setting MailCaFile trusts another CA).\n"
    "list, add and remove keep the site's recipient list.\n";

// A terminal bar whose percent updates are dropped while mailing; its other TerminalProgress
// output still shows.
class MailProgress : public TerminalProgress {
public:
    using TerminalProgress::TerminalProgress;
    void SetPercent(int) override {}
};

}  // namespace

int MailCommand(Context& ctx, const std::vector<std::string>& argv) {
    Args args;
    int code = kExitOk;
    if (!ParseOrUsage(ctx, argv, {{"site"}, {"zip", false}, {"to", true, true}, {"ca-file"}},
                      kUsage, args, code))
        return code;
    const auto& pos = args.Positional();
    // e.g. "mail --site s add Ann a@b" gives verb add with 2 operands and passes, while "mail
    // --site s list x" fails the count check.
    const std::string verb = pos.empty() ? "send" : pos[0];
    const size_t operands = pos.empty() ? 0 : pos.size() - 1;
    const bool okCount = ((verb == "send" || verb == "list") && operands == 0) ||
                         ((verb == "add" || verb == "remove") && operands == 2);
    if (!args.Has("site") || !okCount) {
        ctx.err << kUsage;
        return kExitUsage;
    }
    // --zip, --to and --ca-file only shape a send, so any of them with another verb is a usage
    // error.
    if (verb != "send" && (args.Has("zip") || args.Has("to") || args.Has("ca-file"))) {
        ctx.err << "quillorbit: --zip, --to and --ca-file go with send\n";
        return kExitUsage;
    }
    SiteAccess access;
    if (int rc = OpenSite(ctx, *args.Value("site"), access, SiteConnection::kNone); rc != kExitOk)
        return rc;
    store::Workspace* ws = access.ws;
    store::WorkspaceSnapshot& snap = access.snap;
    const std::string site = snap.site.name;

    if (verb == "add" || verb == "remove") {
        // The two operands in order, the name first and then the address, as the usage line gives
        // them.
        const reports::Recipient r{pos[1], pos[2]};
        Status s = verb == "add" ? reports::AddRecipient(ws->db(), site, r)
                                 : reports::DeleteRecipient(ws->db(), site, r);
        if (!s.ok()) {
            ctx.err << "quillorbit: Database Error: " << s.message() << "\n";
            // An invalid-argument status, such as a bad name or address, counts as misuse and gets
            // the usage exit code.
            return s.code() == StatusCode::kInvalidArgument ? kExitUsage : kExitFailure;
        }
        return kExitOk;
    }
    Result<std::vector<reports::Recipient>> recipients = reports::LoadRecipients(ws->db(), site);
    if (!recipients) {
        ctx.err << "quillorbit: " << recipients.status().message() << "\n";
        return kExitFailure;
    }
    if (verb == "list") {
        for (const auto& r : *recipients)
            ctx.out << ForTerminal(reports::RecipientEntry(r)) << "\n";
        return kExitOk;
    }

    reports::DistributeRequest request;
    request.reportPage = reports::FindReportMainPage(ws->SiteHtmlDir(site));
    request.siteName = site;
    request.zip = args.Has("zip");
    request.addresses = args.Values("to");
    // Any --to addresses replace the stored recipients entirely; the stored list is used only when
    // no --to is given.
    if (request.addresses.empty())
        for (const auto& r : *recipients) request.addresses.push_back(r.email);
    request.account = reports::MailAccountOf(*ws);
    // --ca-file overrides only the CA file of the account built from the settings.
    if (auto f = args.Value("ca-file")) request.account.caFile = *f;
    // Checked after --to is applied, so a site with no stored recipients can still send to --to
    // addresses.
    if (request.addresses.empty()) {
        ctx.err << "quillorbit: the site has no recipients (mail --site NAME add NAME ADDRESS)\n";
        return kExitUsage;
    }
    std::error_code ec;
    // The error_code overload reports a filesystem error as false instead of throwing, so that
    // case also reads as no report built.
    if (!std::filesystem::is_regular_file(request.reportPage, ec)) {
        ctx.err << "quillorbit: No Reports have been generated\n";
        return kExitFailure;
    }
    MailProgress progress(ctx);
    Status s = reports::DistributeReport(request, progress);
    progress.Finish();
    if (!s.ok()) {
        ctx.err << "quillorbit: Mail error: " << ForTerminal(s.message()) << "\n";
        return s.code() == StatusCode::kInvalidArgument ? kExitUsage : kExitFailure;
    }
    return kExitOk;
}

}  // namespace quill::cli
