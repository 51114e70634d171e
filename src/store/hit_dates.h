// The dates of a site's hits.
#pragma once

#include <optional>
#include <utility>

#include "base/date_time.h"
#include "base/status.h"
#include "store/sqlite_db.h"

namespace quill::store {

// The first and last LOG_DATE of the attached LOG, read through the ByDate index (two index
// look-ups, whatever the table's size); nullopt when LOG has no dated hit.
Result<std::optional<std::pair<Date, Date>>> HitDateRange(Database& db);

}  // namespace quill::store
