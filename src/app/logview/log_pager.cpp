/*
 * Turns a LogQuery into SQL over the LOG table and reads its rows a page at a time.
 * LogQuery::Where builds the filter and BindCells binds its values. LogPager keeps the sort keys
 * with RECORD_NO added last, so every row has one place in the order, and picks an index hint from
 * the order, the filter and the row count. Page() serves cached pages in LRU order. Otherwise it
 * starts from the nearest remembered row (an anchor) before or after the page, and Read()
 * continues past that row with keyset phases instead of a long OFFSET. Invalidate() must follow
 * any change to the table, because the cached pages, the anchors and the hint all depend on the
 * count.
 */
#include "app/logview/log_pager.h"

#include <algorithm>

#include "base/status.h"

namespace quill::app {

using query::Cell;
using query::CellType;
using query::Row;

namespace {

// A filtered read that selects at most this many rows walks the filter's index and sorts
// them; a larger one walks the order's index and tests the filter row by row.
constexpr int64_t kSmallSelection = 250000;

// A negative column stands for RECORD_NO, the tie-breaking key the pager adds to every order.
std::string FieldOf(int column) {
    return column < 0 ? std::string("RECORD_NO") : std::string(LogColumns()[column].field);
}

const char* IndexOf(int column) {
    return column < 0 ? nullptr : LogColumns()[column].index;
}

// RECORD_NO comes first, so the cell of grid column c sits at c + 1 in a read row; Read() relies
// on this when it takes key values from an anchor.
std::string SelectList() {
    std::string s = "RECORD_NO";
    for (const LogColumn& c : LogColumns()) {
        s += ", ";
        s += c.field;
    }
    return s;
}

// One step of a keyset read: the rows that share the anchor's first keys and lie beyond it
// in the next key.
struct Phase {
    std::string where;
    std::vector<Cell> binds;
};

}  // namespace

const std::vector<LogColumn>& LogColumns() {
    static const std::vector<LogColumn> columns = {
        {"USER_NAME", "User", "ByDomain", false},
        {"DOMAIN_COUNTRY", "Domain", "ByCountry", false},
        {"COUNTRY_NAME", "Country", "ByCountryName", false},
        {"LOG_DATE", "Date", "ByDate", false},
        {"LOG_TIME", "Time", nullptr, false},
        {"FILE_NAME", "File or Document", "ByFileName", false},
        {"FILE_TYPE", "File Type", "ByFileType", false},
        {"BYTES_TRANSFERRED", "Bandwidth", "ByBytesTransferred", true},
        {"RESULT_CODE", "Result", "ByResultCode", false},
        {"REFERRER", "Referrer", "ByReferrer", false},
        {"PLATFORM", "Platform", "ByPlatform", false},
    };
    return columns;
}

int LogColumnOf(std::string_view field) {
    const auto& cols = LogColumns();
    for (size_t i = 0; i < cols.size(); ++i)
        if (field == cols[i].field) return static_cast<int>(i);
    return -1;
}

std::string LogQuery::Where(std::vector<Cell>& binds) const {
    std::string where;
    auto add = [&](const std::string& term) {
        where += where.empty() ? "" : " AND ";
        where += term;
    };
    if (dateRange) {
        add("LOG_DATE >= ? AND LOG_DATE <= ?");
        binds.push_back(Cell::Text(dateRange->first));
        binds.push_back(Cell::Text(dateRange->second));
    }
    for (const auto& [column, value] : equals) {
        // IS rather than = so that a NULL value matches NULL cells.
        add(FieldOf(column) + " IS ?");
        binds.push_back(value);
    }
    return where;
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
                stmt.BindBlob(i, c.text.data(), c.text.size());
                break;
        }
        ++i;
    }
}

int64_t CountRows(store::Database& db, const LogQuery& query) {
    std::vector<Cell> binds;
    std::string where = query.Where(binds);
    std::string sql = "SELECT COUNT(*) FROM LOG";
    // A date range always pins the count to the date index.
    if (query.dateRange) sql += " INDEXED BY ByDate";
    if (!where.empty()) sql += " WHERE " + where;
    store::Statement stmt = db.MustPrepare(sql);
    BindCells(stmt, binds);
    // No result row counts as 0.
    return stmt.Step() ? stmt.Int64(0) : 0;
}

LogPager::LogPager(store::Database& db, LogQuery query, int64_t count, int64_t pageRows)
    : m_db(db), m_query(std::move(query)), m_count(count), m_pageRows(pageRows) {
    m_keys = m_query.order;
    // Any RECORD_NO keys the caller gave are dropped, and RECORD_NO ascending is appended, so the
    // last key is unique and any two rows compare unequal.
    std::erase_if(m_keys, [](const SortKey& k) { return k.column < 0; });
    m_keys.push_back({-1, false});
    m_from = ChooseSource();
}

// Example: a filter on FILE_TYPE only, ordered by RESULT_CODE, with 100,000 matches is small, so
// it gives "LOG INDEXED BY ByFileType". With 1,000,000 matches it gives "LOG INDEXED BY
// ByResultCode". An order with no user key over that many rows is read NOT INDEXED, in rowid
// order.
std::string LogPager::ChooseSource() const {
    const char* orderIndex = nullptr;
    bool rowidOrder = m_keys.size() == 1;
    // An order index is only used when the order has exactly one user key ahead of RECORD_NO.
    if (m_keys.size() == 2) orderIndex = IndexOf(m_keys[0].column);
    const char* filterIndex = nullptr;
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
    bool small = m_count <= kSmallSelection;
    if ((small || (!orderIndex && !rowidOrder)) && filterIndex) return hint(filterIndex);
    if (orderIndex) return hint(orderIndex);
    if (rowidOrder) return from + " NOT INDEXED";
    return from;
}

std::vector<Row> LogPager::Read(const Row* anchor, bool reverse, int64_t skip, int64_t limit) {
    std::vector<Cell> filterBinds;
    std::string filter = m_query.Where(filterBinds);

    std::string orderBy;
    for (const SortKey& k : m_keys) {
        orderBy += orderBy.empty() ? "" : ", ";
        orderBy += FieldOf(k.column);
        orderBy += (k.descending != reverse) ? " DESC" : "";
    }

    // The phases in the order their rows come.
    std::vector<Phase> phases;
    if (!anchor) {
        phases.push_back({});
    } else {
        // Phases run from the last key to the first. Phase j holds the anchor's values in keys
        // 0..j-1 and lies beyond it in key j. Example, keys COUNTRY_NAME asc then RECORD_NO asc,
        // anchor ('FR', 10): first "COUNTRY_NAME IS 'FR' AND RECORD_NO > 10", then "COUNTRY_NAME >
        // 'FR'".
        for (size_t j = m_keys.size(); j-- > 0;) {
            Phase p;
            for (size_t i = 0; i < j; ++i) {
                int col = m_keys[i].column;
                p.where += FieldOf(col) + " IS ? AND ";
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
                // Going down, NULL sorts last, so nothing lies beyond a NULL anchor in this key.
                // Rows that tie on it are left to the earlier phases.
                if (v.type == CellType::Null) continue;  // NULL is last going down
                Phase nulls = p;
                p.where += field + " < ?";
                p.binds.push_back(v);
                phases.push_back(std::move(p));
                // RECORD_NO is never NULL, so it gets no NULL phase.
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
        binds.insert(binds.end(), phase.binds.begin(), phase.binds.end());
        std::string tail = where.empty() ? std::string() : " WHERE " + where;

        // Before reading, a phase is counted. If it holds no more rows than are still to be
        // skipped, it is passed over whole, so the OFFSET only applies inside the phase where the
        // page starts.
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
        // LIMIT and OFFSET are bound after the filter and phase values. LIMIT is what is still
        // missing from `limit`.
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

const std::vector<Row>& LogPager::Page(int64_t page) {
    auto found = m_pages.find(page);
    if (found != m_pages.end()) {
        m_lru.remove(page);
        m_lru.push_front(page);
        return found->second;
    }
    int64_t first = page * m_pageRows;
    // Assumes that page lies within m_count. For the last page n is the remainder: count 1,050
    // with 100 rows a page gives n = 50 for page 10.
    int64_t n = std::min(m_pageRows, m_count - first);

    // Start from the nearest row of known position, before or after the page.
    int64_t forwardSkip = first;
    const Row* before = nullptr;
    auto after = m_anchors.lower_bound(first);
    if (after != m_anchors.begin()) {
        auto prev = std::prev(after);
        before = &prev->second;
        // forwardSkip counts the rows strictly between the anchor and the page's first row.
        forwardSkip = first - prev->first - 1;
    }
    const Row* behind = nullptr;
    int64_t backwardSkip = m_count - (first + n);
    auto next = m_anchors.upper_bound(first + n - 1);
    if (next != m_anchors.end()) {
        behind = &next->second;
        backwardSkip = next->first - (first + n);
    }

    std::vector<Row> rows;
    // The shorter walk wins. Example: count 1,000, 100 rows a page, no anchors, page 9: forward
    // would skip 900 and backward skips 0. The page is read backward from the end and then
    // reversed into order.
    if (backwardSkip < forwardSkip) {
        rows = Read(behind, true, backwardSkip, n);
        std::reverse(rows.begin(), rows.end());
    } else {
        rows = Read(before, false, forwardSkip, n);
    }
    if (!rows.empty()) {
        // Anchors are only starting points: forget them all rather than let them grow.
        if (m_anchors.size() > 4000) m_anchors.clear();
        // The page's first and last rows become anchors for reading the pages next to it.
        m_anchors[first] = rows.front();
        m_anchors[first + static_cast<int64_t>(rows.size()) - 1] = rows.back();
    }
    // Evicts the least recently used page once the cache is full.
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
    // nullptr if the position is out of range or the page came back shorter than expected.
    return at < rows.size() ? &rows[at] : nullptr;
}

void LogPager::Invalidate(int64_t newCount) {
    m_pages.clear();
    m_lru.clear();
    m_anchors.clear();
    m_count = newCount;
    // The hint is chosen again because the small-selection test depends on the count.
    m_from = ChooseSource();
}

}  // namespace quill::app
