// What a command that works on one site starts from: the workspace, the site's snapshot and a
// connection to its tables.
#pragma once

#include <optional>
#include <string>

#include "base/date_time.h"
#include "cli/command.h"
#include "query/macro_expansion.h"
#include "store/workspace.h"

namespace quill::cli {

struct SiteAccess {
    store::Workspace* ws = nullptr;
    store::WorkspaceSnapshot snap;  // the named site, not made active
    store::Database db;             // its tables attached; closed unless asked for
};

enum class SiteConnection { kNone, kOpen };

// Opens the workspace and takes the snapshot of the site named `name` (any letter case,
// store::SiteSnapshot); with kOpen also a connection of its own (`progress`, else a bar on
// the terminal, shows any index rebuild that opening waits for). Returns kExitOk, or prints the
// problem and returns the exit code: kExitUsage for an unknown site, kExitFailure otherwise.
int OpenSite(Context& ctx, const std::string& name, SiteAccess& site,
             SiteConnection connection = SiteConnection::kOpen, Progress* progress = nullptr);

// A command's period, one way for every command: --from D and --to D (dates YYYY-MM-DD; a
// command may take one end alone), or the same as --range FROM..TO (one date: that day),
// which scripts written for the drawing commands and the query use. Commands list the
// options "from", "to" and "range". False, with the problem printed, for a date that cannot
// be read or --range beside --from / --to; the order of the two dates is the caller's rule.
struct Period {
    std::optional<Date> from, to;
};
bool ParsePeriod(Context& ctx, const Args& args, Period& period);
// The period of the drawing commands and the query (unset when not given): both ends or
// none, in order; false, with the problem printed, otherwise.
bool ParseRangeOption(Context& ctx, const Args& args, std::optional<query::DateRange>& range);
// What the drawing commands (chart, map) start from: the image size (--size, else the given
// default), the date range (ParseRangeOption, else the span of the site's hits) and the site
// (--site) with a connection of its own.
struct DrawingTarget {
    int width = 0;
    int height = 0;
    query::DateRange range;
    SiteAccess site;
};
// Returns kExitOk, or prints the problem and returns the exit code: kExitUsage for a size or
// range that does not parse, kExitFailure for a site without hits ("no <drawing> was drawn").
int OpenDrawingTarget(Context& ctx, const Args& args, const char* drawing, int width, int height,
                      DrawingTarget& target);

}  // namespace quill::cli
