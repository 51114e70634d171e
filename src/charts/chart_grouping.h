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
    // Calls `emit` with each grouped row, in the grouping's order. The cells live until it
    // returns; in a Distinct grouping each value of a column is one cell, the same for every
    // row that holds it.
    void ForEach(const std::function<void(const RowView&)>& emit);

private:
    // The distinct values of one column, numbered from 0 in order of appearance; -1 is null.
    struct Values {
        TextIds ids;
        // rank[id + 1]: the place of the value in ascending order, null first (rank 0).
        std::vector<uint32_t> Ranks() const;
        // The values as cells in the order of `rank` (of Ranks): cells[rank[id + 1]].
        std::vector<query::Cell> Cells(const std::vector<uint32_t>& rank) const;
    };
    // The texts of a column for the rows not yet numbered, one after the other.
    struct Pending {
        std::string texts;
        std::vector<uint32_t> lengths;  // kNullLength for a null
    };
    struct Group {
        int64_t count = 0;
        int64_t whole = 0;
        double real = 0;
        bool any = false;
        bool isReal = false;
        int32_t least = -1;  // FirstMinSecond: id of the least value so far
    };

    size_t NumberedColumns() const;
    void NumberPending();
    void AddNumbered(const int32_t* ids, const query::Cell& value);
    void ForEachDistinct(const std::function<void(const RowView&)>& emit);

    Grouping m_grouping;
    size_t m_columns;
    std::vector<Values> m_values;
    std::vector<Pending> m_pending;            // per numbered column
    std::vector<query::Cell> m_pendingValues;  // SumByFirst: column 1 of the pending rows
    size_t m_pendingRows = 0;
    // Distinct: id + 1 of each value of every row, m_columns a row, a batch at a time.
    std::vector<std::vector<uint32_t>> m_slots;
    std::vector<Group> m_groups;  // the others: per id of column 0, plus one (null at 0)
};

}  // namespace quill::charts
