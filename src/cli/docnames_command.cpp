// quillorbit docnames --site NAME build | empty [--yes] | autoname [--all] | list
#include <iostream>
#include <string>

#include "base/strings.h"
#include "base/utf8.h"
#include "cli/command.h"
#include "cli/site_access.h"
#include "maint/doc_names.h"
#include "store/schema.h"
#include "store/workspace.h"

namespace quill::cli {

namespace {

constexpr const char* kUsage =
    "Usage: quillorbit docnames --site NAME build | empty [--yes] | autoname [--all] | list\n"
    "build     adds every file name of the site's hits that has no row yet\n"
    "empty     empties the site's list of document names (asks first, or give --yes)\n"
    "autoname  names each document: a web page (.htm, .html, .shtml) by its title, fetched\n"
    "          from the site's HTTP address; any other file by its path. Pages that already\n"
    "          have a name of their own are skipped unless --all is given.\n"
    "list      prints each document and its name, separated by a tab\n";

// A progress display whose Log lines are thrown away, so autoname shows only its caption and
// progress.
class NameProgress : public TerminalProgress {
public:
    using TerminalProgress::TerminalProgress;
    void Log(const std::string&) override {}
};

// A connection with the site's list of document names attached, and nothing else.
Result<store::Database> OpenDocNamesOnly(const store::WorkspaceSnapshot& snap) {
    // An in-memory connection with only the site's DocNames table opened on it from the site's
    // data folder. The site's hits are not reachable through it, so these verbs never wait on the
    // hit tables.
    Result<store::Database> db = store::Database::Open(":memory:");
    if (!db) return db.status();
    QUILL_RETURN_IF_ERROR(
        store::OpenOrUpgradeTable(*db, store::Table::DocNames, snap.site.dataDir));
    return db;
}

}  // namespace

int DocNamesCommand(Context& ctx, const std::vector<std::string>& argv) {
    Args args;
    int code = kExitOk;
    if (!ParseOrUsage(ctx, argv, {{"site"}, {"yes", false}, {"all", false}}, kUsage, args, code))
        return code;
    const auto& pos = args.Positional();
    // Exactly one known verb is required. --yes is accepted only with empty and --all only with
    // autoname, so misplaced flags are usage errors rather than being ignored.
    if (!args.Has("site") || pos.size() != 1 ||
        (pos[0] != "build" && pos[0] != "empty" && pos[0] != "autoname" && pos[0] != "list") ||
        (args.Has("yes") && pos[0] != "empty") || (args.Has("all") && pos[0] != "autoname")) {
        ctx.err << kUsage;
        return kExitUsage;
    }
    const std::string verb = pos[0];
    SiteAccess access;
    // Asks OpenSite for no connection (kNone); the lambda below opens whichever kind the verb
    // needs.
    if (int rc = OpenSite(ctx, *args.Value("site"), access, SiteConnection::kNone); rc != kExitOk)
        return rc;
    store::WorkspaceSnapshot& snap = access.snap;
    // Only `build` reads the site's hits. It opens the site once the indexes an import has
    // put off are back, and the wait is told on the terminal; the other verbs touch the list
    // of names alone and never wait for an import.
    auto connect = [&]() -> Result<store::Database> {
        // Only build goes through Workspace::Connect, with its own progress so the wait is shown.
        if (verb != "build") return OpenDocNamesOnly(snap);
        TerminalProgress opening(ctx);
        Result<store::Database> opened = store::Workspace::Connect(snap, &opening);
        opening.Finish();
        return opened;
    };
    Result<store::Database> db = connect();
    if (!db) {
        ctx.err << "quillorbit: " << db.status().message() << "\n";
        return kExitFailure;
    }
    if (verb == "list") {
        Result<std::vector<maint::DocName>> names = maint::ListDocNames(*db);
        if (!names) {
            ctx.err << "quillorbit: " << names.status().message() << "\n";
            return kExitFailure;
        }
        for (const maint::DocName& name : *names)
            ctx.out << ForTerminal(name.realName) << "\t" << ForTerminal(name.alias) << "\n";
        return kExitOk;
    }
    if (verb == "build") {
        Result<int> added = maint::BuildDocNameList(*db);
        if (!added) {
            ctx.err << "quillorbit: " << added.status().message() << "\n";
            return kExitFailure;
        }
        ctx.out << *added << " documents added\n";
        return kExitOk;
    }
    if (verb == "empty") {
        // Same confirmation rules as dns delete-unresolved: --yes skips the question, a
        // non-terminal stdout refuses, and only a trimmed "y" or "yes" proceeds.
        if (!args.Has("yes")) {
            if (!ctx.stdoutIsTerminal) {
                ctx.err << "quillorbit: empty asks for confirmation: give --yes\n";
                return kExitFailure;
            }
            ctx.out << "Empty the List of file names. Are You Sure ? [y/N] " << std::flush;
            std::string answer;
            if (!std::getline(std::cin, answer) ||
                !(IEquals(Trim(answer), "y") || IEquals(Trim(answer), "yes")))
                return kExitFailure;
        }
        // A successful empty prints nothing and exits with kExitOk.
        if (Status s = maint::EmptyDocNameList(*db); !s.ok()) {
            ctx.err << "quillorbit: " << s.message() << "\n";
            return kExitFailure;
        }
        return kExitOk;
    }
    // After validation, autoname is the only verb left here.
    maint::AutoNameOptions o;
    o.httpAddress = snap.site.httpAddress;
    // Without --all, documents that already have a name are passed over.
    o.skipNamed = !args.Has("all");
    NameProgress progress(ctx);
    progress.SetCaption("Building Names...");
    Result<maint::AutoNameOutcome> out = maint::AutoNameDocuments(*db, o, progress);
    progress.Finish();
    if (!out) {
        ctx.err << "quillorbit: " << ForTerminal(out.status().message()) << "\n";
        // A kInvalidArgument failure is treated as the user's mistake and mapped to kExitUsage;
        // every other failure is kExitFailure.
        return out.status().code() == StatusCode::kInvalidArgument ? kExitUsage : kExitFailure;
    }
    // named is counted against rows, and fetched against unanswered, all taken from the outcome.
    ctx.out << out->named << " of " << out->rows << " documents named; " << out->fetched
            << " pages fetched, " << out->unanswered << " did not answer\n";
    return kExitOk;
}

}  // namespace quill::cli
