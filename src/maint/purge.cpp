/*
 * Deletes hits from LOG while holding the site's write lock for SiteWriter::Purge, kept until the
 * function returns. PurgeAll counts LOG and empties it with one DELETE. PurgeRange checks the
 * dates, counts the range, then repeats a DELETE limited to kStep rows inside one Transaction,
 * committing each time `batch` rows have gone and reporting through Progress.
 */
#include "maint/purge.h"

#include <algorithm>

#include "base/number_format.h"
#include "store/schema.h"
#include "store/site_lock.h"
#include "store/sqlite_db.h"

namespace quill::maint {

namespace {
// Rows per DELETE statement: Cancel is looked at between statements.
constexpr int64_t kStep = 250;
}  // namespace

Status ValidatePurgeRange(const Date& from, const Date& to) {
    // Dates are ordered by their ToString text, the same form bound against LOG_DATE; equal dates
    // pass.
    if (from.ToString() > to.ToString())
        return Status::Invalid(
            "The date parameters are invalid.  The beginning date cannot be after the ending "
            "date.");
    return Status::Ok();
}

Result<PurgeResult> PurgeAll(store::Database& db, Progress& progress) {
    Result<store::SiteWriteLock> lock =
        store::SiteWriteLock::AcquireFor(db, store::SiteWriter::Purge, &progress);
    if (!lock) return lock.status();
    PurgeResult r;
    auto count = db.QueryInt("SELECT count(*) FROM LOG");
    if (!count) return count.status();
    r.total = *count;
    progress.SetCaption("Purging:");
    progress.SetPercent(0);
    // Without a WHERE clause SQLite empties the table in one operation.
    QUILL_RETURN_IF_ERROR(
        db.Exec(std::string("DELETE FROM ") + store::Info(store::Table::Log).schema + ".LOG"));
    // Taken from the count made before the DELETE, under the same lock.
    r.deleted = r.total;
    progress.SetCount(r.deleted, r.total);
    progress.SetPercent(100);
    return r;
}

Result<PurgeResult> PurgeRange(store::Database& db, const Date& from, const Date& to,
                               Progress& progress, int64_t batch) {
    // Checked before waiting for the lock, so a bad range fails at once.
    QUILL_RETURN_IF_ERROR(ValidatePurgeRange(from, to));
    // The count and the deletions see one state of the table: no other writer meanwhile.
    Result<store::SiteWriteLock> lock =
        store::SiteWriteLock::AcquireFor(db, store::SiteWriter::Purge, &progress);
    if (!lock) return lock.status();
    PurgeResult r;
    const std::string first = from.ToString(), last = to.ToString();
    try {
        store::Statement count =
            db.MustPrepare("SELECT count(*) FROM LOG WHERE LOG_DATE BETWEEN ?1 AND ?2");
        count.Bind(1, first).Bind(2, last);
        r.total = count.Step() ? count.Int64(0) : 0;
        store::Statement del = db.MustPrepare(
            "DELETE FROM LOG WHERE RECORD_NO IN (SELECT RECORD_NO FROM LOG WHERE LOG_DATE BETWEEN "
            "?1 "
            "AND ?2 LIMIT ?3)");
        progress.SetCaption("Purging:");
        progress.SetPercent(0);
        store::Transaction tx(db);
        QUILL_RETURN_IF_ERROR(tx.status());
        int64_t sinceCommit = 0;
        for (;;) {
            // Looked at before every statement; a cancel breaks to the final commit, so what was
            // deleted stays deleted.
            if (progress.Cancelled()) {
                r.cancelled = true;
                break;
            }
            // Statements end exactly at a batch edge: with batch 3001, twelve of 250 make 3000,
            // then one of 1 brings sinceCommit to 3001 and commits.
            const int64_t want = std::min(kStep, batch - sinceCommit);
            del.Reset();
            del.Bind(1, first).Bind(2, last).Bind(3, want);
            del.Run();
            const int64_t n = db.Changes();
            r.deleted += n;
            sinceCommit += n;
            progress.Log("Purging: " + FormatCount(r.deleted) + " of " + FormatCount(r.total) +
                         " Records");
            progress.SetCount(r.deleted, r.total);
            // A total of zero skips the percent, avoiding a division by zero; the percent is held
            // at 100.
            if (r.total > 0)
                progress.SetPercent(
                    static_cast<int>(std::min<int64_t>(100, r.deleted * 100 / r.total)));
            // Fewer rows than asked means nothing of the range is left.
            if (n < want) break;
            if (sinceCommit >= batch) {
                progress.Log("Committing...");
                QUILL_RETURN_IF_ERROR(tx.CommitAndContinue());
                sinceCommit = 0;
            }
        }
        progress.Log("Committing...");
        QUILL_RETURN_IF_ERROR(tx.Commit());
    } catch (const Error& e) {
        return e.status();
    }
    return r;
}

}  // namespace quill::maint
