/*
 * Deletes each record with one prepared statement, reset between bindings, inside one transaction;
 * an Error thrown by any step skips the commit and comes back as its status. An empty set commits
 * an empty transaction.
 */
#include "logview/delete_hits.h"

namespace quill::logview {

Status DeleteHits(store::Database& db, const std::set<int64_t>& records) {
    try {
        store::Transaction tx(db);
        store::Statement del = db.MustPrepare("DELETE FROM LOG WHERE RECORD_NO = ?");
        for (int64_t r : records) {
            del.Bind(1, r);
            del.Run();
            del.Reset();
        }
        return tx.Commit();
    } catch (const Error& e) {
        return e.status();
    }
}

}  // namespace quill::logview
