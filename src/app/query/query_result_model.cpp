#include "app/query/query_result_model.h"

#include <algorithm>

#include "base/strings.h"

namespace quill::app {

TQueryResultModel::TQueryResultModel(std::vector<std::string> fieldNames, QObject* parent)
    : QAbstractTableModel(parent), m_names(std::move(fieldNames)) {
    for (const auto& caption : query::ColumnCaptions(m_names))
        m_captions.push_back(QString::fromStdString(caption));
}

int TQueryResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TQueryResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_names.size());
}

QVariant TQueryResultModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const query::Cell& cell =
        m_rows[static_cast<size_t>(index.row())][static_cast<size_t>(index.column())];
    if (role == Qt::DisplayRole) return QString::fromStdString(query::DisplayText(cell));
    if (role == Qt::TextAlignmentRole && cell.IsNumber())
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant TQueryResultModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (o == Qt::Horizontal && section < static_cast<int>(m_captions.size()))
        return m_captions[static_cast<size_t>(section)];
    if (o == Qt::Vertical) return section + 1;
    return {};
}

void TQueryResultModel::Append(std::vector<query::Row> rows) {
    if (rows.empty()) return;
    const int first = static_cast<int>(m_rows.size());
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()),
                  std::make_move_iterator(rows.end()));
    endInsertRows();
}

void TQueryResultModel::SetAllRead() {
    m_done = true;
    if (m_sortColumn >= 0) sort(m_sortColumn, m_sortOrder);
}

namespace {

// NULL < numbers < text and blobs; numbers by value, text by its bytes.
int CompareCells(const query::Cell& a, const query::Cell& b) {
    auto rank = [](const query::Cell& c) {
        return c.type == query::CellType::Null ? 0 : c.IsNumber() ? 1 : 2;
    };
    if (rank(a) != rank(b)) return rank(a) < rank(b) ? -1 : 1;
    if (a.IsNumber()) {
        const double x = a.type == query::CellType::Integer ? double(a.integer) : a.real;
        const double y = b.type == query::CellType::Integer ? double(b.integer) : b.real;
        if (a.type == query::CellType::Integer && b.type == query::CellType::Integer)
            return a.integer < b.integer ? -1 : a.integer > b.integer ? 1 : 0;
        return x < y ? -1 : x > y ? 1 : 0;
    }
    return a.text.compare(b.text) < 0 ? -1 : a.text == b.text ? 0 : 1;
}

}  // namespace

void TQueryResultModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= columnCount()) return;
    m_sortColumn = column;
    m_sortOrder = order;
    const auto c = static_cast<size_t>(column);
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [c, order](const query::Row& a, const query::Row& b) {
                         const int cmp = CompareCells(a[c], b[c]);
                         return order == Qt::AscendingOrder ? cmp < 0 : cmp > 0;
                     });
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

namespace {

class ModelRowSource : public query::RowSource {
public:
    ModelRowSource(const std::vector<std::string>& names, const std::deque<query::Row>& rows)
        : m_names(names), m_rows(rows) {}
    const std::vector<std::string>& ColumnNames() const override { return m_names; }
    bool Next(query::Row& row) override {
        if (m_next >= m_rows.size()) return false;
        row = m_rows[m_next++];
        return true;
    }

private:
    const std::vector<std::string>& m_names;
    const std::deque<query::Row>& m_rows;
    size_t m_next = 0;
};

}  // namespace

std::unique_ptr<query::RowSource> TQueryResultModel::ReadRows() const {
    return std::make_unique<ModelRowSource>(m_names, m_rows);
}

int TQueryResultModel::ColumnOf(const std::string& field) const {
    for (size_t i = 0; i < m_names.size(); ++i)
        if (ToUpper(m_names[i]) == ToUpper(field)) return static_cast<int>(i);
    return -1;
}

}  // namespace quill::app
