// Verify / Repair of every table, in the fixed order Queries, Sites, LOG, docnames, DNS,
// countries, distribution. The per-site tables are skipped without an active site. An error on
// one table is reported through progress and the next table is done. The connection that has
// the tables attached detaches each table while it is repaired and attaches it again.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/progress.h"
#include "store/schema.h"
#include "store/workspace.h"

namespace quill::store {

struct VerifyResult {
    std::vector<std::string> checked;  // display names of the tables done
    std::vector<std::string> errors;   // "<table>: <message>"
};

// How the repair reaches the connection that has the tables attached. The repair itself
// opens each table's file on a connection of its own, so it may run on any thread while these
// run where that connection lives.
struct TableAttachment {
    std::function<Status(Table)> detach;
    std::function<Status(Table, const fs::path& dir)> attach;
};

VerifyResult VerifyRepair(const WorkspaceSnapshot& ws, const TableAttachment& tables,
                          Progress& progress);
// The same with the workspace's main connection, on the calling thread.
VerifyResult VerifyRepair(Workspace& ws, Progress& progress);

}  // namespace quill::store
