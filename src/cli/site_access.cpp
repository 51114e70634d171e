#include "cli/site_access.h"

#include <ostream>

#include "base/strings.h"
#include "query/parameter_lists.h"
#include "reports/report_generator.h"
#include "store/sites.h"

namespace quill::cli {

int OpenSite(Context& ctx, const std::string& name, SiteAccess& site, SiteConnection connection,
             Progress* progress) {
    site.ws = ctx.OpenWorkspace();
    if (!site.ws) return kExitFailure;
    Result<store::WorkspaceSnapshot> snap = store::SiteSnapshot(*site.ws, name);
    if (!snap) {
        ctx.err << "quillorbit: " << snap.status().message() << "\n";
        return snap.status().code() == StatusCode::kNotFound ? kExitUsage : kExitFailure;
    }
    site.snap = std::move(*snap);
    if (connection == SiteConnection::kNone) return kExitOk;
    // A site whose indexes an import has put off is read once they are back: the wait is
    // told on the terminal.
    TerminalProgress opening(ctx);
    Result<store::Database> db =
        store::Workspace::Connect(site.snap, progress ? progress : &opening);
    opening.Finish();
    if (!db) {
        ctx.err << "quillorbit: " << db.status().message() << "\n";
        return kExitFailure;
    }
    site.db = std::move(*db);
    return kExitOk;
}

bool ParseRangeOption(Context& ctx, const Args& args, std::optional<query::DateRange>& range) {
    auto text = args.Value("range");
    if (!text) return true;
    range = query::ParseDateRange(Trim(*text));
    if (range && !(range->to < range->from)) return true;
    ctx.err << "quillorbit: --range takes FROM..TO, dates YYYY-MM-DD in order\n";
    return false;
}

bool RangeOrSiteSpan(Context& ctx, SiteAccess& site, std::optional<query::DateRange>& range,
                     const char* drawing) {
    if (range) return true;
    auto dates = reports::ExtractDateRange(site.db);
    if (!dates) {
        ctx.err << "quillorbit: " << dates.status().message() << "\n";
        return false;
    }
    if (!*dates) {
        ctx.err << "quillorbit: the site \"" << site.snap.site.name << "\" has no hits; no "
                << drawing << " was drawn\n";
        return false;
    }
    range = query::DateRange{(*dates)->first, (*dates)->second};
    return true;
}

}  // namespace quill::cli
