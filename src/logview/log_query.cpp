/*
 * Builds the SQL pieces the log readers share: the WHERE text with its bound values, the grouped
 * sort order, parameter binding and the row count.
 */
#include "logview/log_query.h"

#include <algorithm>

namespace quill::logview {

using query::Cell;
using query::CellType;

std::string LogQuery::Where(std::vector<Cell>& binds) const {
    std::string where;
    auto add = [&](const std::string& term) {
        where += where.empty() ? "" : " AND ";
        where += term;
    };
    if (dateRange) {
        // LOG_DATE is compared as yyyy-mm-dd text, whose string order is date order, with both
        // ends included.
        add("LOG_DATE >= ? AND LOG_DATE <= ?");
        binds.push_back(Cell::Text(dateRange->first));
        binds.push_back(Cell::Text(dateRange->second));
    }
    for (const auto& [column, value] : equals) {
        // IS rather than =, so a Null cell selects the rows whose value is NULL; only field names
        // go into the text, and every value is bound.
        add(std::string(FieldOf(column)) + " IS ?");
        binds.push_back(value);
    }
    return where;
}

std::vector<SortKey> GroupedOrder(const std::vector<SortKey>& order,
                                  const std::vector<int>& groups) {
    std::vector<SortKey> grouped;
    // Order {BYTES_TRANSFERRED desc, COUNTRY_NAME desc} with groups {COUNTRY_NAME} gives
    // {COUNTRY_NAME desc, BYTES_TRANSFERRED desc}; a group the order does not name sorts
    // ascending.
    for (int g : groups) {
        bool desc = false;
        for (const SortKey& k : order)
            if (k.column == g) desc = k.descending;
        grouped.push_back({g, desc});
    }
    for (const SortKey& k : order)
        if (std::find(groups.begin(), groups.end(), k.column) == groups.end()) grouped.push_back(k);
    return grouped;
}

void BindCells(store::Statement& stmt, const std::vector<Cell>& cells, int first) {
    int i = first;
    for (const Cell& c : cells) {
        switch (c.type) {
            case CellType::Null:
                stmt.BindNull(i);
                break;
            case CellType::Integer:
                stmt.Bind(i, c.integer);
                break;
            case CellType::Float:
                stmt.Bind(i, c.real);
                break;
            case CellType::Text:
                stmt.Bind(i, c.text);
                break;
            case CellType::Blob:
                // Blob bytes are carried in the text member.
                stmt.BindBlob(i, c.text.data(), c.text.size());
                break;
        }
        ++i;
    }
}

Result<int64_t> CountRows(store::Database& db, const LogQuery& query) {
    return CatchToStatus([&]() -> Result<int64_t> {
        std::vector<Cell> binds;
        std::string where = query.Where(binds);
        std::string sql = "SELECT COUNT(*) FROM LOG";
        // The date filter counts through ByDate; with no filter at all, the statement is a bare
        // COUNT(*) over LOG.
        if (query.dateRange) sql += " INDEXED BY ByDate";
        if (!where.empty()) sql += " WHERE " + where;
        store::Statement stmt = db.MustPrepare(sql);
        BindCells(stmt, binds);
        return stmt.Step() ? stmt.Int64(0) : 0;
    });
}

}  // namespace quill::logview
