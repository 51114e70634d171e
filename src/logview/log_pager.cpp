/*
 * Reads pages of the query's rows by keyset. Read turns the key values of a row whose position is
 * known into a chain of WHERE phases that together select the rows after it, or before it, in the
 * full order. Page starts from whichever anchor leaves fewer rows to skip, caches the result under
 * an LRU list, and keeps the page's first and last rows as new anchors. ChooseSource picks the
 * index every statement names, and it is chosen again whenever the count changes.
 */
#include "logview/log_pager.h"

#include <algorithm>

#include "base/status.h"

namespace quill::logview {

using query::Cell;
using query::CellType;
using query::Row;

namespace {

// A filtered read that selects at most this many rows walks the filter's index and sorts
// them; a larger one walks the order's index and tests the filter row by row.
constexpr int64_t kSmallSelection = 250000;

const char* IndexOf(int column) {
    return column < 0 ? nullptr : LogColumns()[column].index;
}

// RECORD_NO lands at cell 0 and grid column c at cell c+1, the offset Read uses to pull key values
// out of an anchor row.
std::string SelectList() {
    std::string s = "RECORD_NO";
    for (const LogColumn& c : LogColumns()) {
        s += ", ";
        s += c.field;
    }
    return s;
}

// reverse flips every key: {BYTES_TRANSFERRED desc, RECORD_NO asc} gives "BYTES_TRANSFERRED,
// RECORD_NO DESC".
std::string OrderBy(const std::vector<SortKey>& keys, bool reverse) {
    std::string orderBy;
    for (const SortKey& k : keys) {
        orderBy += orderBy.empty() ? "" : ", ";
        orderBy += FieldOf(k.column);
        orderBy += (k.descending != reverse) ? " DESC" : "";
    }
    return orderBy;
}

// One step of a keyset read: the rows that share the anchor's first keys and lie beyond it
// in the next key.
struct Phase {
    std::string where;
    std::vector<Cell> binds;
};

}  // namespace

LogPager::LogPager(store::Database& db, LogQuery query, int64_t count, int64_t pageRows)
    : m_db(db), m_query(std::move(query)), m_count(count), m_pageRows(pageRows) {
    m_keys = m_query.order;
    // Any RECORD_NO key in the order is dropped, and RECORD_NO ascending is appended as the last
    // key, the final tie-breaker that every keyset phase ends with. ChooseSource runs after this
    // because it reads m_keys.
    std::erase_if(m_keys, [](const SortKey& k) { return k.column < 0; });
    m_keys.push_back({-1, false});
    m_from = ChooseSource();
}

std::string LogPager::ChooseSource() const {
    const char* orderIndex = nullptr;
    // rowidOrder means the order is RECORD_NO alone; orderIndex is set only when exactly one other
    // key precedes RECORD_NO and its column has an index.
    bool rowidOrder = m_keys.size() == 1;
    if (m_keys.size() == 2) orderIndex = IndexOf(m_keys[0].column);
    const char* filterIndex = nullptr;
    // The date filter takes precedence; otherwise the index of the last equality's column is used,
    // which may be nullptr.
    if (m_query.dateRange)
        filterIndex = "ByDate";
    else if (!m_query.equals.empty())
        filterIndex = IndexOf(m_query.equals.back().first);
    bool filtered = m_query.dateRange || !m_query.equals.empty();

    std::string from = "LOG";
    auto hint = [&](const char* index) { return from + " INDEXED BY " + index; };
    if (!filtered) {
        if (orderIndex) return hint(orderIndex);
        return from;
    }
    if (orderIndex && filterIndex && std::string_view(orderIndex) == filterIndex)
        return hint(orderIndex);
    // With a date filter and an order by FILE_NAME alone, 1,000 selected rows give LOG INDEXED BY
    // ByDate, and 1,000,000 give LOG INDEXED BY ByFileName.
    bool small = m_count <= kSmallSelection;
    if ((small || (!orderIndex && !rowidOrder)) && filterIndex) return hint(filterIndex);
    if (orderIndex) return hint(orderIndex);
    // An order on RECORD_NO alone with a large selection keeps every index out of the statement.
    if (rowidOrder) return from + " NOT INDEXED";
    return from;
}

std::vector<Row> LogPager::Read(const Row* anchor, bool reverse, int64_t skip, int64_t limit) {
    std::vector<Cell> filterBinds;
    std::string filter = m_query.Where(filterBinds);

    const std::string orderBy = OrderBy(m_keys, reverse);

    // The phases in the order their rows come.
    std::vector<Phase> phases;
    if (!anchor) {
        phases.push_back({});
    } else {
        // Phase j keeps keys 0..j-1 equal to the anchor and moves past it in key j; going from the
        // last key to the first yields the phases in the order their rows sort. For keys
        // {BYTES_TRANSFERRED desc, RECORD_NO asc}, an anchor with 500 and 42, read forward:
        // BYTES_TRANSFERRED IS 500 AND RECORD_NO > 42, then BYTES_TRANSFERRED < 500, then
        // BYTES_TRANSFERRED IS NULL.
        for (size_t j = m_keys.size(); j-- > 0;) {
            Phase p;
            for (size_t i = 0; i < j; ++i) {
                int col = m_keys[i].column;
                // IS rather than = so that a NULL anchor value still matches its own rows.
                p.where += std::string(FieldOf(col)) + " IS ? AND ";
                p.binds.push_back((*anchor)[static_cast<size_t>(col + 1)]);
            }
            int col = m_keys[j].column;
            const Cell& v = (*anchor)[static_cast<size_t>(col + 1)];
            std::string field = FieldOf(col);
            bool down = m_keys[j].descending != reverse;
            if (!down) {
                // Ascending: NULL comes first, so everything not NULL follows it.
                if (v.type == CellType::Null) {
                    p.where += field + " IS NOT NULL";
                } else {
                    p.where += field + " > ?";
                    p.binds.push_back(v);
                }
                phases.push_back(std::move(p));
            } else {
                if (v.type == CellType::Null) continue;  // NULL is last going down
                Phase nulls = p;
                p.where += field + " < ?";
                p.binds.push_back(v);
                phases.push_back(std::move(p));
                // RECORD_NO gets no NULL phase.
                if (col >= 0) {
                    nulls.where += field + " IS NULL";
                    phases.push_back(std::move(nulls));
                }
            }
        }
    }

    std::vector<Row> rows;
    for (const Phase& phase : phases) {
        if (static_cast<int64_t>(rows.size()) >= limit) break;
        std::string where = filter;
        if (!phase.where.empty()) where += (where.empty() ? "" : " AND ") + phase.where;
        std::vector<Cell> binds = filterBinds;
        // Filter values come first, then the phase's values, matching the order of their
        // placeholders in where.
        binds.insert(binds.end(), phase.binds.begin(), phase.binds.end());
        std::string tail = where.empty() ? std::string() : " WHERE " + where;

        // A phase with no more rows than remain to be skipped is counted and passed over whole;
        // what is left of skip becomes the OFFSET of the first phase that reaches past it.
        if (skip > 0) {
            store::Statement count = m_db.MustPrepare("SELECT COUNT(*) FROM " + m_from + tail);
            BindCells(count, binds);
            int64_t n = count.Step() ? count.Int64(0) : 0;
            if (n <= skip) {
                skip -= n;
                continue;
            }
        }
        std::string sql = "SELECT " + SelectList() + " FROM " + m_from + tail + " ORDER BY " +
                          orderBy + " LIMIT ? OFFSET ?";
        store::Statement stmt = m_db.MustPrepare(sql);
        BindCells(stmt, binds);
        // BindCells used parameters 1..binds.size(), so LIMIT and OFFSET take the next two.
        int next = static_cast<int>(binds.size()) + 1;
        stmt.Bind(next, limit - static_cast<int64_t>(rows.size()));
        stmt.Bind(next + 1, skip);
        skip = 0;
        while (stmt.Step()) {
            rows.emplace_back();
            query::ReadRow(stmt, rows.back());
        }
    }
    return rows;
}

store::Statement LogPager::SelectAll() {
    std::vector<Cell> binds;
    std::string where = m_query.Where(binds);
    std::string sql = "SELECT " + SelectList() + " FROM " + m_from +
                      (where.empty() ? std::string() : " WHERE " + where) + " ORDER BY " +
                      OrderBy(m_keys, false);
    store::Statement stmt = m_db.MustPrepare(sql);
    BindCells(stmt, binds);
    return stmt;
}

const std::vector<Row>& LogPager::Page(int64_t page) {
    auto found = m_pages.find(page);
    if (found != m_pages.end()) {
        m_lru.remove(page);
        m_lru.push_front(page);
        return found->second;
    }
    // The last page is short: with 450 rows and 200 per page, page 2 has first 400 and n 50.
    int64_t first = page * m_pageRows;
    int64_t n = std::min(m_pageRows, m_count - first);

    // Start from the nearest row of known position, before or after the page.
    int64_t forwardSkip = first;
    const Row* before = nullptr;
    // before is the last anchor ahead of first, and the rows between it and the page are skipped;
    // an anchor at 399 gives forwardSkip 0 for first 400. Without an anchor, the read starts at
    // row 0 and skips first rows.
    auto after = m_anchors.lower_bound(first);
    if (after != m_anchors.begin()) {
        auto prev = std::prev(after);
        before = &prev->second;
        forwardSkip = first - prev->first - 1;
    }
    const Row* behind = nullptr;
    int64_t backwardSkip = m_count - (first + n);
    // behind is the first anchor past the page's last row; without one, the reverse read starts
    // from the query's last row.
    auto next = m_anchors.upper_bound(first + n - 1);
    if (next != m_anchors.end()) {
        behind = &next->second;
        backwardSkip = next->first - (first + n);
    }

    std::vector<Row> rows;
    // The nearer start is used, and forward wins a tie; a reverse read returns its rows last
    // first, hence the reversal.
    if (backwardSkip < forwardSkip) {
        rows = Read(behind, true, backwardSkip, n);
        std::reverse(rows.begin(), rows.end());
    } else {
        rows = Read(before, false, forwardSkip, n);
    }
    if (!rows.empty()) {
        // Anchors are only starting points: forget them all rather than let them grow.
        if (m_anchors.size() > 4000) m_anchors.clear();
        m_anchors[first] = rows.front();
        // A short read places the last anchor at the last row actually read.
        m_anchors[first + static_cast<int64_t>(rows.size()) - 1] = rows.back();
    }
    // Evicts the least recently used page before inserting, so at most kCachedPages are held;
    // pointers RowAt gave out into an evicted page no longer hold.
    if (m_pages.size() >= kCachedPages) {
        m_pages.erase(m_lru.back());
        m_lru.pop_back();
    }
    m_lru.push_front(page);
    return m_pages.emplace(page, std::move(rows)).first->second;
}

const Row* LogPager::RowAt(int64_t position) {
    if (position < 0 || position >= m_count) return nullptr;
    const std::vector<Row>& rows = Page(position / m_pageRows);
    size_t at = static_cast<size_t>(position % m_pageRows);
    // Also nullptr when the page came back shorter than expected.
    return at < rows.size() ? &rows[at] : nullptr;
}

void LogPager::Invalidate(int64_t newCount) {
    m_pages.clear();
    m_lru.clear();
    m_anchors.clear();
    m_count = newCount;
    // Chosen again because the count decides between the filter's index and the order's index.
    m_from = ChooseSource();
}

}  // namespace quill::logview
