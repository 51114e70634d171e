// What the log grid reads: an order, the date filter and the equalities of the groups a row
// belongs to, as the WHERE and ORDER BY of statements on LOG.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "logview/log_columns.h"
#include "query/row_source.h"
#include "store/sqlite_db.h"

namespace quill::logview {

struct SortKey {
    int column = -1;  // grid column; -1 is RECORD_NO
    bool descending = false;
    bool operator==(const SortKey&) const = default;
};

// What rows are read, and in which order. Rows always end their order by RECORD_NO.
struct LogQuery {
    std::vector<SortKey> order;
    // Inclusive LOG_DATE range "yyyy-mm-dd" (the date filter); nullopt shows all data.
    std::optional<std::pair<std::string, std::string>> dateRange;
    // Equalities column = value (the groups a row belongs to); a Null cell matches NULL.
    std::vector<std::pair<int, query::Cell>> equals;

    // The WHERE part ("" when there is none) and its values in binding order.
    std::string Where(std::vector<query::Cell>& binds) const;
};

// The order of a grouped grid: the grouped columns first, outermost first, each in the
// direction the order gives it (ascending when the order does not name it), then the rest of
// the order.
std::vector<SortKey> GroupedOrder(const std::vector<SortKey>& order,
                                  const std::vector<int>& groups);

// Binds `cells` as parameters first..first+n-1.
void BindCells(store::Statement& stmt, const std::vector<query::Cell>& cells, int first = 1);

// The number of rows the query selects.
Result<int64_t> CountRows(store::Database& db, const LogQuery& query);

}  // namespace quill::logview
