/*
 * Verifies and repairs each table that AllTables lists, one at a time, and skips the per-site
 * tables when the snapshot has no site name. For each table it takes the site write lock (per-site
 * tables only), detaches the table through the TableAttachment callbacks, repairs its file and
 * attaches it again. It records the display name and any error in a VerifyResult. The Workspace
 * overload supplies callbacks that use the workspace's main connection.
 */
#include "store/verify.h"

#include "store/schema.h"
#include "store/site_lock.h"

namespace quill::store {

VerifyResult VerifyRepair(const WorkspaceSnapshot& ws, const TableAttachment& tables,
                          Progress& progress) {
    VerifyResult result;
    size_t count = 0;
    const Table* all = AllTables(count);
    const bool hasSite = !ws.site.name.empty();
    for (size_t i = 0; i < count; ++i) {
        const TableInfo& info = Info(all[i]);
        if (info.perSite && !hasSite) continue;
        // A site's tables are named by the site: their file names mean nothing to the user.
        progress.SetCaption(info.perSite ? std::string("Verifying ") + info.contents + " of site " +
                                               ws.site.name + "..."
                                         : std::string("Verifying ") + info.displayName + "...");
        // Progress is set before the table runs, so with count 7, i = 3 shows 3 * 100 / 7 = 42;
        // the final 100 is set after the loop.
        progress.SetPercent(static_cast<int>(i * 100 / count));
        const fs::path dir = info.perSite ? ws.site.dataDir : ws.root / "Data";
        // The site's tables are repaired while no import, purge or pass writes them.
        Result<SiteWriteLock> lock =
            info.perSite ? SiteWriteLock::Acquire(dir, SiteWriter::Repair, &progress)
                         : Result<SiteWriteLock>(SiteWriteLock());
        if (!lock) {
            result.checked.push_back(info.displayName);
            result.errors.push_back(std::string(info.displayName) + ": " + lock.status().message());
            progress.Log(result.errors.back());
            continue;
        }
        Status s = tables.detach(all[i]);
        if (s.ok()) s = RepairTable(all[i], dir);
        // Attach runs even after a failed detach or repair, so the table can be reached again; its
        // own error counts only when nothing failed before it.
        Status reattached = tables.attach(all[i], dir);
        if (s.ok()) s = reattached;
        result.checked.push_back(info.displayName);
        if (!s.ok()) {
            result.errors.push_back(std::string(info.displayName) + ": " + s.message());
            progress.Log(result.errors.back());
        }
    }
    progress.SetPercent(100);
    return result;
}

VerifyResult VerifyRepair(Workspace& ws, Progress& progress) {
    TableAttachment tables;
    tables.detach = [&ws](Table t) { return CloseTable(ws.db(), t); };
    tables.attach = [&ws](Table t, const fs::path& dir) {
        return OpenOrUpgradeTable(ws.db(), t, dir);
    };
    return VerifyRepair(ws.Snapshot(), tables, progress);
}

}  // namespace quill::store
