/*
 * Finds, drops and rebuilds the indexes of LOG, and removes the duplicate hits stored while the
 * key's index was absent. MissingLogIndexes compares the creator's list (TableIndexes) with what
 * sqlite_master holds. DropLogIndexes and RestoreLogIndexes act only on that difference, and both
 * put the key's index first so that BuildLogIndex can run RemoveDuplicateHits, which scans through
 * that index. RestoreSiteIndexes is the entry for a site folder: it takes the writer lock only
 * after it has found something missing.
 */
#include "store/log_indexes.h"

#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>

#include "base/paths.h"
#include "store/site_lock.h"

namespace quill::store {

namespace {

// The key's index ahead of the others: its copies are removed before the other indexes hold
// them.
void KeyIndexFirst(std::vector<IndexDefinition>& defs) {
    // The partition is stable, so the other indexes keep the creator's order behind the key's
    // index (ByCountry, ByDate, … in schema.cpp).
    std::stable_partition(defs.begin(), defs.end(),
                          [](const IndexDefinition& d) { return d.name == kLogKeyIndex; });
}

}  // namespace

// Only kIoError is reworded. Any other status is returned unchanged.
Status ExplainIndexBuildFailure(const Status& s) {
    // An index build that ran out of space: the rows it was built over are all still there.
    if (s.code() != StatusCode::kIoError) return s;
    return Status::Io(
        "The indexes of the hits could not be built: the disk is full. Every hit was kept. "
        "Free some disk space, then open the site again or run Verify / Repair to build them.");
}

// One prepared statement is reused: each name is bound after a Reset, and a Step with no row means
// that name is absent. An Error thrown inside the loop becomes the returned status.
Result<std::vector<std::string>> MissingLogIndexes(Database& db, const std::string& schema) {
    std::vector<std::string> missing;
    Result<Statement> st = db.Prepare(
        fmt::format("SELECT 1 FROM {}.sqlite_master WHERE type = 'index' AND name = ?1", schema));
    if (!st) return st.status();
    try {
        for (const IndexDefinition& def : TableIndexes(Table::Log, schema)) {
            st->Reset();
            st->Bind(1, def.name);
            if (!st->Step()) missing.push_back(def.name);
        }
    } catch (const Error& e) {
        return e.status();
    }
    return missing;
}

void UseSortHelpers(Database& db) {
    (void)db.Exec("PRAGMA threads = 4");
}

// Indexes that are already absent are skipped, so DROP INDEX never names a missing one. A failing
// DROP returns its error without the list of those dropped before it.
Result<std::vector<IndexDefinition>> DropLogIndexes(Database& db, const std::string& schema) {
    Result<std::vector<std::string>> missing = MissingLogIndexes(db, schema);
    if (!missing) return missing.status();
    std::vector<IndexDefinition> dropped;
    for (const IndexDefinition& def : TableIndexes(Table::Log, schema)) {
        if (std::find(missing->begin(), missing->end(), def.name) != missing->end()) continue;
        QUILL_RETURN_IF_ERROR(db.Exec(fmt::format("DROP INDEX {}.\"{}\"", schema, def.name)));
        dropped.push_back(def);
    }
    KeyIndexFirst(dropped);
    return dropped;
}

Result<int64_t> BuildLogIndex(Database& db, const std::string& schema, const IndexDefinition& index,
                              bool mayHoldCopies) {
    if (Status s = db.Exec(index.createSql); !s.ok()) return ExplainIndexBuildFailure(s);
    // Returns 0 for every other index. The scan runs only after the CREATE, because it reads
    // INDEXED BY the key's index.
    if (index.name != kLogKeyIndex || !mayHoldCopies) return int64_t{0};
    Result<int64_t> removed = RemoveDuplicateHits(db, schema);
    if (!removed) return ExplainIndexBuildFailure(removed.status());
    return removed;
}

Result<int64_t> RestoreLogIndexes(Database& db, const std::string& schema, Progress* progress) {
    Result<std::vector<std::string>> missing = MissingLogIndexes(db, schema);
    if (!missing) return missing.status();
    // With nothing missing, no transaction is begun and no progress is shown.
    if (missing->empty()) return int64_t{0};
    std::vector<IndexDefinition> defs;
    for (const IndexDefinition& def : TableIndexes(Table::Log, schema))
        if (std::find(missing->begin(), missing->end(), def.name) != missing->end())
            defs.push_back(def);
    KeyIndexFirst(defs);
    if (progress) {
        progress->SetCaption("Building Indexes...");
        progress->SetPercent(0);
    }
    Transaction tx(db);
    if (!tx.status().ok()) return ExplainIndexBuildFailure(tx.status());
    int64_t removed = 0;
    for (size_t i = 0; i < defs.size(); ++i) {
        // mayHoldCopies keeps its default here, so the key's index always gets its scan for
        // copies.
        Result<int64_t> copies = BuildLogIndex(db, schema, defs[i]);
        if (!copies) return copies.status();
        removed += *copies;
        // With three indexes to build, the bar shows 33, 66, then 100.
        if (progress) progress->SetPercent(static_cast<int>((i + 1) * 100 / defs.size()));
    }
    if (Status s = tx.Commit(); !s.ok()) return ExplainIndexBuildFailure(s);
    return removed;
}

// Any failure to open or query reads as nothing missing.
bool SiteIndexesMissing(const std::filesystem::path& siteDir) {
    const std::filesystem::path file = siteDir / Info(Table::Log).fileName;
    if (!FileExists(file)) return false;
    Result<Database> db = Database::Open(file, true);
    if (!db) return false;
    Result<std::vector<std::string>> missing = MissingLogIndexes(*db, "main");
    return missing.ok() && !missing->empty();
}

Status RestoreSiteIndexes(const std::filesystem::path& siteDir, Progress* progress) {
    const std::filesystem::path file = siteDir / Info(Table::Log).fileName;
    if (!FileExists(file)) return Status::Ok();
    Result<Database> db = Database::Open(file);
    if (!db) return db.status();
    // This is checked before the lock so that a site with every index costs no lock.
    // RestoreLogIndexes looks again once the lock is held, because an import may have built them
    // meanwhile.
    Result<std::vector<std::string>> missing = MissingLogIndexes(*db, "main");
    if (!missing) return missing.status();
    if (missing->empty()) return Status::Ok();
    // An import that put its indexes off holds the lock until it has built them again.
    Result<SiteWriteLock> lock = SiteWriteLock::Acquire(siteDir, SiteWriter::IndexBuild, progress);
    if (!lock) {
        // Nothing can be written in a read-only workspace: the table is read as it is.
        if (lock.status().code() == StatusCode::kIoError) return Status::Ok();
        return lock.status();
    }
    // The helper threads apply only to this connection.
    UseSortHelpers(*db);
    Result<int64_t> removed = RestoreLogIndexes(*db, "main", progress);
    return removed ? Status::Ok() : removed.status();
}

// Example: rows (1,a,x,d,t), (5,a,x,d,t) and (7,a,x,d,t2). Row 5 is a copy, and row 7 starts a new
// key. A row with a NULL in any key column is never a copy and is never compared against, since
// havePrevious turns false.
Result<int64_t> RemoveDuplicateHits(Database& db, const std::string& schema) {
    // The index holds the key in order, and equal keys in RECORD_NO order: every row whose
    // key equals the one before it is a later copy.
    Result<Statement> scan = db.Prepare(fmt::format(
        "SELECT RECORD_NO, USER_NAME, FILE_NAME, LOG_DATE, LOG_TIME FROM {}.LOG INDEXED BY "
        "ByDomainDateTimeFileName ORDER BY USER_NAME, FILE_NAME, LOG_DATE, LOG_TIME, RECORD_NO",
        schema));
    if (!scan) return scan.status();
    std::vector<int64_t> copies;
    std::string previous[4];
    bool havePrevious = false;
    try {
        while (scan->Step()) {
            bool same = havePrevious;
            bool anyNull = false;
            for (int i = 0; i < 4; ++i) {
                // A NULL equals nothing, as in the import's look-up.
                if (scan->IsNull(i + 1)) anyNull = true;
                if (same && scan->TextView(i + 1) != previous[i]) same = false;
            }
            if (same && !anyNull) {
                copies.push_back(scan->Int64(0));
                continue;
            }
            for (int i = 0; i < 4; ++i) previous[i].assign(scan->TextView(i + 1));
            havePrevious = !anyNull;
        }
        *scan = Statement();
        if (copies.empty()) return int64_t{0};
        Result<Statement> del =
            db.Prepare(fmt::format("DELETE FROM {}.LOG WHERE RECORD_NO = ?1", schema));
        if (!del) return del.status();
        for (int64_t record : copies) {
            del->Reset();
            del->Bind(1, record);
            del->Run();
        }
    } catch (const Error& e) {
        return e.status();
    }
    // The count is the number of RECORD_NOs collected, each deleted by the reused statement.
    return static_cast<int64_t>(copies.size());
}

}  // namespace quill::store
