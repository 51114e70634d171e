// Checkpoints one attached table file on a thread of its own: a long run of commits (a
// bulk import) goes on while the committed pages are copied from the write-ahead log into
// the file, instead of waiting for each copy after its commit.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "store/sqlite_db.h"

namespace quill::store {

class WalCheckpointer {
public:
    // Turns the automatic checkpoint of `schema` off on `db` until Finish(). Without a file
    // of its own (an in-memory schema) or a connection of its own it does nothing, and the
    // automatic checkpoint stays.
    WalCheckpointer(Database& db, const std::string& schema);
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // A transaction was committed: its pages may be copied now.
    void Committed();
    // Copies what is left, ends the thread and turns the automatic checkpoint back on.
    void Finish();

private:
    void Run();

    Database& m_db;
    const std::string m_schema;
    Database m_own;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_pending = false;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace quill::store
