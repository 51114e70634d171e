// Paged reading of the hit table LOG in any order, without ever holding the table: rows are
// fetched a page at a time by keyset (the order's key of a known row plus RECORD_NO) so that
// an order that has an index is read straight from that index, and the pages last used are
// cached. Used by the log grid, its groups and Save Grid.
//
// REQUIRES: every call on the thread that owns `db`; `db` has LOG attached.
// Its reads throw quill::Error when the database fails: a row stream, one of the two ways
// through of base/status.h (the log reader and Save Grid catch).
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "logview/log_query.h"
#include "query/row_source.h"
#include "store/sqlite_db.h"

namespace quill::logview {

// Rows of a query: RECORD_NO first, then the grid's columns.
class LogPager {
public:
    static constexpr int64_t kPageRows = 200;
    static constexpr size_t kCachedPages = 48;

    // `count` is the query's row count (CountRows).
    LogPager(store::Database& db, LogQuery query, int64_t count, int64_t pageRows = kPageRows);

    int64_t Count() const { return m_count; }
    const LogQuery& Query() const { return m_query; }
    // The row at a position 0..Count()-1; nullptr when out of range. The pointer stays valid
    // until the next call. Throws quill::Error when the database fails.
    const query::Row* RowAt(int64_t position);
    // Drops every cached page (after the table changed underneath).
    void Invalidate(int64_t newCount);

    // The rows after `anchor` (a row this pager returned; nullptr: from the first row), at
    // most `limit`: streaming every row of the query in order (exports).
    std::vector<query::Row> ReadAfter(const query::Row* anchor, int64_t limit) {
        return Read(anchor, false, 0, limit);
    }

    // One statement that reads every row of the query in order (not yet stepped): what an
    // export streams, sorted once by the database however large the result.
    store::Statement SelectAll();

    // The table source of the statements ("LOG INDEXED BY ByDate", …), for tests.
    const std::string& Source() const { return m_from; }

private:
    // Rows after (or before, reverse) the anchor row, skipping `skip` of them, at most `limit`.
    // No anchor starts at the first (last) row.
    std::vector<query::Row> Read(const query::Row* anchor, bool reverse, int64_t skip,
                                 int64_t limit);
    const std::vector<query::Row>& Page(int64_t page);
    std::string ChooseSource() const;

    store::Database& m_db;
    LogQuery m_query;
    std::vector<SortKey> m_keys;  // the order with RECORD_NO appended
    std::string m_from;           // "FROM LOG INDEXED BY …"
    int64_t m_count;
    int64_t m_pageRows;
    std::unordered_map<int64_t, std::vector<query::Row>> m_pages;
    std::list<int64_t> m_lru;
    // Rows whose position is known (the first and last of every page read): the starting
    // points of later reads.
    std::map<int64_t, query::Row> m_anchors;
};

}  // namespace quill::logview
