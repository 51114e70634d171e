#include "app/logview/log_models.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <algorithm>

#include "base/number_format.h"

namespace quill::app {

using query::Cell;
using query::CellType;
using query::Row;

namespace {

constexpr int64_t kFetchRows = 500;

const Row* SafeRowAt(LogPager* pager, int64_t position) {
    if (!pager) return nullptr;
    try {
        return pager->RowAt(position);
    } catch (const Error&) {
        return nullptr;
    }
}

QVariant RowBackground(int64_t position) {
    // Odd rows in the tooltip colour, even rows in the window colour.
    const QPalette pal = QApplication::palette();
    return position % 2 ? pal.color(QPalette::ToolTipBase) : pal.color(QPalette::Base);
}

QVariant CellAlignment(int column) {
    if (std::string_view(LogColumns()[column].field) == "BYTES_TRANSFERRED")
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

}  // namespace

QString CellText(int /*column*/, const Cell& cell) {
    return QString::fromStdString(query::DisplayText(cell));
}

QString GroupSummary(int64_t count) {
    return QStringLiteral("   [ ") + QString::fromStdString(FormatCount(count)) +
           QStringLiteral(" Item(s) ]");
}

// ---- LogTableModel --------------------------------------------------------------------------

LogTableModel::LogTableModel(QObject* parent) : QAbstractTableModel(parent) {}
LogTableModel::~LogTableModel() = default;

void LogTableModel::SetQuery(store::Database* db, const LogQuery& query) {
    beginResetModel();
    m_db = db;
    m_query = query;
    m_pager.reset();
    m_offset = 0;
    if (m_db) m_pager = std::make_unique<LogPager>(*m_db, m_query, CountRows(*m_db, m_query));
    endResetModel();
}

void LogTableModel::SetWindow(int64_t offset, int rows) {
    offset = std::clamp<int64_t>(offset, 0, std::max<int64_t>(0, Count() - 1));
    rows = std::max(rows, 1);
    const int before = rowCount();
    m_offset = offset;
    m_windowRows = rows;
    const int after = rowCount();
    if (after > before) {
        beginInsertRows({}, before, after - 1);
        endInsertRows();
    } else if (after < before) {
        beginRemoveRows({}, after, before - 1);
        endRemoveRows();
    }
    if (after > 0) emit dataChanged(index(0, 0), index(after - 1, columnCount() - 1));
}

void LogTableModel::Refresh() {
    SetQuery(m_db, m_query);
}

const Row* LogTableModel::RowAt(int row) const {
    if (!m_pager) return nullptr;
    try {
        return m_pager->RowAt(m_offset + row);
    } catch (const Error&) {
        return nullptr;  // the table changed or went away; the next refresh shows it
    }
}

int64_t LogTableModel::RecordNo(int row) const {
    const Row* r = RowAt(row);
    return r ? (*r)[0].integer : -1;
}

int LogTableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !m_pager) return 0;
    return static_cast<int>(
        std::max<int64_t>(0, std::min<int64_t>(m_pager->Count() - m_offset, m_windowRows)));
}

int LogTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(LogColumns().size());
}

QVariant LogTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    switch (role) {
        case Qt::DisplayRole: {
            const Row* r = RowAt(index.row());
            if (!r) return {};
            return CellText(index.column(), (*r)[static_cast<size_t>(index.column() + 1)]);
        }
        case Qt::BackgroundRole: {
            // The grid holds a window of the rows: odd record numbers are the odd rows.
            const Row* r = RowAt(index.row());
            return RowBackground(r ? (*r)[0].integer : m_offset + index.row());
        }
        case Qt::TextAlignmentRole:
            return CellAlignment(index.column());
        default:
            return {};
    }
}

QVariant LogTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < static_cast<int>(LogColumns().size()))
        return QString::fromLatin1(LogColumns()[section].caption);
    return {};
}

// ---- LogGroupModel --------------------------------------------------------------------------

struct LogGroupModel::Node {
    Node* parent = nullptr;
    int level = 0;  // 0 is the root; a node of level L groups by the L-th column
    int row = 0;    // position among its parent's groups
    Cell value;
    int64_t count = 0;
    bool groupsLoaded = false;
    std::vector<std::unique_ptr<Node>> groups;
    // Leaf groups: the hits, read as they are fetched.
    std::unique_ptr<LogPager> pager;
    int64_t fetched = 0;
};

LogGroupModel::LogGroupModel(QObject* parent) : QAbstractItemModel(parent) {}
LogGroupModel::~LogGroupModel() = default;

void LogGroupModel::SetQuery(store::Database* db, const LogQuery& query,
                             const std::vector<int>& groups) {
    beginResetModel();
    m_db = db;
    m_query = query;
    m_groups = groups;
    m_root = std::make_unique<Node>();
    endResetModel();
}

LogGroupModel::Node* LogGroupModel::NodeOf(const QModelIndex& index) const {
    // An index's internal pointer is its parent node; a group index's own node is the
    // parent's group at its row.
    if (!index.isValid()) return m_root.get();
    Node* parent = static_cast<Node*>(index.internalPointer());
    if (parent->level >= static_cast<int>(m_groups.size())) return nullptr;  // a hit
    LoadGroups(parent);
    if (index.row() < 0 || index.row() >= static_cast<int>(parent->groups.size())) return nullptr;
    return parent->groups[static_cast<size_t>(index.row())].get();
}

LogQuery LogGroupModel::QueryOf(const Node* node) const {
    LogQuery q = m_query;
    std::vector<std::pair<int, Cell>> eq;
    for (const Node* n = node; n && n->level > 0; n = n->parent)
        eq.insert(eq.begin(), {m_groups[static_cast<size_t>(n->level - 1)], n->value});
    q.equals.insert(q.equals.end(), eq.begin(), eq.end());
    return q;
}

void LogGroupModel::LoadGroups(Node* node) const {
    if (node->groupsLoaded || !m_db) return;
    node->groupsLoaded = true;
    if (node->level >= static_cast<int>(m_groups.size())) return;
    int column = m_groups[static_cast<size_t>(node->level)];
    bool desc = false;
    for (const SortKey& k : m_query.order)
        if (k.column == column) desc = k.descending;
    std::vector<Cell> binds;
    std::string where = QueryOf(node).Where(binds);
    std::string field = LogColumns()[column].field;
    std::string sql = "SELECT " + field + ", COUNT(*) FROM LOG";
    if (!where.empty()) sql += " WHERE " + where;
    sql += " GROUP BY " + field + " ORDER BY " + field + (desc ? " DESC" : "");
    Row row;
    try {
        store::Statement stmt = m_db->MustPrepare(sql);
        BindCells(stmt, binds);
        while (stmt.Step()) {
            query::ReadRow(stmt, row);
            auto child = std::make_unique<Node>();
            child->parent = node;
            child->level = node->level + 1;
            child->row = static_cast<int>(node->groups.size());
            child->value = row[0];
            child->count = row[1].integer;
            node->groups.push_back(std::move(child));
        }
    } catch (const Error&) {
        // Shown as a group without rows; the next refresh reads it again.
    }
}

QModelIndex LogGroupModel::index(int row, int column, const QModelIndex& parent) const {
    if (!m_root || row < 0 || column < 0 || column >= columnCount()) return {};
    Node* node = NodeOf(parent);
    if (!node) return {};
    if (node->level < static_cast<int>(m_groups.size())) {
        LoadGroups(node);
        if (row >= static_cast<int>(node->groups.size())) return {};
    } else if (row >= node->fetched) {
        return {};
    }
    return createIndex(row, column, node);
}

QModelIndex LogGroupModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    Node* parent = static_cast<Node*>(child.internalPointer());
    if (!parent || parent == m_root.get()) return {};
    return createIndex(parent->row, 0, parent->parent);
}

int LogGroupModel::rowCount(const QModelIndex& parent) const {
    if (!m_root || (parent.isValid() && parent.column() != 0)) return 0;
    Node* node = NodeOf(parent);
    if (!node) return 0;
    if (node->level < static_cast<int>(m_groups.size())) {
        LoadGroups(node);
        return static_cast<int>(node->groups.size());
    }
    return static_cast<int>(node->fetched);
}

int LogGroupModel::columnCount(const QModelIndex& /*parent*/) const {
    return static_cast<int>(LogColumns().size());
}

bool LogGroupModel::hasChildren(const QModelIndex& parent) const {
    if (!m_root) return false;
    if (!parent.isValid()) return true;
    if (parent.column() != 0) return false;
    Node* node = NodeOf(parent);
    return node && node->count > 0;
}

bool LogGroupModel::canFetchMore(const QModelIndex& parent) const {
    if (!m_root || !parent.isValid()) return false;
    Node* node = NodeOf(parent);
    return node && node->level == static_cast<int>(m_groups.size()) && node->fetched < node->count;
}

void LogGroupModel::fetchMore(const QModelIndex& parent) {
    Node* node = NodeOf(parent);
    if (!node || !m_db || node->level != static_cast<int>(m_groups.size())) return;
    if (!node->pager) node->pager = std::make_unique<LogPager>(*m_db, QueryOf(node), node->count);
    int64_t more = std::min(kFetchRows, node->count - node->fetched);
    if (more <= 0) return;
    beginInsertRows(parent, static_cast<int>(node->fetched),
                    static_cast<int>(node->fetched + more - 1));
    node->fetched += more;
    endInsertRows();
}

bool LogGroupModel::IsGroupRow(const QModelIndex& index) const {
    if (!index.isValid()) return false;
    Node* parent = static_cast<Node*>(index.internalPointer());
    return parent->level < static_cast<int>(m_groups.size());
}

int64_t LogGroupModel::GroupCount(const QModelIndex& index) const {
    if (!IsGroupRow(index)) return 0;
    Node* node = NodeOf(index.siblingAtColumn(0));
    return node ? node->count : 0;
}

int64_t LogGroupModel::RecordNo(const QModelIndex& index) const {
    if (!index.isValid() || IsGroupRow(index)) return -1;
    Node* parent = static_cast<Node*>(index.internalPointer());
    const Row* r = SafeRowAt(parent->pager.get(), index.row());
    return r ? (*r)[0].integer : -1;
}

QVariant LogGroupModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    Node* parent = static_cast<Node*>(index.internalPointer());
    if (IsGroupRow(index)) {
        if (index.column() != 0) return {};
        Node* node = NodeOf(index);
        if (!node) return {};
        if (role == Qt::DisplayRole) {
            int column = m_groups[static_cast<size_t>(parent->level)];
            return QString::fromLatin1(LogColumns()[column].caption) + QStringLiteral(" : ") +
                   CellText(column, node->value) + GroupSummary(node->count);
        }
        if (role == Qt::FontRole) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    }
    switch (role) {
        case Qt::DisplayRole: {
            const Row* r = SafeRowAt(parent->pager.get(), index.row());
            if (!r) return {};
            return CellText(index.column(), (*r)[static_cast<size_t>(index.column() + 1)]);
        }
        case Qt::BackgroundRole: {
            // Within a group the grid does not hold every row: odd record numbers are odd.
            const Row* r = SafeRowAt(parent->pager.get(), index.row());
            return RowBackground(r ? (*r)[0].integer : index.row());
        }
        case Qt::TextAlignmentRole:
            return CellAlignment(index.column());
        default:
            return {};
    }
}

QVariant LogGroupModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < static_cast<int>(LogColumns().size()))
        return QString::fromLatin1(LogColumns()[section].caption);
    return {};
}

}  // namespace quill::app
