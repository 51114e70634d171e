/*
 * Counts the rows of a query for each distinct value of one column, using a single GROUP BY
 * statement ordered the way the query orders that column.
 */
#include "logview/log_groups.h"

#include "store/cancel_watch.h"

namespace quill::logview {

Result<std::vector<LogGroup>> ReadGroups(store::Database& db, const LogQuery& query, int column,
                                         Progress* progress) {
    bool desc = false;
    // The last sort key that names the column sets the direction.
    for (const SortKey& k : query.order)
        if (k.column == column) desc = k.descending;
    std::vector<query::Cell> binds;
    const std::string where = query.Where(binds);
    const std::string field = FieldOf(column);
    std::string sql = "SELECT " + field + ", COUNT(*) FROM LOG";
    if (!where.empty()) sql += " WHERE " + where;
    sql += " GROUP BY " + field + " ORDER BY " + field + (desc ? " DESC" : "");
    std::vector<LogGroup> groups;
    try {
        store::CancelWatch watch(db, progress);
        store::Statement stmt = db.MustPrepare(sql);
        BindCells(stmt, binds);
        query::Row row;
        while (stmt.Step()) {
            query::ReadRow(stmt, row);
            // row is reused on each step, so the value cell is moved out and the count is read
            // from the second cell.
            groups.push_back({std::move(row[0]), row[1].integer});
        }
    } catch (const Error& e) {
        // Any failure that happens while the caller has cancelled is reported as Cancelled rather
        // than as the database error.
        if (progress && progress->Cancelled()) return Status::Cancelled();
        return e.status();
    }
    return groups;
}

}  // namespace quill::logview
