// Reads for the log grid on a thread of its own, with a connection of its own: the row count
// of a query, the groups of a column and pages of rows. The grid asks and goes on; each
// answer comes back through `deliver`, called on the reader's thread, so the window never
// waits on a statement whose cost grows with the table.
//
// Requests run one at a time, newest first within a kind of work the caller marks as
// replaceable (rows of one pager: only the latest window matters). Cancel() drops what is
// queued and interrupts what runs.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/status.h"
#include "logview/log_groups.h"
#include "logview/log_pager.h"

namespace quill::logview {

class LogReader {
public:
    using Connector = std::function<Result<store::Database>()>;

    struct Answer {
        enum class Kind { Count, Groups, Rows } kind = Kind::Count;
        uint64_t ticket = 0;           // what the request returned
        uint64_t tag = 0;              // the caller's own mark, given back
        Status status;                 // not OK: the request failed (Cancelled when interrupted)
        int64_t count = 0;             // Count
        std::vector<LogGroup> groups;  // Groups
        int64_t first = 0;             // Rows: position of rows[0]
        std::vector<query::Row> rows;  // Rows
    };
    using Deliver = std::function<void(Answer)>;

    // Opens the connection on the reader's thread when the first request comes.
    LogReader(Connector connect, Deliver deliver);
    ~LogReader();  // interrupts, and waits for the thread
    LogReader(const LogReader&) = delete;
    LogReader& operator=(const LogReader&) = delete;

    uint64_t Count(const LogQuery& query, uint64_t tag = 0);
    uint64_t Groups(const LogQuery& query, int column, uint64_t tag = 0);
    // `n` rows from position `first` of `query` (whose row count is `count`), read through
    // the pager `pagerId` (kept between requests, so reading on is cheap). A queued request
    // of the same pager is replaced by this one.
    uint64_t Rows(uint64_t pagerId, const LogQuery& query, int64_t count, int64_t first, int64_t n,
                  uint64_t tag = 0);
    // Drops every queued request and interrupts the one running; forgets the pagers (the
    // table may change now). Their answers do not come.
    void Cancel();
    // True while a request is queued or running.
    bool Busy() const;

private:
    struct Request {
        Answer::Kind kind;
        uint64_t ticket;
        uint64_t tag;
        LogQuery query;
        int column = 0;
        uint64_t pagerId = 0;
        int64_t count = 0, first = 0, n = 0;
    };
    uint64_t Enqueue(Request request);
    void Run();
    Answer Serve(const Request& request);

    Connector m_connect;
    Deliver m_deliver;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Request> m_queue;
    bool m_running = false;  // a request is being served
    bool m_stop = false;
    uint64_t m_nextTicket = 1;
    uint64_t m_epoch = 0;             // Cancel() moves it on; answers of older epochs are dropped
    store::Database* m_db = nullptr;  // the thread's connection, for Interrupt()
    bool m_forgetPagers = false;
    // Used on the reader's thread only: pagers by id, with the time each was last used.
    struct KeptPager {
        std::unique_ptr<LogPager> pager;
        uint64_t used = 0;
    };
    std::map<uint64_t, KeptPager> m_pagers;
    uint64_t m_uses = 0;
    std::thread m_thread;
};

}  // namespace quill::logview
