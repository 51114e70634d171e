// The grouping and ordering of a chart's rows, done in memory. The chart statements read the
// hits of the date range as the date index gives them; grouping and sorting a million of them
// in SQLite costs a temporary B-tree, while a pass that numbers the distinct values and sorts
// small integers gives the same rows in a fraction of the time. No Qt.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/text_ids.h"
#include "query/row_source.h"

namespace quill::charts {

// Up to three cells of a row, by pointer (a missing column reads as null).
struct RowView {
    static constexpr size_t kMaxColumns = 3;
    const query::Cell* cells[kMaxColumns] = {};
    size_t size = 0;
    const query::Cell& At(size_t col) const;
    static RowView Of(const query::Row& row);
};

enum class Grouping {
    None,            // the rows as they come
    Distinct,        // the distinct rows, in ascending order of all columns
    CountByFirst,    // per value of column 0: the value and how many of its rows are not null;
                     // the largest count first, equal counts by value
    SumByFirst,      // per value of column 0: the value and the sum of column 1 (null when it
                     // holds only nulls); the largest sum first, equal sums by value
    FirstMinSecond,  // per value of column 0: the value and the least non-null column 1
};

// What SQLite would give for the same clauses: nulls are one value that sorts before every
// text, texts compare byte by byte, and the columns read here (text affinity) hold only text
// or null, so a number is taken by its text.
class RowGrouper {
public:
    RowGrouper(Grouping grouping, size_t columns);
    void Add(const RowView& row);
    // Calls `emit` with each grouped row, in the grouping's order.
    void ForEach(const std::function<void(const RowView&)>& emit) const;

private:
    // The distinct values of one column, numbered from 0 in order of appearance; -1 is null.
    struct Values {
        TextIds ids;
        int32_t Id(const query::Cell& cell);
        // cells[id + 1]: the value as a cell, null at 0.
        std::vector<query::Cell> Cells() const;
        // rank[id + 1]: the place of the value in ascending order, null first (rank 0).
        std::vector<uint32_t> Ranks() const;
    };
    struct Group {
        int64_t count = 0;
        int64_t whole = 0;
        double real = 0;
        bool any = false;
        bool isReal = false;
        int32_t least = -1;  // FirstMinSecond: id of the least value so far
    };

    Grouping m_grouping;
    size_t m_columns;
    std::vector<Values> m_values;
    std::vector<int32_t> m_ids;   // Distinct: the ids of every row, m_columns a row
    std::vector<Group> m_groups;  // the others: per id of column 0, plus one (null at 0)
};

}  // namespace quill::charts
