#include "charts/chart_grouping.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <numeric>

#include "base/check.h"

namespace quill::charts {

const query::Cell& RowView::At(size_t col) const {
    static const query::Cell kNull;
    return col < size && cells[col] ? *cells[col] : kNull;
}

RowView RowView::Of(const query::Row& row) {
    RowView view;
    view.size = std::min(row.size(), kMaxColumns);
    for (size_t i = 0; i < view.size; ++i) view.cells[i] = &row[i];
    return view;
}

int32_t RowGrouper::Values::Id(const query::Cell& cell) {
    if (cell.type == query::CellType::Null) return -1;
    if (cell.type != query::CellType::Text) return ids.Id(query::PlainText(cell));
    return ids.Id(cell.text);
}

std::vector<query::Cell> RowGrouper::Values::Cells() const {
    std::vector<query::Cell> cells(ids.size() + 1);
    for (size_t id = 0; id < ids.size(); ++id)
        cells[id + 1] = query::Cell::Text(std::string(ids.Text(static_cast<int32_t>(id))));
    return cells;
}

std::vector<uint32_t> RowGrouper::Values::Ranks() const {
    std::vector<uint32_t> rank(ids.size() + 1, 0);
    const std::vector<uint32_t> ofText = ids.Ranks();
    for (size_t id = 0; id < ofText.size(); ++id) rank[id + 1] = ofText[id] + 1;
    return rank;
}

RowGrouper::RowGrouper(Grouping grouping, size_t columns)
    : m_grouping(grouping),
      m_columns(std::min(columns, RowView::kMaxColumns)),
      m_values(m_columns) {
    QUILL_CHECK(grouping != Grouping::None && m_columns > 0);
    QUILL_CHECK(grouping == Grouping::Distinct || grouping == Grouping::CountByFirst ||
                m_columns == 2);
}

void RowGrouper::Add(const RowView& row) {
    if (m_grouping == Grouping::Distinct) {
        for (size_t c = 0; c < m_columns; ++c) m_ids.push_back(m_values[c].Id(row.At(c)));
        return;
    }
    const int32_t key = m_values[0].Id(row.At(0));
    const size_t slot = static_cast<size_t>(key + 1);
    if (slot >= m_groups.size()) m_groups.resize(slot + 1);
    Group& g = m_groups[slot];
    switch (m_grouping) {
        case Grouping::CountByFirst:
            g.count += key >= 0;  // COUNT(column): the null group counts 0
            g.any = true;         // but it is a group
            break;
        case Grouping::SumByFirst: {
            const query::Cell& v = row.At(1);
            g.count += 1;
            if (v.type == query::CellType::Null) break;
            g.any = true;
            if (v.type == query::CellType::Integer) {
                g.whole += v.integer;
            } else {
                g.isReal = true;
                g.real += v.type == query::CellType::Float ? v.real
                                                           : std::strtod(v.text.c_str(), nullptr);
            }
            break;
        }
        case Grouping::FirstMinSecond: {
            g.count += 1;
            const int32_t value = m_values[1].Id(row.At(1));
            if (value >= 0 &&
                (g.least < 0 || m_values[1].ids.Text(value) < m_values[1].ids.Text(g.least)))
                g.least = value;
            break;
        }
        default:
            break;
    }
}

void RowGrouper::ForEach(const std::function<void(const RowView&)>& emit) const {
    if (m_grouping == Grouping::Distinct) {
        std::vector<std::vector<uint32_t>> ranks;
        std::vector<std::vector<int32_t>> idOfRank(m_columns);
        std::vector<std::vector<query::Cell>> cells;
        for (size_t c = 0; c < m_columns; ++c) {
            cells.push_back(m_values[c].Cells());
            ranks.push_back(m_values[c].Ranks());
            idOfRank[c].resize(ranks[c].size());
            for (size_t id = 0; id < ranks[c].size(); ++id)
                idOfRank[c][ranks[c][id]] = static_cast<int32_t>(id) - 1;
        }
        std::vector<std::array<uint32_t, RowView::kMaxColumns>> rows(m_ids.size() / m_columns);
        for (size_t r = 0; r < rows.size(); ++r) {
            rows[r] = {};
            for (size_t c = 0; c < m_columns; ++c)
                rows[r][c] = ranks[c][static_cast<size_t>(m_ids[r * m_columns + c] + 1)];
        }
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        RowView view;
        view.size = m_columns;
        for (const auto& r : rows) {
            for (size_t c = 0; c < m_columns; ++c)
                view.cells[c] = &cells[c][static_cast<size_t>(idOfRank[c][r[c]] + 1)];
            emit(view);
        }
        return;
    }

    // One row per group: the key and its aggregate.
    struct Out {
        size_t slot;
        query::Cell value;
    };
    std::vector<Out> out;
    const std::vector<query::Cell> keys = m_values[0].Cells();
    const std::vector<query::Cell> seconds =
        m_grouping == Grouping::FirstMinSecond ? m_values[1].Cells() : std::vector<query::Cell>{};
    for (size_t slot = 0; slot < m_groups.size(); ++slot) {
        const Group& g = m_groups[slot];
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
                value = seconds[static_cast<size_t>(g.least + 1)];
                break;
        }
        out.push_back({slot, std::move(value)});
    }
    const std::vector<uint32_t> rank = m_values[0].Ranks();
    auto number = [](const query::Cell& c) {
        return c.type == query::CellType::Integer ? static_cast<double>(c.integer) : c.real;
    };
    auto numberLess = [&](const query::Cell& a, const query::Cell& b) {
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
            if (!an && a.value.text != b.value.text) return a.value.text < b.value.text;
        } else {
            if (numberLess(b.value, a.value)) return true;  // largest first
            if (numberLess(a.value, b.value)) return false;
        }
        return rank[a.slot] < rank[b.slot];
    });
    RowView view;
    view.size = 2;
    for (const Out& o : out) {
        view.cells[0] = &keys[o.slot];
        view.cells[1] = &o.value;
        emit(view);
    }
}

}  // namespace quill::charts
