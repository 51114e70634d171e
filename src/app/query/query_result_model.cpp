#include "app/query/query_result_model.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "base/strings.h"

namespace quill::app {

namespace {

// NULL < numbers < text and blobs; numbers by value, text by its bytes.
int CompareCells(const query::Cell& a, const query::Cell& b) {
    auto rank = [](const query::Cell& c) {
        return c.type == query::CellType::Null ? 0 : c.IsNumber() ? 1 : 2;
    };
    if (rank(a) != rank(b)) return rank(a) < rank(b) ? -1 : 1;
    if (a.IsNumber()) {
        if (a.type == query::CellType::Integer && b.type == query::CellType::Integer)
            return a.integer < b.integer ? -1 : a.integer > b.integer ? 1 : 0;
        const double x = a.type == query::CellType::Integer ? double(a.integer) : a.real;
        const double y = b.type == query::CellType::Integer ? double(b.integer) : b.real;
        return x < y ? -1 : x > y ? 1 : 0;
    }
    const int cmp = a.text.compare(b.text);
    return cmp < 0 ? -1 : cmp > 0 ? 1 : 0;
}

struct SortCancelled {};

// The stored rows 0..count-1 in the order of `column`; equal keys keep the result's order.
// `cancelled` is asked now and then; the sort ends with SortCancelled when it says so.
template <typename Cancelled>
std::vector<uint32_t> SortedOrder(const std::deque<query::Row>& rows, size_t count, size_t column,
                                  bool ascending, Cancelled cancelled) {
    std::vector<uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    uint32_t steps = 0;
    std::stable_sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
        if ((++steps & 0xFFFF) == 0 && cancelled()) throw SortCancelled{};
        const int cmp = CompareCells(rows[x][column], rows[y][column]);
        return ascending ? cmp < 0 : cmp > 0;
    });
    return order;
}

class ModelRowSource : public query::RowSource {
public:
    ModelRowSource(const std::vector<std::string>& names, const std::deque<query::Row>& rows,
                   const std::vector<uint32_t>& order)
        : m_names(names), m_rows(rows), m_order(order) {}
    const std::vector<std::string>& ColumnNames() const override { return m_names; }
    bool Next(query::Row& row) override {
        if (m_next >= m_rows.size()) return false;
        row = m_rows[m_order.empty() ? m_next : m_order[m_next]];
        ++m_next;
        return true;
    }

private:
    const std::vector<std::string>& m_names;
    const std::deque<query::Row>& m_rows;
    const std::vector<uint32_t>& m_order;
    size_t m_next = 0;
};

}  // namespace

QueryResultModel::QueryResultModel(std::vector<std::string> fieldNames, QObject* parent)
    : QAbstractTableModel(parent), m_names(std::move(fieldNames)) {
    for (const auto& caption : query::ColumnCaptions(m_names))
        m_captions.push_back(QString::fromStdString(caption));
}

QueryResultModel::~QueryResultModel() {
    m_sorter.Cancel();
}

int QueryResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int QueryResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_names.size());
}

QVariant QueryResultModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const query::Cell& cell = Row(index.row())[static_cast<size_t>(index.column())];
    if (role == Qt::DisplayRole) return QString::fromStdString(query::DisplayText(cell));
    if (role == Qt::TextAlignmentRole && cell.IsNumber())
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant QueryResultModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (o == Qt::Horizontal && section < static_cast<int>(m_captions.size()))
        return m_captions[static_cast<size_t>(section)];
    if (o == Qt::Vertical) return section + 1;
    return {};
}

void QueryResultModel::Append(std::vector<query::Row> rows) {
    if (rows.empty()) return;
    // A worker is reading the rows to sort them: these wait until it has finished.
    if (Sorting()) {
        m_pending.insert(m_pending.end(), std::make_move_iterator(rows.begin()),
                         std::make_move_iterator(rows.end()));
        return;
    }
    InsertRows(std::move(rows));
}

void QueryResultModel::InsertRows(std::vector<query::Row> rows) {
    if (rows.empty()) return;
    const size_t first = m_rows.size();
    beginInsertRows({}, static_cast<int>(first), static_cast<int>(first + rows.size()) - 1);
    m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()),
                  std::make_move_iterator(rows.end()));
    // Shown after the sorted ones until the last row has arrived.
    for (size_t i = first; !m_order.empty() && i < m_rows.size(); ++i)
        m_order.push_back(static_cast<uint32_t>(i));
    endInsertRows();
}

void QueryResultModel::SetAllRead() {
    m_done = true;
    // A sort under way sorts again at its end if rows came after it began.
    if (Sorting()) return;
    if (m_sortColumn >= 0 && m_rows.size() != m_sortedRows) sort(m_sortColumn, m_sortOrder);
}

void QueryResultModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= columnCount()) return;
    m_sortColumn = column;
    m_sortOrder = order;
    if (Sorting()) {
        // The running sort is of another column or order now; the newest request wins.
        m_sortAgain = true;
        m_sorter.Cancel();
        return;
    }
    if (m_rows.size() <= kInlineSortRows) {
        ApplyOrder(SortedOrder(m_rows, m_rows.size(), static_cast<size_t>(column),
                               order == Qt::AscendingOrder, [] { return false; }));
        return;
    }
    StartSort();
}

void QueryResultModel::StartSort() {
    m_sortAgain = false;
    const size_t count = m_rows.size();
    const auto column = static_cast<size_t>(m_sortColumn);
    const bool ascending = m_sortOrder == Qt::AscendingOrder;
    auto result = std::make_shared<std::vector<uint32_t>>();
    // The worker only reads m_rows; nothing changes them until its end has been handled
    // (Append keeps new rows aside meanwhile).
    m_sorter.Start(
        [this, count, column, ascending, result](JobProgress& p) {
            try {
                *result =
                    SortedOrder(m_rows, count, column, ascending, [&p] { return p.Cancelled(); });
            } catch (const SortCancelled&) {
                result->clear();
            }
        },
        [this, result, count](std::exception_ptr) {
            // The job is no longer running here: the rows may change again.
            if (result->size() == count && !m_sortAgain) ApplyOrder(std::move(*result));
            InsertRows(std::exchange(m_pending, {}));
            const bool behind = m_done && m_sortColumn >= 0 && m_rows.size() != m_sortedRows;
            if (m_sortAgain || behind)
                StartSort();
            else
                emit sortingChanged(false);
        });
    emit sortingChanged(true);
}

void QueryResultModel::ApplyOrder(std::vector<uint32_t> order) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The selection and the current row follow their rows.
    const QModelIndexList before = persistentIndexList();
    std::vector<uint32_t> shownAt(order.size());
    for (size_t i = 0; i < order.size(); ++i) shownAt[order[i]] = static_cast<uint32_t>(i);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before) {
        // Rows stored after the sorted ones keep their place behind them.
        const size_t stored = Stored(index.row());
        const size_t row = stored < shownAt.size() ? shownAt[stored] : stored;
        after << this->index(static_cast<int>(row), index.column());
    }
    m_order = std::move(order);
    m_sortedRows = m_order.size();
    // Rows stored after the sorted ones (none unless some arrived meanwhile) follow them.
    for (size_t i = m_order.size(); i < m_rows.size(); ++i)
        m_order.push_back(static_cast<uint32_t>(i));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

bool QueryResultModel::TakeRows(std::deque<query::Row>& out) {
    if (Sorting()) return false;
    beginResetModel();
    out.swap(m_rows);
    m_rows.clear();
    m_order.clear();
    m_sortedRows = 0;
    endResetModel();
    return true;
}

std::unique_ptr<query::RowSource> QueryResultModel::ReadRows() const {
    return std::make_unique<ModelRowSource>(m_names, m_rows, m_order);
}

int QueryResultModel::ColumnOf(const std::string& field) const {
    for (size_t i = 0; i < m_names.size(); ++i)
        if (ToUpper(m_names[i]) == ToUpper(field)) return static_cast<int>(i);
    return -1;
}

}  // namespace quill::app
