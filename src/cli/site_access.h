// What a command that works on one site starts from: the workspace, the site's snapshot and a
// connection to its tables.
#pragma once

#include <optional>
#include <string>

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

// The --range FROM..TO option of the drawing commands (unset when not given); false, with
// the problem printed, when it is not two dates in order.
bool ParseRangeOption(Context& ctx, const Args& args, std::optional<query::DateRange>& range);
// An unset range becomes the span of the site's hits; false, with the problem printed ("no
// <drawing> was drawn" for a site without hits), when there is none to take.
bool RangeOrSiteSpan(Context& ctx, SiteAccess& site, std::optional<query::DateRange>& range,
                     const char* drawing);

}  // namespace quill::cli
