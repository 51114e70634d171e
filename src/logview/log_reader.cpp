/*
 * Runs the grid's reads on one worker thread that owns the connection and the kept pagers. Count,
 * Groups and Rows fill a Request for Enqueue, which stamps a ticket and queues it under m_mutex;
 * Run takes requests in queue order, opens the connection on first use, calls Serve and hands the
 * Answer to the deliver callback. m_epoch, moved on by Cancel, marks when each request was taken,
 * so answers finishing after a Cancel, or while stopping, are dropped.
 */
#include "logview/log_reader.h"

#include <algorithm>
#include <optional>

namespace quill::logview {

namespace {

// Pagers kept between requests: each caches up to LogPager::kCachedPages pages.
constexpr size_t kKeptPagers = 6;

}  // namespace

LogReader::LogReader(Connector connect, Deliver deliver)
    : m_connect(std::move(connect)), m_deliver(std::move(deliver)) {
    // Started in the body, so every member Run reads is already built.
    m_thread = std::thread([this] { Run(); });
}

LogReader::~LogReader() {
    {
        // One lock covers stop, queue and interrupt, so Run sees them together; an interrupted
        // statement's answer is then dropped because m_stop is set.
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_queue.clear();
        if (m_db) m_db->Interrupt();
    }
    m_wake.notify_all();
    // Returns once Run has left its loop and closed the connection on its own thread.
    m_thread.join();
}

uint64_t LogReader::Count(const LogQuery& query, uint64_t tag) {
    Request r{};
    r.kind = Answer::Kind::Count;
    r.tag = tag;
    r.query = query;
    return Enqueue(std::move(r));
}

uint64_t LogReader::Groups(const LogQuery& query, int column, uint64_t tag) {
    Request r{};
    r.kind = Answer::Kind::Groups;
    r.tag = tag;
    r.query = query;
    r.column = column;
    return Enqueue(std::move(r));
}

uint64_t LogReader::Rows(uint64_t pagerId, const LogQuery& query, int64_t count, int64_t first,
                         int64_t n, uint64_t tag) {
    Request r{};
    r.kind = Answer::Kind::Rows;
    r.tag = tag;
    r.query = query;
    r.pagerId = pagerId;
    r.count = count;
    r.first = first;
    r.n = n;
    return Enqueue(std::move(r));
}

uint64_t LogReader::Enqueue(Request request) {
    uint64_t ticket;
    {
        std::lock_guard lock(m_mutex);
        // Tickets start at 1 and grow by one per request under the lock, so they are unique across
        // calling threads.
        ticket = request.ticket = m_nextTicket++;
        // Only queued Rows requests of the same pager are dropped; one already running still
        // finishes and is delivered. The dropped tickets never get an answer.
        if (request.kind == Answer::Kind::Rows)
            std::erase_if(m_queue, [&](const Request& q) {
                return q.kind == Answer::Kind::Rows && q.pagerId == request.pagerId;
            });
        m_queue.push_back(std::move(request));
    }
    m_wake.notify_all();
    return ticket;
}

void LogReader::Cancel() {
    std::lock_guard lock(m_mutex);
    m_queue.clear();
    // Requests taken before this call keep the old epoch, so Run drops their answers. The pagers
    // are cleared by the reader's thread on its next request, as only that thread touches
    // m_pagers.
    ++m_epoch;
    m_forgetPagers = true;
    if (m_running && m_db) m_db->Interrupt();
}

bool LogReader::Busy() const {
    std::lock_guard lock(m_mutex);
    return m_running || !m_queue.empty();
}

void LogReader::Run() {
    std::optional<store::Database> db;
    for (;;) {
        Request request;
        uint64_t epoch;
        {
            std::unique_lock lock(m_mutex);
            // Cleared on every pass, so Busy() turns false only while the thread waits with an
            // empty queue.
            m_running = false;
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_stop) break;
            request = std::move(m_queue.front());
            m_queue.pop_front();
            m_running = true;
            epoch = m_epoch;
            if (m_forgetPagers) {
                m_pagers.clear();
                m_forgetPagers = false;
            }
        }
        Answer answer;
        // When opening fails, this request gets the failure as its status, db stays empty and the
        // next request tries again.
        if (!db) {
            Result<store::Database> opened = m_connect();
            if (opened.ok()) {
                db.emplace(std::move(*opened));
                std::lock_guard lock(m_mutex);
                // Published under the lock so Cancel and the destructor can interrupt it from
                // other threads.
                m_db = &*db;
            } else {
                answer.status = opened.status();
            }
        }
        if (db) {
            answer = Serve(request);
            // An interruption meant for the statement before this one can reach this one:
            // a request that is still wanted runs again.
            if (answer.status.code() == StatusCode::kCancelled) {
                bool wanted;
                {
                    std::lock_guard lock(m_mutex);
                    wanted = epoch == m_epoch && !m_stop;
                }
                // Retried once only; a second kCancelled is delivered as it is.
                if (wanted) answer = Serve(request);
            }
        }
        answer.kind = request.kind;
        answer.ticket = request.ticket;
        answer.tag = request.tag;
        {
            std::lock_guard lock(m_mutex);
            if (epoch != m_epoch || m_stop) continue;
        }
        // Called outside the lock, so deliver may call Count, Rows or Cancel without deadlocking
        // on m_mutex.
        m_deliver(std::move(answer));
    }
    std::lock_guard lock(m_mutex);
    // m_db is cleared under the lock before the connection closes, so no Interrupt reaches a
    // closed connection.
    m_db = nullptr;
    m_pagers.clear();
    db.reset();
}

LogReader::Answer LogReader::Serve(const Request& request) {
    Answer answer;
    answer.kind = request.kind;
    store::Database& db = *m_db;
    try {
        switch (request.kind) {
            case Answer::Kind::Count:
                if (Result<int64_t> count = CountRows(db, request.query); count.ok())
                    answer.count = *count;
                else
                    answer.status = count.status();
                break;
            case Answer::Kind::Groups: {
                auto groups = ReadGroups(db, request.query, request.column);
                if (!groups.ok()) {
                    answer.status = groups.status();
                    break;
                }
                answer.groups = std::move(*groups);
                break;
            }
            case Answer::Kind::Rows: {
                // operator[] makes an empty entry for a new id; the pager is rebuilt when its row
                // count differs from the request's.
                KeptPager& kept = m_pagers[request.pagerId];
                if (!kept.pager || kept.pager->Count() != request.count)
                    kept.pager = std::make_unique<LogPager>(db, request.query, request.count);
                kept.used = ++m_uses;
                // At most kKeptPagers (6) stay: a seventh evicts the one with the smallest use
                // stamp. The pager just used holds the newest stamp, so `kept` stays valid.
                if (m_pagers.size() > kKeptPagers) {
                    auto oldest = std::min_element(
                        m_pagers.begin(), m_pagers.end(),
                        [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
                    m_pagers.erase(oldest);
                }
                answer.first = request.first;
                // Clamped to the row count: count 100, first 90, n 20 gives end 100 and 10 rows; a
                // null row from the pager ends the page early.
                const int64_t end = std::min(request.count, request.first + request.n);
                for (int64_t pos = request.first; pos < end; ++pos) {
                    const query::Row* row = kept.pager->RowAt(pos);
                    if (!row) break;
                    answer.rows.push_back(*row);
                }
                break;
            }
        }
    } catch (const Error& e) {
        answer.status = e.status();
    }
    // SQLite reports an interruption as an error of the statement (kCancelled).
    if (answer.status.code() == StatusCode::kCancelled) answer.status = Status::Cancelled();
    return answer;
}

}  // namespace quill::logview
