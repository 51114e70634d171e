#include "query/query_runner.h"

#include <sqlite3.h>

#include "query/row_source.h"
#include "store/site_lock.h"

namespace quill::query {

namespace {

Status SqlError(sqlite3* db, int rc) {
    if (rc == SQLITE_INTERRUPT) return Status::Cancelled("The query was interrupted");
    return store::SqliteStatus(rc, sqlite3_errmsg(db));
}

// Polled by SQLite while a statement runs: non-zero stops it with SQLITE_INTERRUPT.
int CancelCheck(void* arg) {
    return static_cast<Progress*>(arg)->Cancelled() ? 1 : 0;
}

bool OnlyBlanks(std::string_view s) {
    for (char c : s) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != ';') return false;
    }
    return true;
}

// Keeps the progress handler installed for one call and rolls back a transaction this
// runner began when the run fails.
class RunGuard {
public:
    RunGuard(sqlite3* db, Progress* progress) : m_db(db), m_progress(progress) {
        if (progress) sqlite3_progress_handler(db, 4000, CancelCheck, progress);
    }
    ~RunGuard() {
        if (m_began && !sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "ROLLBACK", 0, 0, 0);
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
    }
    Status BeginIfNeeded() {
        // A statement that changes data waits for the site's other writers (an import, a
        // purge) instead of failing on their lock.
        if (!m_lock.held()) {
            auto lock =
                store::SiteWriteLock::AcquireFor(m_db, store::SiteWriter::Query, m_progress);
            if (!lock) return lock.status();
            m_lock = std::move(*lock);
        }
        if (m_began || !sqlite3_get_autocommit(m_db)) return Status::Ok();
        int rc = sqlite3_exec(m_db, "BEGIN", 0, 0, 0);
        if (rc != SQLITE_OK) return SqlError(m_db, rc);
        m_began = true;
        return Status::Ok();
    }
    Status Commit() {
        if (!m_began) return Status::Ok();
        m_began = false;
        // The text may have ended the transaction itself.
        if (sqlite3_get_autocommit(m_db)) return Status::Ok();
        int rc = sqlite3_exec(m_db, "COMMIT", 0, 0, 0);
        if (rc != SQLITE_OK) {
            Status s = SqlError(m_db, rc);
            sqlite3_exec(m_db, "ROLLBACK", 0, 0, 0);
            return s;
        }
        return Status::Ok();
    }
    bool began() const { return m_began; }

private:
    sqlite3* m_db;
    Progress* m_progress;
    bool m_began = false;
    store::SiteWriteLock m_lock;  // released after the rollback or commit above
};

}  // namespace

bool QueryResult::Next(Row& row) {
    if (m_next < m_rows.size()) {
        row = std::move(m_rows[m_next++]);
        if (!m_buffered && m_next == m_rows.size()) {
            m_rows.clear();
            m_next = 0;
        }
        return true;
    }
    if (m_buffered || m_done || !m_stmt) return false;
    if (!m_stmt.Step()) {
        m_done = true;
        return false;
    }
    ReadRow(m_stmt, row);
    return true;
}

Result<std::unique_ptr<QueryResult>> RunQuery(store::Database& database, std::string_view sql,
                                              Progress* progress) {
    sqlite3* db = database.handle();
    auto result = std::unique_ptr<QueryResult>(new QueryResult);
    RunGuard guard(db, progress);

    std::string text(sql);
    const char* rest = text.c_str();
    const char* end = rest + text.size();
    bool any = false;
    while (rest < end && !OnlyBlanks(std::string_view(rest, static_cast<size_t>(end - rest)))) {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(db, rest, static_cast<int>(end - rest), &raw, &tail);
        if (rc != SQLITE_OK) return SqlError(db, rc);
        rest = tail;
        if (!raw) continue;  // a comment or an empty statement
        store::Statement stmt(raw);
        bool last = OnlyBlanks(std::string_view(rest, static_cast<size_t>(end - rest)));
        bool writes = !sqlite3_stmt_readonly(raw);
        if (writes) QUILL_RETURN_IF_ERROR(guard.BeginIfNeeded());
        any = true;

        if (last) {
            result->m_names.clear();
            for (int i = 0; i < sqlite3_column_count(raw); ++i) {
                result->m_names.push_back(sqlite3_column_name(raw, i));
            }
        }
        // Statements before the last, and a last one inside our transaction, run to the end.
        bool toEnd = !last || guard.began() || writes;
        int64_t before = sqlite3_total_changes64(db);
        for (;;) {
            rc = sqlite3_step(raw);
            if (rc == SQLITE_DONE) {
                if (last) result->m_done = true;
                break;
            }
            if (rc != SQLITE_ROW) return SqlError(db, rc);
            if (last) {
                Row row;
                ReadRow(stmt, row);
                result->m_rows.push_back(std::move(row));
                if (!toEnd) break;  // the cursor keeps the first row; the rest come on demand
            }
        }
        result->m_changes += sqlite3_total_changes64(db) - before;
        if (last) {
            result->m_buffered = toEnd;
            if (!toEnd) result->m_stmt = std::move(stmt);
        }
    }
    if (!any) return Status::Invalid("The query holds no statement");
    QUILL_RETURN_IF_ERROR(guard.Commit());
    return result;
}

}  // namespace quill::query
