// The group rows of a grouped log grid: the distinct values of a column among the rows of a
// query, each with its number of rows. A GROUP BY over the selection, so its cost grows with
// the table: run it off the user-interface thread.
#pragma once

#include <cstdint>
#include <vector>

#include "base/progress.h"
#include "base/status.h"
#include "logview/log_query.h"

namespace quill::logview {

struct LogGroup {
    query::Cell value;
    int64_t count = 0;
};

// The groups of `column` among the rows of `query`, in the order the query gives the column
// (descending when it sorts the column so, else ascending; NULL first going up). Cancelled
// when `progress` asks to stop, also in the middle of the statement.
Result<std::vector<LogGroup>> ReadGroups(store::Database& db, const LogQuery& query, int column,
                                         Progress* progress = nullptr);

}  // namespace quill::logview
