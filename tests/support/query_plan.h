// What SQLite will do with a statement: the lines of EXPLAIN QUERY PLAN joined by "\n"
// ("SCAN LOG USING INDEX ByDate", "USE TEMP B-TREE FOR ORDER BY", ...). Tests check the plan
// rather than the text of the statement, so they hold however the statement is written.
#pragma once

#include <sqlite3.h>

#include <string>

#include "store/sqlite_db.h"

namespace quill::test {

// Parameters left unbound do not change the plan.
inline std::string QueryPlan(store::Database& db, const std::string& sql) {
    store::Statement plan = db.MustPrepare("EXPLAIN QUERY PLAN " + sql);
    std::string lines;
    while (plan.Step()) lines += (lines.empty() ? "" : "\n") + plan.Text(3);
    return lines;
}

// The plan of a prepared statement.
inline std::string QueryPlan(store::Database& db, const store::Statement& stmt) {
    return QueryPlan(db, sqlite3_sql(stmt.handle()));
}

}  // namespace quill::test
