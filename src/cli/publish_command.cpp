// quillorbit publish --site NAME [--dir REMOTE [--set-only]]
#include <ostream>
#include <string>

#include "base/strings.h"
#include "base/utf8.h"
#include "cli/command.h"
#include "reports/report_generator.h"
#include "reports/report_publish.h"
#include "server/ftp_session.h"
#include "store/workspace.h"

namespace quill::cli {

// Defined with the ftp command: how the site's server is reached (--ca-file, --known-hosts).
server::SessionOptions SiteSessionOptions(store::Workspace& ws, const store::Site& site,
                                          const Args& args);

namespace {

constexpr const char* kUsage =
    "Usage: quillorbit publish --site NAME [--dir REMOTE [--set-only]] [--ca-file FILE]\n"
    "                          [--known-hosts FILE] [--verbose]\n"
    "Uploads the files of the site's last built report (zip archives excepted) into its\n"
    "publish directory on the site's server: .gif files in binary, the others in ASCII.\n"
    "--dir REMOTE first sets the publish directory (the server's absolute path); with\n"
    "--set-only nothing is uploaded. Without --dir the command shows the directory it uses.\n"
    "The connection is the ftp command's (plain FTP, FTP with TLS or SFTP, as the site says).\n"
    "--verbose prints every reply of the server.\n";

// Sorts the publisher's log lines. Upload, completion and cancel lines always go to standard
// output. "Server reply: " lines always go to standard error with the program prefix. Every other
// line is shown through the progress bar only with --verbose.
class PublishLines : public reports::PublishProgress {
public:
    PublishLines(Context& ctx, bool verbose) : m_bar(ctx), m_ctx(ctx), m_verbose(verbose) {}
    void Log(const std::string& line) override {
        // rfind at position 0 is a prefix test, so any line starting with "Uploading " counts. The
        // two status lines must match exactly.
        const bool own = line.rfind("Uploading ", 0) == 0 || line == "Publish Completed" ||
                         line == "User Cancel";
        if (own)
            m_ctx.out << ForTerminal(line) << "\n";
        else if (line.rfind("Server reply: ", 0) == 0)  // a failure's detail, for scripts too
            m_ctx.err << "quillorbit: " << ForTerminal(line) << "\n";
        else if (m_verbose)
            m_bar.Log(line);
    }
    void SetPercent(int percent) override { m_bar.SetPercent(percent); }
    // This is not part of PublishProgress. The command calls it after PublishReport returns, to
    // close the bar.
    void Finish() { m_bar.Finish(); }

private:
    TerminalProgress m_bar;
    Context& m_ctx;
    bool m_verbose;
};

}  // namespace

// Checks run in a fixed order: arguments, the site, an optional --dir, then the publish directory,
// the built report and the connection settings. Only then is anything sent. Bad input or missing
// settings give kExitUsage; store, report or connection failures give kExitFailure.
int PublishCommand(Context& ctx, const std::vector<std::string>& argv) {
    Args args;
    int code = kExitOk;
    if (!ParseOrUsage(ctx, argv,
                      {{"site"},
                       {"dir"},
                       {"set-only", false},
                       {"ca-file"},
                       {"known-hosts"},
                       {"verbose", false}},
                      kUsage, args, code))
        return code;
    // Positional words are refused, and so is --set-only without --dir, because it would have
    // nothing to set.
    if (!args.Has("site") || !args.Positional().empty() ||
        (args.Has("set-only") && !args.Has("dir"))) {
        ctx.err << kUsage;
        return kExitUsage;
    }
    store::Workspace* ws = ctx.OpenWorkspace();
    if (!ws) return kExitFailure;
    Result<std::optional<store::Site>> found = ws->FindSite(*args.Value("site"));
    // A failed lookup is a store error (kExitFailure). A lookup that succeeds without finding the
    // site is the user's mistake (kExitUsage).
    if (!found) {
        ctx.err << "quillorbit: " << found.status().message() << "\n";
        return kExitFailure;
    }
    if (!found->has_value()) {
        ctx.err << "quillorbit: there is no site named \"" << *args.Value("site") << "\"\n";
        return kExitUsage;
    }
    const store::Site site = **found;
    if (auto dir = args.Value("dir")) {
        // When the directory is refused, nothing is uploaded. With --set-only, a successful set
        // ends the command before the report or connection is checked.
        if (Status s = reports::SetPublishDirectory(ws->SettingsPath(), site.name, *dir); !s.ok()) {
            ctx.err << "quillorbit: " << s.message() << "\n";
            return kExitUsage;
        }
        if (args.Has("set-only")) return kExitOk;
    }
    reports::PublishRequest request;
    // The directory is read back from the settings file, so a directory just set by --dir is the
    // one used.
    request.publishDir = reports::PublishDirectory(ws->SettingsPath(), site.name);
    request.reportDir = ws->SiteHtmlDir(site.name);
    request.session = SiteSessionOptions(*ws, site, args);
    // A directory of only blanks counts as not set.
    if (Trim(request.publishDir).empty()) {
        ctx.err << "quillorbit: Publish to Directory: " << reports::kPublishNotSet << "\n";
        return kExitUsage;
    }
    std::error_code ec;
    // The error_code overload keeps a filesystem error from throwing; any such error counts as "no
    // report".
    if (!std::filesystem::is_regular_file(reports::FindReportMainPage(request.reportDir), ec)) {
        ctx.err << "quillorbit: " << reports::kNoReports << "\n";
        return kExitFailure;
    }
    // The server address and user come from SiteSessionOptions; without both there is no way to
    // log in.
    if (request.session.address.empty() || request.session.user.empty()) {
        ctx.err << "quillorbit: Ftp Options have not been set.\n";
        return kExitUsage;
    }
    ctx.out << "Publish to Directory: " << ForTerminal(request.publishDir) << "\n";
    PublishLines progress(ctx, args.Has("verbose"));
    Result<reports::PublishOutcome> r = reports::PublishReport(request, progress);
    // The bar is closed before the result is checked, so it ends cleanly on failure too.
    progress.Finish();
    // Only success or failure of the outcome matters here; the per-file results were already
    // logged through progress.
    if (!r) {
        ctx.err << "quillorbit: " << reports::kConnectionFailed << ": "
                << ForTerminal(r.status().message()) << "\n";
        return kExitFailure;
    }
    return kExitOk;
}

}  // namespace quill::cli
