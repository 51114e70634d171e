#include "store/wal_checkpointer.h"

#include <pthread.h>
#include <sqlite3.h>

namespace quill::store {

WalCheckpointer::WalCheckpointer(Database& db, const std::string& schema)
    : m_db(db), m_schema(schema) {
    const char* file = sqlite3_db_filename(db.handle(), schema.c_str());
    if (!file || !*file) return;
    Result<Database> own = Database::Open(file);
    if (!own) return;
    m_own = std::move(*own);
    // A connection joins the write-ahead log when it first reads the file.
    if (!m_own.Exec("PRAGMA journal_mode=WAL").ok() ||
        !m_db.Exec("PRAGMA " + m_schema + ".wal_autocheckpoint = 0").ok()) {
        m_own = Database();
        return;
    }
    m_thread = std::thread([this] {
        pthread_setname_np(pthread_self(), "quill-ckpt");
        Run();
    });
}

WalCheckpointer::~WalCheckpointer() {
    Finish();
}

void WalCheckpointer::Committed() {
    if (!m_thread.joinable()) return;
    {
        std::lock_guard lock(m_mutex);
        m_pending = true;
    }
    m_wake.notify_one();
}

void WalCheckpointer::Run() {
    for (;;) {
        bool stop;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_pending || m_stop; });
            m_pending = false;
            stop = m_stop;
        }
        // PASSIVE: copies what no reader still needs and never waits for the writer. A
        // failure leaves the pages in the log, where the next checkpoint finds them.
        sqlite3_wal_checkpoint_v2(m_own.handle(), "main", SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                  nullptr);
        if (stop) return;
    }
}

void WalCheckpointer::Finish() {
    if (!m_thread.joinable()) return;
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
    m_own = Database();
    (void)m_db.Exec("PRAGMA " + m_schema + ".wal_autocheckpoint = 1000");
}

}  // namespace quill::store
