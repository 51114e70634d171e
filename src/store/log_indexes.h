// The indexes of LOG as a whole: which are missing, building them again, and the duplicate
// key they carry. An import puts them off for a bulk append and builds them at its end; an
// import or a repair that was ended meanwhile leaves some out, and they come back here before
// anything reads the site.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/progress.h"
#include "base/status.h"
#include "store/schema.h"
#include "store/sqlite_db.h"

namespace quill::store {

// The index of the key (USER_NAME, FILE_NAME, LOG_DATE, LOG_TIME) that makes a hit a copy.
inline constexpr const char* kLogKeyIndex = "ByDomainDateTimeFileName";

// The names of the indexes of LOG that the file attached as `schema` lacks: an import that
// put them off, or a repair, was ended before it built them again.
Result<std::vector<std::string>> MissingLogIndexes(Database& db, const std::string& schema);

// Lets the index builds of `db` sort with four helper threads. Fewer save CPU time and cost
// time: on two processors, one helper saved up to an eighth of a million-line import's CPU
// time but made the import of a log of today's visitors a tenth slower.
void UseSortHelpers(Database& db);

// Drops every index the LOG attached as `schema` has, for an append that builds them again
// at its end (BuildLogIndex). Returns the dropped ones, the key's index first.
Result<std::vector<IndexDefinition>> DropLogIndexes(Database& db, const std::string& schema);

// Creates one index of LOG. For the key's index the copies stored while it was missing are
// removed too, unless `mayHoldCopies` says none can be there; returns how many were removed.
// A failure for lack of space says that the hits were kept and what to do. Runs in the
// caller's transaction.
Result<int64_t> BuildLogIndex(Database& db, const std::string& schema, const IndexDefinition& index,
                              bool mayHoldCopies = true);

// Creates every missing index of LOG in the file attached as `schema`, in one transaction:
// the duplicate key's index first, with the copies stored while it was missing removed. A
// kill or a failure leaves all of it undone, never the key's index without its copies
// removed; the next open does it again. Returns how many copies were removed.
Result<int64_t> RestoreLogIndexes(Database& db, const std::string& schema,
                                  Progress* progress = nullptr);

// The error of an index build of LOG, told in the user's terms when the disk was full: the
// hits were kept, free space and build them (open the site again or run Verify / Repair).
Status ExplainIndexBuildFailure(const Status& status);

// Whether the LOG in `siteDir` lacks an index (false when it has no LOG file yet).
bool SiteIndexesMissing(const std::filesystem::path& siteDir);

// Makes sure the LOG in `siteDir` has every index before anything reads it: when some are
// missing, takes the site's writer lock (waiting, with a message, for an import that is
// still building them) and restores what is still missing, showing "Building Indexes...".
// Cheap when all are there. A read-only workspace leaves the table as it is.
Status RestoreSiteIndexes(const std::filesystem::path& siteDir, Progress* progress = nullptr);

// LOG holds one hit per key. An import that builds the key's index at its end stores every
// line and removes the later copies afterwards; so does the repair of a table that lost that
// index. Keeps the lowest RECORD_NO of each key and returns how many rows were deleted. Needs
// the index.
Result<int64_t> RemoveDuplicateHits(Database& db, const std::string& schema);

}  // namespace quill::store
