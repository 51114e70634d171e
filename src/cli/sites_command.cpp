// quillorbit sites list|add|edit|delete|select
#include <iostream>
#include <sstream>
#include <string>

#include "base/strings.h"
#include "cli/command.h"
#include "store/log_formats.h"
#include "store/log_indexes.h"
#include "store/sites.h"
#include "store/workspace.h"

namespace quill::cli {

namespace {

// Built once into a function-local static because it splices in the log format names at run time.
// The static lifetime also keeps the c_str() passed to ParseOrUsage valid.
const std::string& Usage() {
    static const std::string usage =
        "Usage: quillorbit sites list\n"
        "       quillorbit sites add NAME --http HOST --ftp HOST --user USER [--password-stdin]\n"
        "                  [--format " +
        store::LogFormatNames("|", true) +
        "] [--transfer ascii|binary|prompt]\n"
        "                  [--time-adjust HOURS] [--filter-host] [--auto-resolve]\n"
        "                  [--security plain|ftps|sftp]\n"
        "       quillorbit sites edit NAME [the options of add] [--no-filter-host]\n"
        "                  [--no-auto-resolve] [--rename NEW]\n"
        "       quillorbit sites delete NAME [--yes]\n"
        "       quillorbit sites select NAME\n"
        "The password is read from the first line of standard input (--password-stdin); it is\n"
        "kept in the system keyring, never in the workspace tables or settings.\n";
    return usage;
}

// A value's index in these arrays is the code that is stored: ParseCode writes the index and List
// reads it back, so the order must not change.
const char* const kTransfers[] = {"ascii", "binary", "prompt"};
const char* const kSecurities[] = {"plain", "ftps", "sftp"};

std::vector<OptionSpec> SiteOptions() {
    return {{"http"},
            {"ftp"},
            {"user"},
            {"password-stdin", false},
            {"format"},
            {"transfer"},
            {"time-adjust"},
            {"filter-host", false},
            {"no-filter-host", false},
            {"auto-resolve", false},
            {"no-auto-resolve", false},
            {"rename"},
            {"security"},
            {"yes", false}};
}

// An absent option leaves code unchanged and succeeds. Otherwise the value is matched without
// regard to letter case, and its index becomes the code: "BINARY" gives 1. An unknown value prints
// the choices and returns false.
template <size_t N>
bool ParseCode(const std::optional<std::string>& value, const char* const (&names)[N], int& code,
               const char* option, std::ostream& err) {
    if (!value) return true;
    for (size_t i = 0; i < N; ++i) {
        if (IEquals(*value, names[i])) {
            code = static_cast<int>(i);
            return true;
        }
    }
    err << "quillorbit: --" << option << " takes one of:";
    for (const char* n : names) err << " " << n;
    err << "\n";
    return false;
}

// Applies the options to `site`; false (message printed) on a bad value.
bool ApplyOptions(const Args& args, store::Site& site, std::ostream& err) {
    // Only options that are given overwrite fields, so an edit keeps every field it does not name.
    if (auto v = args.Value("http")) site.httpAddress = *v;
    if (auto v = args.Value("ftp")) site.ftpAddress = *v;
    if (auto v = args.Value("user")) site.userName = *v;
    if (auto v = args.Value("format")) {
        std::optional<store::LogFormat> format = store::LogFormatFromName(*v);
        if (!format) {
            err << "quillorbit: --format takes one of: " << store::LogFormatNames(" ", true)
                << "\n";
            return false;
        }
        site.logFormat = *format;
    }
    if (!ParseCode(args.Value("transfer"), kTransfers, site.transferType, "transfer", err))
        return false;
    if (!ParseCode(args.Value("security"), kSecurities, site.ftpSecurity, "security", err))
        return false;
    if (auto v = args.Value("time-adjust")) {
        long long hours = 0;
        // The bounds come from the store's constants, while the message prints -23 to 23 as fixed
        // text.
        if (!ParseInt(*v, hours) || hours < store::kMinTimeAdjustment ||
            hours > store::kMaxTimeAdjustment) {
            err << "quillorbit: --time-adjust takes a whole number of hours from -23 to 23\n";
            return false;
        }
        site.timeAdjustment = static_cast<int>(hours);
    }
    if (args.Has("filter-host")) site.filterOnHostname = true;
    // Each "no-" flag is applied after its positive one, so when both are given the "no-" flag
    // wins.
    if (args.Has("no-filter-host")) site.filterOnHostname = false;
    if (args.Has("auto-resolve")) site.autoResolveIP = true;
    if (args.Has("no-auto-resolve")) site.autoResolveIP = false;
    return true;
}

// Returns nullopt when --password-stdin is absent. Otherwise it returns the first line of input
// without a trailing CR; an empty line or end of input gives an empty string, not nullopt.
std::optional<std::string> ReadPassword(const Args& args) {
    if (!args.Has("password-stdin")) return std::nullopt;
    std::string line;
    std::getline(std::cin, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

int Fail(Context& ctx, const Status& s) {
    ctx.err << "quillorbit: " << s.message() << "\n";
    // Argument, duplicate-name and missing-site errors map to kExitUsage; every other status maps
    // to kExitFailure.
    return s.code() == StatusCode::kInvalidArgument || s.code() == StatusCode::kAlreadyExists ||
                   s.code() == StatusCode::kNotFound
               ? kExitUsage
               : kExitFailure;
}

int List(Context& ctx, store::Workspace& ws) {
    auto sites = ws.ListSites();
    if (!sites) return Fail(ctx, sites.status());
    if (sites->empty()) {
        ctx.out << "No sites.\n";
        return kExitOk;
    }
    for (const store::Site& s : *sites) {
        // The active site is marked with "* ". The clamp keeps stored codes inside the three-entry
        // arrays; for example, transferType 5 is shown as "prompt".
        ctx.out << (s.name == ws.active().name ? "* " : "  ") << s.name
                << "  http=" << s.httpAddress << "  ftp=" << s.ftpAddress << "  user=" << s.userName
                << "  format=" << store::LogFormatName(s.logFormat)
                << "  transfer=" << kTransfers[std::clamp(s.transferType, 0, 2)]
                << "  time-adjust=" << s.timeAdjustment
                << "  security=" << kSecurities[std::clamp(s.ftpSecurity, 0, 2)]
                << (s.filterOnHostname ? "  filter-host" : "")
                << (s.autoResolveIP ? "  auto-resolve" : "") << "\n";
    }
    return kExitOk;
}

}  // namespace

int SitesCommand(Context& ctx, const std::vector<std::string>& argv) {
    Args args;
    int code = kExitOk;
    if (!ParseOrUsage(ctx, argv, SiteOptions(), Usage().c_str(), args, code)) return code;
    const auto& pos = args.Positional();
    if (pos.empty()) {
        ctx.err << Usage();
        return kExitUsage;
    }
    const std::string& verb = pos[0];
    // The name-count check runs before the verb check, so an unknown verb with the wrong number of
    // words gets the count message. "list" skips this check.
    if (verb != "list" && pos.size() != 2) {
        ctx.err << "quillorbit: sites " << verb << " takes one site name\n" << Usage();
        return kExitUsage;
    }
    if (verb != "list" && verb != "add" && verb != "edit" && verb != "delete" && verb != "select") {
        ctx.err << "quillorbit: unknown sites command '" << verb << "'\n" << Usage();
        return kExitUsage;
    }
    if (verb == "add") {
        // Only add requires these options; edit takes whatever is given.
        for (const char* required : {"http", "ftp", "user"}) {
            if (!args.Has(required)) {
                ctx.err << "quillorbit: sites add needs --" << required << "\n";
                return kExitUsage;
            }
        }
    }
    store::Site site;
    if ((verb == "add" || verb == "edit") && !ApplyOptions(args, site, ctx.err)) {
        // A first pass on an empty site catches bad values before anything is opened.
        return kExitUsage;
    }
    store::Workspace* ws = ctx.OpenWorkspace();
    if (!ws) return kExitFailure;

    if (verb == "list") return List(ctx, *ws);
    const std::string& name = pos[1];
    if (verb == "add") {
        // The validation pass above already filled site, so it is reset before the real name and
        // options go in. The repeated ApplyOptions result is ignored because the same values were
        // accepted once already.
        site = store::Site{};
        site.name = name;
        ApplyOptions(args, site, ctx.err);
        std::optional<std::string> password = ReadPassword(args);
        // Without --password-stdin, CreateSite gets an empty password.
        Status s = store::CreateSite(*ws, site, password.value_or(""));
        if (!s.ok()) return Fail(ctx, s);
        ctx.out << "Site " << name << " created and made active.\n";
        return kExitOk;
    }
    auto found = ws->FindSite(name);
    // The outer result reports a lookup failure, and an empty inner value means no such site.
    if (!found) return Fail(ctx, found.status());
    if (!*found) return Fail(ctx, Status::NotFound("no site named " + name));
    if (verb == "edit") {
        // Edit starts from a copy of the stored site. --rename is applied after the options, and
        // EditSite gets the old name to find the record.
        store::Site edited = **found;
        if (!ApplyOptions(args, edited, ctx.err)) return kExitUsage;
        if (auto v = args.Value("rename")) edited.name = *v;
        Status s = store::EditSite(*ws, (*found)->name, edited, ReadPassword(args));
        if (!s.ok()) return Fail(ctx, s);
        ctx.out << "Site " << edited.name << " saved.\n";
        return kExitOk;
    }
    if (verb == "delete") {
        // Without --yes the question goes to stderr and the answer is read from stdin. Only "y" or
        // "yes" (trimmed, any case) proceeds; anything else, including end of input, deletes
        // nothing and exits with kExitFailure.
        if (!args.Has("yes")) {
            ctx.err << "Delete site: " << (*found)->name
                    << " and all data and log files, Are You Sure ? [y/N] ";
            std::string answer;
            std::getline(std::cin, answer);
            if (!IEquals(Trim(answer), "y") && !IEquals(Trim(answer), "yes")) {
                ctx.err << "Nothing deleted.\n";
                return kExitFailure;
            }
        }
        Status s = store::DeleteSite(*ws, (*found)->name);
        if (!s.ok()) return Fail(ctx, s);
        ctx.out << "Site " << (*found)->name << " deleted.";
        // Deleting can change or clear the active site, so it is printed only when one remains.
        if (ws->HasActiveSite()) ctx.out << " Active site: " << ws->active().name << ".";
        ctx.out << "\n";
        return kExitOk;
    }
    // select
    Status s = ws->SelectActiveSite((*found)->name);
    if (!s.ok()) return Fail(ctx, s);
    {
        // The count of its hits is read once indexes that an import put off are back (the
        // wait says so).
        TerminalProgress progress(ctx);
        // The block scope makes the bar's destructor end its line before the record count is
        // printed.
        if (Status r = store::RestoreSiteIndexes(ws->active().dataDir, &progress); !r.ok())
            return Fail(ctx, r);
    }
    ctx.out << "Active site: " << ws->active().name << " (" << ws->LogRecordCount()
            << " Log Records)\n";
    return kExitOk;
}

}  // namespace quill::cli
