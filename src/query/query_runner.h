// Runs the user's SQL: one or more SQLite statements over the active site's LOG and the
// other attached tables. A text that only reads is opened as a cursor whose rows are read as
// they are needed (a million-row result shows its first rows at once). A text that changes
// data runs in one transaction (unless the text manages its own) and its rows, if any, are
// held in memory.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/progress.h"
#include "base/status.h"
#include "query/row_source.h"
#include "store/sqlite_db.h"

namespace quill::query {

class QueryResult : public RowSource {
public:
    const std::vector<std::string>& ColumnNames() const override { return m_names; }
    bool Next(Row& row) override;
    // True when the rows are held in memory (the text changed data), false for a cursor.
    bool Buffered() const { return m_buffered; }
    // Rows changed by the text's statements (0 for a text that only reads).
    int64_t Changes() const { return m_changes; }
    // The statement the cursor reads (for interrupting it); null when buffered.
    sqlite3_stmt* handle() const { return m_stmt.handle(); }

private:
    friend Result<std::unique_ptr<QueryResult>> RunQuery(store::Database&, std::string_view,
                                                         Progress*);
    std::vector<std::string> m_names;
    store::Statement m_stmt;
    bool m_buffered = false;
    std::vector<Row> m_rows;  // buffered rows, or the first row of a cursor
    size_t m_next = 0;
    bool m_done = false;
    int64_t m_changes = 0;
};

// Runs `sql` on `db` and returns its last statement's result, positioned before its first
// row (which has already been computed, so the long part of a statement runs here).
// Failures: kInvalidArgument for a text without a statement, kCancelled when `progress` was
// cancelled or the connection interrupted, kDatabase for any other SQLite error (a syntax
// error, a macro left in the text). Nothing is changed when a text that changes data fails.
// REQUIRES: `db` outlives the result; the result is read by one thread at a time.
Result<std::unique_ptr<QueryResult>> RunQuery(store::Database& db, std::string_view sql,
                                              Progress* progress = nullptr);

}  // namespace quill::query
