#include "cli/site_access.h"

#include <ostream>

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
    Result<store::Database> db = store::Workspace::Connect(site.snap, progress);
    if (!db) {
        ctx.err << "quillorbit: " << db.status().message() << "\n";
        return kExitFailure;
    }
    site.db = std::move(*db);
    return kExitOk;
}

}  // namespace quill::cli
