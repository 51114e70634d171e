// Deleting hits the user selected in the log grid.
#pragma once

#include <cstdint>
#include <set>

#include "base/status.h"
#include "store/sqlite_db.h"

namespace quill::logview {

// Deletes the hits with these record numbers in one transaction: all or none.
Status DeleteHits(store::Database& db, const std::set<int64_t>& records);

}  // namespace quill::logview
