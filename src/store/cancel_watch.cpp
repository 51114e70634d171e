/*
 * Installs a SQLite progress handler for the object's lifetime and removes it on destruction.
 */
#include "store/cancel_watch.h"

#include <sqlite3.h>

namespace quill::store {

CancelWatch::CancelWatch(Database& db, Progress* progress) : m_db(db) {
    if (!progress) return;
    // Called every 4000 virtual machine steps; a nonzero return interrupts the running statement.
    sqlite3_progress_handler(
        db.handle(), 4000, [](void* p) { return static_cast<Progress*>(p)->Cancelled() ? 1 : 0; },
        progress);
}

CancelWatch::~CancelWatch() {
    sqlite3_progress_handler(m_db.handle(), 0, nullptr, nullptr);
}

}  // namespace quill::store
