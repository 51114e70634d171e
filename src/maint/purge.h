// Purge of a site's hits: all at once, or a date range deleted in committed batches.
// Runs on a worker thread with its own connection (LOG attached). Both wait for the site's
// other writers first (site_lock.h), saying so through progress.
#pragma once

#include <cstdint>

#include "base/date_time.h"
#include "base/progress.h"
#include "base/status.h"

namespace quill::store {
class Database;
}

namespace quill::maint {

struct PurgeResult {
    int64_t total = 0;    // hits in the range (all hits for PurgeAll) when the purge began
    int64_t deleted = 0;  // hits deleted and committed
    bool cancelled = false;
};

// Rows deleted per committed batch of a range purge.
inline constexpr int64_t kPurgeBatch = 3001;

// kInvalidArgument with the user's message when `from` is after `to`.
Status ValidatePurgeRange(const Date& from, const Date& to);

// Empties LOG in one statement.
Result<PurgeResult> PurgeAll(store::Database& db, Progress& progress);

// Deletes the hits whose LOG_DATE lies from `from` to `to`, both included, committing every
// `batch` deleted rows and at the end. Cancel is honoured every few hundred rows; what was
// deleted until then is committed and stays deleted. Progress: the count and percent, and the
// lines "Purging: N of M Records" and "Committing...".
Result<PurgeResult> PurgeRange(store::Database& db, const Date& from, const Date& to,
                               Progress& progress, int64_t batch = kPurgeBatch);

}  // namespace quill::maint
