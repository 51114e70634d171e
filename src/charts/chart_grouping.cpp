/*
 * Groups chart rows in memory in two stages. Add copies each row's texts into per-column pending
 * buffers, and every kBatchRows rows NumberPending replaces them with ids from one TextIds per
 * column. A Distinct grouping keeps the id rows; in ForEach it maps them to ranks, radix sorts
 * them and drops duplicates. The other groupings fold each numbered row into a Group per key as it
 * is numbered. ForEach comes last: it numbers what is still pending, emits rows whose cells live
 * only for the call, and clears a Distinct grouping's stored rows.
 */
#include "charts/chart_grouping.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <numeric>
#include <utility>

#include "base/check.h"

namespace quill::charts {

namespace {

// Marks a null in Pending::lengths, apart from length 0, so an empty text and a null get different
// ids.
constexpr uint32_t kNullLength = UINT32_MAX;

// The texts of the rows are numbered a batch at a time rather than as each row arrives: the
// statement's own work between two rows pushes the numbering tables out of the processor's
// caches, while a batch of look-ups in a row finds them warm.
constexpr size_t kBatchRows = 65536;

// Sorts rows of `width` ranks each, laid out one after the other, in ascending order of
// column 0, then 1, then 2: a least-significant-digit radix sort, 11 bits a pass, over
// `bits[c]` bits of column c. The ranks of a million rows sort in a few passes over memory
// instead of n log n comparisons.
void SortByRanks(std::vector<uint32_t>& rows, size_t width,
                 const std::array<int, RowView::kMaxColumns>& bits) {
    // 11-bit digits give 2048 buckets; a column of 3000 ranks needs 12 bits and so two passes, at
    // shifts 0 and 11.
    constexpr int kDigitBits = 11;
    constexpr uint32_t kMask = (1u << kDigitBits) - 1;
    const size_t count = rows.size() / width;
    std::vector<uint32_t> sorted;
    std::vector<size_t> start(kMask + 1);
    // Columns run from last to first and digits from low to high. Each pass is stable, so the
    // final pass on column 0 leaves the rows ordered by column 0, then column 1, then column 2.
    for (size_t c = width; c-- > 0;) {
        for (int shift = 0; shift < bits[c]; shift += kDigitBits) {
            std::fill(start.begin(), start.end(), 0);
            for (size_t r = 0; r < count; ++r) ++start[(rows[r * width + c] >> shift) & kMask];
            // A bucket holding every row means the pass would move nothing, so it is skipped; with
            // no rows, bucket 0 equals count 0 and every pass is skipped.
            if (std::find(start.begin(), start.end(), count) != start.end())
                continue;  // every row has the same digit here
            size_t at = 0;
            // Turns the counts into start offsets: counts 3, 0, 2 become 0, 3, 3.
            for (size_t& s : start) at += std::exchange(s, at);
            sorted.resize(rows.size());
            for (size_t r = 0; r < count; ++r) {
                const uint32_t* row = &rows[r * width];
                // Whole rows move together, each into the next free place of its digit's bucket.
                std::copy(row, row + width, &sorted[start[(row[c] >> shift) & kMask]++ * width]);
            }
            rows.swap(sorted);
        }
    }
}

}  // namespace

const query::Cell& RowView::At(size_t col) const {
    static const query::Cell kNull;
    // A column past size or without a cell reads as the one static null cell, so callers need no
    // check.
    return col < size && cells[col] ? *cells[col] : kNull;
}

RowView RowView::Of(const query::Row& row) {
    RowView view;
    // Columns past the third are dropped.
    view.size = std::min(row.size(), kMaxColumns);
    for (size_t i = 0; i < view.size; ++i) view.cells[i] = &row[i];
    return view;
}

std::vector<uint32_t> RowGrouper::Values::Ranks() const {
    std::vector<uint32_t> rank(ids.size() + 1, 0);
    const std::vector<uint32_t> ofText = ids.Ranks();
    // Ids shift by one so that null takes index 0 and rank 0, and every text rank is one higher.
    for (size_t id = 0; id < ofText.size(); ++id) rank[id + 1] = ofText[id] + 1;
    return rank;
}

std::vector<query::Cell> RowGrouper::Values::Cells(const std::vector<uint32_t>& rank) const {
    // Index 0 stays a default cell, the null that rank 0 stands for.
    std::vector<query::Cell> cells(ids.size() + 1);
    for (size_t id = 0; id < ids.size(); ++id)
        cells[rank[id + 1]] = query::Cell::Text(std::string(ids.Text(static_cast<int32_t>(id))));
    return cells;
}

RowGrouper::RowGrouper(Grouping grouping, size_t columns)
    : m_grouping(grouping),
      m_columns(std::min(columns, RowView::kMaxColumns)),
      m_values(m_columns) {
    // SumByFirst and FirstMinSecond read exactly two columns; only Distinct and CountByFirst
    // accept another column count.
    QUILL_CHECK(grouping != Grouping::None && m_columns > 0);
    QUILL_CHECK(grouping == Grouping::Distinct || grouping == Grouping::CountByFirst ||
                m_columns == 2);
    m_pending.resize(NumberedColumns());
}

size_t RowGrouper::NumberedColumns() const {
    // Distinct numbers all its columns, and FirstMinSecond numbers the key and the value whose
    // least it keeps. The counting and summing groupings number only the key; SumByFirst keeps
    // column 1 as a cell.
    switch (m_grouping) {
        case Grouping::Distinct:
            return m_columns;
        case Grouping::FirstMinSecond:
            return 2;
        default:
            return 1;
    }
}

void RowGrouper::Add(const RowView& row) {
    for (size_t c = 0; c < m_pending.size(); ++c) {
        const query::Cell& cell = row.At(c);
        Pending& p = m_pending[c];
        // A column's texts go end to end into one buffer with their lengths, and a null adds only
        // kNullLength, no text.
        if (cell.type == query::CellType::Null) {
            p.lengths.push_back(kNullLength);
        } else if (cell.type == query::CellType::Text) {
            p.texts += cell.text;
            p.lengths.push_back(static_cast<uint32_t>(cell.text.size()));
        } else {
            // A number or other non-text cell is numbered by its plain text, so it groups with the
            // same text.
            const std::string text = query::PlainText(cell);
            p.texts += text;
            p.lengths.push_back(static_cast<uint32_t>(text.size()));
        }
    }
    if (m_grouping == Grouping::SumByFirst) m_pendingValues.push_back(row.At(1));
    if (++m_pendingRows == kBatchRows) NumberPending();
}

void RowGrouper::NumberPending() {
    if (m_pendingRows == 0) return;
    const size_t n = m_pending.size();
    // The batch holds the ids row by row, n ids a row.
    std::vector<int32_t> batch(m_pendingRows * n);
    int32_t* ids = batch.data();
    for (size_t c = 0; c < n; ++c) {
        Pending& p = m_pending[c];
        size_t at = 0;
        for (size_t r = 0; r < m_pendingRows; ++r) {
            const uint32_t length = p.lengths[r];
            if (length == kNullLength) {
                ids[r * n + c] = -1;
                continue;
            }
            // The offset into texts advances only for non-null entries, as Add appended them.
            ids[r * n + c] = m_values[c].ids.Id(std::string_view(p.texts).substr(at, length));
            at += length;
        }
        p.texts.clear();
        p.lengths.clear();
    }
    if (m_grouping == Grouping::Distinct) {
        // Distinct keeps id + 1, with null as 0, which is the index Values::Ranks and Cells use.
        std::vector<uint32_t>& slots = m_slots.emplace_back(batch.size());
        for (size_t i = 0; i < batch.size(); ++i) slots[i] = static_cast<uint32_t>(batch[i] + 1);
    } else {
        static const query::Cell kNull;
        for (size_t r = 0; r < m_pendingRows; ++r)
            AddNumbered(ids + r * n, m_pendingValues.empty() ? kNull : m_pendingValues[r]);
    }
    m_pendingValues.clear();
    m_pendingRows = 0;
}

void RowGrouper::AddNumbered(const int32_t* ids, const query::Cell& value) {
    const int32_t key = ids[0];
    // Groups are indexed by key id + 1, with the null key at 0. Slots the resize creates but no
    // row reaches stay empty, and ForEach skips them.
    const size_t slot = static_cast<size_t>(key + 1);
    if (slot >= m_groups.size()) m_groups.resize(slot + 1);
    Group& g = m_groups[slot];
    switch (m_grouping) {
        case Grouping::CountByFirst:
            // The null key's rows add 0 to its count, but any marks the group as present, so it is
            // still emitted with a count of 0.
            g.count += key >= 0;  // COUNT(column): the null group counts 0
            g.any = true;         // but it is a group
            break;
        case Grouping::SumByFirst:
            g.count += 1;
            // A null value adds to no sum, and a group whose values are all null keeps any false
            // and emits a null value.
            if (value.type == query::CellType::Null) break;
            g.any = true;
            if (value.type == query::CellType::Integer) {
                g.whole += value.integer;
            } else {
                g.isReal = true;
                // A non-integer value goes into the real part; a text value is read with strtod,
                // which gives 0 when the text starts with no number.
                g.real += value.type == query::CellType::Float
                              ? value.real
                              : std::strtod(value.text.c_str(), nullptr);
            }
            break;
        case Grouping::FirstMinSecond: {
            g.count += 1;
            const int32_t second = ids[1];
            const TextIds& seconds = m_values[1].ids;
            // Values compare by their text, byte by byte; an id equal to the current least skips
            // the comparison.
            if (second >= 0 && second != g.least &&
                (g.least < 0 || seconds.Text(second) < seconds.Text(g.least)))
                g.least = second;
            break;
        }
        default:
            break;
    }
}

void RowGrouper::ForEachDistinct(const std::function<void(const RowView&)>& emit) {
    // The rows are sorted by the ranks of their values, and the cells are laid out in rank
    // order, so that the ordered rows read them from front to back.
    const size_t n = m_columns;
    std::vector<std::vector<uint32_t>> ranks(n);
    std::vector<std::vector<query::Cell>> cells(n);
    std::array<int, RowView::kMaxColumns> bits = {};
    for (size_t c = 0; c < n; ++c) {
        ranks[c] = m_values[c].Ranks();
        cells[c] = m_values[c].Cells(ranks[c]);
        while ((size_t{1} << bits[c]) < ranks[c].size()) ++bits[c];
    }
    size_t total = 0;
    for (const auto& batch : m_slots) total += batch.size();
    std::vector<uint32_t> rows(total);
    size_t at = 0;
    for (auto& batch : m_slots) {
        for (size_t i = 0; i < batch.size(); i += n)
            for (size_t c = 0; c < n; ++c) rows[at + i + c] = ranks[c][batch[i + c]];
        at += batch.size();
        // Each batch's memory is released as soon as it is copied, so the batches and the full
        // rank rows are not all held at once.
        std::vector<uint32_t>().swap(batch);
    }
    m_slots.clear();
    SortByRanks(rows, n, bits);
    RowView view;
    view.size = n;
    const uint32_t* last = nullptr;
    for (at = 0; at < rows.size(); at += n) {
        const uint32_t* row = &rows[at];
        // After the sort equal rows are neighbours, so comparing each row with the last emitted
        // one drops every duplicate.
        if (last && std::equal(row, row + n, last)) continue;
        last = row;
        // The cells point into the local vectors and stay valid only until this function returns.
        for (size_t c = 0; c < n; ++c) view.cells[c] = &cells[c][row[c]];
        emit(view);
    }
}

void RowGrouper::ForEach(const std::function<void(const RowView&)>& emit) {
    // Rows still pending from the last partial batch are numbered first.
    NumberPending();
    if (m_grouping == Grouping::Distinct) {
        ForEachDistinct(emit);
        return;
    }

    // One row per group: the key and its aggregate.
    struct Out {
        size_t slot;
        query::Cell value;
    };
    std::vector<Out> out;
    const std::vector<uint32_t> rank = m_values[0].Ranks();
    const std::vector<query::Cell> keys = m_values[0].Cells(rank);
    for (size_t slot = 0; slot < m_groups.size(); ++slot) {
        const Group& g = m_groups[slot];
        // Slots no row reached are skipped; CountByFirst's null key has count 0 but any true, so
        // it stays.
        if (g.count == 0 && !g.any) continue;  // no row had this key
        query::Cell value;
        switch (m_grouping) {
            case Grouping::CountByFirst:
                value = query::Cell::Int(g.count);
                break;
            case Grouping::SumByFirst:
                if (g.any)
                    value = g.isReal ? query::Cell::Real(static_cast<double>(g.whole) + g.real)
                                     : query::Cell::Int(g.whole);
                break;
            default:
                if (g.least >= 0)
                    value = query::Cell::Text(std::string(m_values[1].ids.Text(g.least)));
                break;
        }
        out.push_back({slot, std::move(value)});
    }
    auto number = [](const query::Cell& c) {
        return c.type == query::CellType::Integer ? static_cast<double>(c.integer) : c.real;
    };
    auto numberLess = [&](const query::Cell& a, const query::Cell& b) {
        // A null value compares below every number, so under the largest-first order null sums
        // come last.
        if (a.type == query::CellType::Null || b.type == query::CellType::Null)
            return a.type == query::CellType::Null && b.type != query::CellType::Null;
        if (a.type == query::CellType::Integer && b.type == query::CellType::Integer)
            return a.integer < b.integer;
        return number(a) < number(b);
    };
    std::sort(out.begin(), out.end(), [&](const Out& a, const Out& b) {
        if (m_grouping == Grouping::FirstMinSecond) {
            // By the least value (null first), then by key.
            const bool an = a.value.type == query::CellType::Null;
            const bool bn = b.value.type == query::CellType::Null;
            if (an != bn) return an;
            // FirstMinSecond sorts ascending by the least text, nulls first: keys with least "b",
            // null and "a" come out as null, "a", "b".
            if (!an && a.value.text != b.value.text) return a.value.text < b.value.text;
        } else {
            if (numberLess(b.value, a.value)) return true;  // largest first
            if (numberLess(a.value, b.value)) return false;
        }
        // Equal values fall back to the key's rank in ascending order, with the null key first.
        return rank[a.slot] < rank[b.slot];
    });
    RowView view;
    view.size = 2;
    for (const Out& o : out) {
        // rank[slot] is the key's place in keys, since slot is id + 1, the index Ranks takes.
        view.cells[0] = &keys[rank[o.slot]];
        view.cells[1] = &o.value;
        emit(view);
    }
}

}  // namespace quill::charts
