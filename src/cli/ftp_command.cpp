// quillorbit ftp --site NAME ls [DIR] | get REMOTE... [--import] | mkdir DIR | rmdir DIR | pwd
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

#include "base/number_format.h"
#include "base/strings.h"
#include "base/utf8.h"
#include "cli/command.h"
#include "server/download.h"
#include "server/ftp_session.h"
#include "server/site_session.h"
#include "store/workspace.h"

namespace quill::cli {

namespace {

constexpr const char* kUsage =
    "Usage: quillorbit ftp --site NAME [--verbose] COMMAND\n"
    "  ls [DIR]                 list a directory of the site's server (default: the root)\n"
    "  get REMOTE... [--import] download files into the site's log folder, and with\n"
    "                           --import import each one after its download\n"
    "        [--transfer ascii|binary]  answer for a site that asks for the transfer mode\n"
    "  mkdir DIR | rmdir DIR    make or remove a directory\n"
    "  pwd                      the server's root directory as the session sees it\n"
    "Paths are relative to the server's root (the session climbs there after log-in).\n"
    "The password is the site's, from the keyring. The site's security option chooses plain\n"
    "FTP, FTP with TLS (certificate checked; --ca-file FILE trusts another CA bundle) or SFTP\n"
    "(the host key must be in ~/.ssh/known_hosts, or --known-hosts FILE).\n"
    "--verbose prints the protocol transcript on stderr (the password as PASS (Hidden)).\n";

// "a/b/c.log" -> ("a/b", "c.log"); a leading "/" is the root.
std::pair<std::string, std::string> SplitRemote(std::string path) {
    while (!path.empty() && path.front() == '/') path.erase(0, 1);
    // A path with no "/" left has an empty directory: "/c.log" becomes ("", "c.log").
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return {"", path};
    return {path.substr(0, slash), path.substr(slash + 1)};
}

// Strips every leading and trailing "/": "/logs/2020/" becomes "logs/2020", and "/" becomes "",
// the root.
std::string RelativeDir(std::string path) {
    while (!path.empty() && path.front() == '/') path.erase(0, 1);
    while (!path.empty() && path.back() == '/') path.pop_back();
    return path;
}

// Every text of this command may come from the server (names, replies, the transcript): it
// reaches the terminal only through ForTerminal.
int Fail(Context& ctx, const std::string& prefix, const Status& s) {
    // Only the status message is passed through ForTerminal; the prefix is always a literal from
    // this file.
    ctx.err << "quillorbit: " << prefix << ForTerminal(s.message()) << "\n";
    return kExitFailure;
}

}  // namespace

// Starts from the site's stored session options, and lets --ca-file and --known-hosts override
// them for this run only, without changing the site.
server::SessionOptions SiteSessionOptions(store::Workspace& ws, const store::Site& site,
                                          const Args& args) {
    server::SessionOptions o = server::SiteSessionOptions(ws, site);
    if (auto f = args.Value("ca-file")) o.caFile = *f;
    if (auto f = args.Value("known-hosts")) o.knownHosts = *f;
    return o;
}

int FtpCommand(Context& ctx, const std::vector<std::string>& argv) {
    Args args;
    int code = kExitOk;
    if (!ParseOrUsage(ctx, argv,
                      {{"site"},
                       {"import", false},
                       {"transfer"},
                       {"ca-file"},
                       {"known-hosts"},
                       {"verbose", false}},
                      kUsage, args, code))
        return code;
    const auto& pos = args.Positional();
    if (!args.Has("site") || pos.empty()) {
        ctx.err << kUsage;
        return kExitUsage;
    }
    const std::string verb = pos[0];
    const size_t operands = pos.size() - 1;
    // The operand counts that are allowed: ls takes at most one directory, get needs at least one
    // file, mkdir and rmdir exactly one, pwd none.
    const bool okCount = (verb == "ls" && operands <= 1) || (verb == "get" && operands >= 1) ||
                         ((verb == "mkdir" || verb == "rmdir") && operands == 1) ||
                         (verb == "pwd" && operands == 0);
    if (!okCount) {
        ctx.err << "quillorbit: unknown ftp command or wrong operands: " << verb << "\n" << kUsage;
        return kExitUsage;
    }
    if (args.Has("import") && verb != "get") {
        ctx.err << "quillorbit: --import goes with get\n";
        return kExitUsage;
    }
    // This answer is used only if ChooseTransferType asks through the callback below.
    std::optional<server::TransferType> answer;
    if (auto t = args.Value("transfer")) {
        if (IEquals(*t, "ascii"))
            answer = server::TransferType::kAscii;
        else if (IEquals(*t, "binary"))
            answer = server::TransferType::kBinary;
        else {
            ctx.err << "quillorbit: --transfer takes ascii or binary\n";
            return kExitUsage;
        }
    }
    store::Workspace* ws = ctx.OpenWorkspace();
    if (!ws) return kExitFailure;
    // A failed look-up and a missing site are told apart: the first is a kExitFailure, the second
    // a kExitUsage naming the site.
    Result<std::optional<store::Site>> found = ws->FindSite(*args.Value("site"));
    if (!found) return Fail(ctx, "", found.status());
    if (!found->has_value()) {
        ctx.err << "quillorbit: there is no site named \"" << *args.Value("site") << "\"\n";
        return kExitUsage;
    }
    const store::Site site = **found;

    const server::SessionOptions o = SiteSessionOptions(*ws, site, args);
    // Address, user and password must all be present before any connection is tried.
    if (o.address.empty() || o.user.empty() || o.password.empty()) {
        ctx.err << "quillorbit: Ftp Options have not been set.\n";
        return kExitUsage;
    }
    server::FtpSession session(o);
    if (args.Has("verbose"))
        session.SetTranscript([&ctx](const std::string& line, bool sent) {
            ctx.err << (sent ? "> " : "< ") << ForTerminal(line) << "\n";
        });
    if (Status s = session.Login(); !s.ok())
        return Fail(ctx, "Connection Failed with message: ", s);
    // The note from climbing to the server's root is only informative; the command goes on after
    // printing it.
    if (!session.ClimbNote().empty())
        ctx.err << "quillorbit: " << ForTerminal(session.ClimbNote()) << "\n";

    if (verb == "pwd") {
        ctx.out << ForTerminal(session.HomeDirectory()) << "\n";
        return kExitOk;
    }
    if (verb == "ls") {
        std::vector<server::RemoteEntry> entries;
        // The entries are printed even when List fails, so a partial listing can come before the
        // error.
        Status s = session.List(operands ? RelativeDir(pos[1]) : "", entries);
        for (const auto& e : entries) {
            // Directory entries that IsSubdirectory rejects are left out of the listing.
            if (e.kind == server::EntryKind::kDirectory && !server::IsSubdirectory(e)) continue;
            const char* kind = e.kind == server::EntryKind::kDirectory ? "d"
                               : e.kind == server::EntryKind::kLink    ? "l"
                               : e.kind == server::EntryKind::kFile    ? "-"
                                                                       : "?";
            // Nineteen blanks keep the name column in place when the server gives no modification
            // time.
            std::string when = e.modified
                                   ? e.modified->date.ToString() + " " + e.modified->time.ToString()
                                   : std::string(19, ' ');
            std::string size = FormatCount(e.size);
            // Right-aligns the size in 15 characters: a 5-character count gets 10 leading blanks.
            if (size.size() < 15) size.insert(0, 15 - size.size(), ' ');
            ctx.out << kind << " " << size << "  " << when << "  " << ForTerminal(e.name) << "\n";
        }
        return s.ok() ? kExitOk : Fail(ctx, "", s);
    }
    if (verb == "mkdir" || verb == "rmdir") {
        // Both slash helpers are applied: "/logs/old/" becomes ("logs", "old").
        auto [dir, name] = SplitRemote(RelativeDir(pos[1]));
        Status s =
            verb == "mkdir" ? session.MakeDirectory(dir, name) : session.RemoveDirectory(dir, name);
        return s.ok() ? kExitOk : Fail(ctx, "Ftp Error: ", s);
    }

    // get
    int rc = kExitOk;
    // Each file is downloaded on its own. A failure is reported, marks the exit code and moves on
    // to the next file.
    for (size_t i = 1; i < pos.size(); ++i) {
        auto [dir, name] = SplitRemote(pos[i]);
        server::DownloadRequest request;
        request.remoteDir = dir;
        request.remoteName = name;
        request.logDir = ws->SiteLogDir(site.name);
        // The site's transfer setting and the file name decide the mode. The callback is asked
        // only when a choice is needed, and it answers ascii only if --transfer ascii was given,
        // binary otherwise.
        request.type = server::ChooseTransferType(site.transferType, name, [&] {
            return answer.value_or(server::TransferType::kBinary) == server::TransferType::kAscii;
        });
        TerminalProgress progress(ctx);
        // Only the DownloadFile call is timed.
        const auto started = std::chrono::steady_clock::now();
        Result<std::filesystem::path> local = server::DownloadFile(session, request, progress);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        progress.Finish();
        if (!local) {
            ctx.err << "quillorbit: " << ForTerminal(pos[i])
                    << ": Error: " << ForTerminal(local.status().message()) << "\n";
            rc = kExitFailure;
            continue;
        }
        const auto bytes = static_cast<int64_t>(std::filesystem::file_size(*local));
        char rate[64];
        // The rate is in MiB per second, 1048576 bytes each: 10485760 bytes in 2 s prints "2.00 s,
        // 5.0 MB/s". A zero time prints a rate of 0.0 instead of dividing by zero.
        std::snprintf(rate, sizeof rate, "%.2f s, %.1f MB/s", seconds,
                      seconds > 0 ? static_cast<double>(bytes) / 1048576.0 / seconds : 0.0);
        ctx.out << ForTerminal(pos[i]) << " -> " << ForTerminal(local->string()) << " ("
                << FormatCount(bytes) << " bytes, "
                << (request.type == server::TransferType::kAscii ? "ascii" : "binary") << ", "
                << rate << ")\n";
        if (args.Has("import")) {
            // Importing runs the import command itself on the downloaded file. Its failure marks
            // the exit code but does not stop the remaining downloads.
            std::vector<std::string> importArgs = {"--site", site.name, local->string()};
            if (ImportCommand(ctx, importArgs) != kExitOk) rc = kExitFailure;
        }
    }
    // kExitFailure if any single download or import failed, otherwise kExitOk.
    return rc;
}

}  // namespace quill::cli
