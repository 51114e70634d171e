// Verify / Repair of every table, in the fixed order Queries, Sites, LOG, docnames, DNS,
// countries, distribution. The per-site tables are skipped without an active site. An error on
// one table is reported through progress and the next table is done. The workspace's main
// connection detaches each table while it is repaired and attaches it again.
#pragma once

#include <string>
#include <vector>

#include "base/progress.h"
#include "store/workspace.h"

namespace quill::store {

struct VerifyResult {
    std::vector<std::string> checked;  // display names of the tables done
    std::vector<std::string> errors;   // "<table>: <message>"
};

VerifyResult VerifyRepair(Workspace& ws, Progress& progress);

}  // namespace quill::store
