// Lets a long statement stop when the user cancels: while a CancelWatch lives, SQLite polls
// the progress object every few thousand steps and a cancelled one makes the running statement
// fail with SQLITE_INTERRUPT (Step throws quill::Error). A sort or a GROUP BY does all of its
// work inside one step, so checking between rows is not enough.
#pragma once

#include "base/progress.h"
#include "store/sqlite_db.h"

namespace quill::store {

class CancelWatch {
public:
    // `progress` may be null: then nothing is watched.
    CancelWatch(Database& db, Progress* progress);
    ~CancelWatch();
    CancelWatch(const CancelWatch&) = delete;
    CancelWatch& operator=(const CancelWatch&) = delete;

private:
    Database& m_db;
};

}  // namespace quill::store
