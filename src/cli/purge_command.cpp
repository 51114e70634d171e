// quillorbit purge --site NAME (--all | --from YYYY-MM-DD --to YYYY-MM-DD) [--yes]
#include <iostream>
#include <string>

#include "base/number_format.h"
#include "base/strings.h"
#include "cli/command.h"
#include "cli/site_access.h"
#include "maint/purge.h"
#include "store/workspace.h"

namespace quill::cli {

namespace {

constexpr const char* kUsage =
    "Usage: quillorbit purge --site NAME (--all | --from YYYY-MM-DD --to YYYY-MM-DD) [--yes]\n"
    "Deletes the site's hits: all of them, or those dated from --from to --to (both\n"
    "included; --range FROM..TO says the same). Without --yes the command asks first (on a\n"
    "terminal) or refuses.\n";

// The bar only; the per-batch lines would flood a terminal.
class PurgeProgress : public TerminalProgress {
public:
    using TerminalProgress::TerminalProgress;
    // Discards every log line; only the percentage reaches the bar.
    void Log(const std::string&) override {}
};

// Returns true only on --yes or a typed y/yes (any case, blanks trimmed). When standard output is
// not a terminal, it refuses instead of reading input. An empty answer, any other word, or end of
// input means no, matching the [y/N] default.
bool Confirm(Context& ctx, const std::string& question, bool yes) {
    if (yes) return true;
    if (!ctx.stdoutIsTerminal) {
        ctx.err << "quillorbit: purge asks for confirmation: give --yes\n";
        return false;
    }
    ctx.out << question << " [y/N] " << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer)) return false;
    return IEquals(Trim(answer), "y") || IEquals(Trim(answer), "yes");
}

}  // namespace

// The site is opened only after the options are valid. Nothing is asked when the log is already
// empty. Declining the question returns kExitFailure without deleting anything.
int PurgeCommand(Context& ctx, const std::vector<std::string>& argv) {
    Args args;
    int code = kExitOk;
    if (!ParseOrUsage(ctx, argv,
                      {{"site"}, {"all", false}, {"from"}, {"to"}, {"range"}, {"yes", false}},
                      kUsage, args, code))
        return code;
    const bool all = args.Has("all");
    Period period;
    // ParsePeriod fills from and to from --from/--to or --range, and prints its own message on a
    // bad date.
    if (!ParsePeriod(ctx, args, period)) return kExitUsage;
    const std::optional<Date> from = period.from, to = period.to;
    // Needs --site and exactly one way of choosing. --all with any date fails (true == true). No
    // choice at all fails (false == false). Only one end of a range fails the last test.
    if (!args.Has("site") || all == (from || to) || (!all && !(from && to))) {
        ctx.err << kUsage;
        return kExitUsage;
    }
    if (!all) {
        // Only a date range needs validating; --all deletes regardless of dates.
        if (Status s = maint::ValidatePurgeRange(*from, *to); !s.ok()) {
            ctx.err << "quillorbit: " << s.message() << "\n";
            return kExitUsage;
        }
    }
    PurgeProgress progress(ctx);
    SiteAccess site;
    // The bar is passed in, so opening the site's tables shows progress as well.
    if (int rc = OpenSite(ctx, *args.Value("site"), site, SiteConnection::kOpen, &progress);
        rc != kExitOk)
        return rc;
    store::Database* db = &site.db;
    // A failed query reads as 0, like an empty table. Either way the command ends with kExitOk
    // before asking anything.
    if (db->QueryInt("SELECT EXISTS (SELECT 1 FROM LOG)").value_or(0) == 0) {
        ctx.err << "quillorbit: The log table contains no data\n";
        return kExitOk;
    }
    const std::string question =
        all ? std::string("Purge all records from log file.  Are you sure ?")
            : "Purge All Log Records from " + from->ToString() + " through " + to->ToString() +
                  ", Are You Sure ?";
    // A refusal or a "no" gives kExitFailure, so scripts can tell that nothing was deleted.
    if (!Confirm(ctx, question, args.Has("yes"))) return kExitFailure;

    Result<maint::PurgeResult> r =
        all ? maint::PurgeAll(*db, progress) : maint::PurgeRange(*db, *from, *to, progress);
    progress.Finish();
    if (!r) {
        ctx.err << "quillorbit: " << r.status().message() << "\n";
        return kExitFailure;
    }
    ctx.out << FormatCount(r->deleted) << " of " << FormatCount(r->total) << " Records purged\n";
    // Counted again after the purge, so this is what is left; a failed count prints 0.
    ctx.out << FormatCount(db->QueryInt("SELECT count(*) FROM LOG").value_or(0))
            << " Log Records\n";
    return kExitOk;
}

}  // namespace quill::cli
