/*
 * Provides the models behind the flat log grid and the grouped tree, both fed by a LogReader whose
 * answers LogReaderClient queues to the model's thread and hands to Answered. LogTableModel shows
 * only a window of the counted rows: SetQuery asks for a count, the count answer inserts the
 * window's rows, and RequestWindow reads whatever rows of the window are missing. LogGroupModel
 * builds a tree of group nodes on demand, reading each level's groups when the view first asks for
 * a row count, and paging the hits of the innermost groups through fetchMore. Each request carries
 * a tag. Answers whose tag no longer matches the current generation or any waiting request are
 * dropped, so answers to a query that has been replaced never reach the view.
 */
#include "app/logview/log_models.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QTimer>
#include <algorithm>

#include "app/worker.h"
#include "base/number_format.h"

namespace quill::app {

using query::Cell;
using query::CellType;
using query::Row;
using Answer = logview::LogReader::Answer;

namespace {

// Hits asked for per fetchMore of an innermost group.
constexpr int64_t kFetchRows = 500;
// Group rows are put into the tree this many at a time: the tree's cost of taking rows grows
// with their number, and 86,400 groups of a time column at once would hold the window
// about a quarter of a second. The rest follow as the list is scrolled (fetchMore).
constexpr size_t kGroupChunk = 1000;

QVariant RowBackground(int64_t position) {
    // Odd rows in the tooltip colour, even rows in the window colour.
    const QPalette pal = QApplication::palette();
    return position % 2 ? pal.color(QPalette::ToolTipBase) : pal.color(QPalette::Base);
}

// Only the BYTES_TRANSFERRED column is right-aligned. The empty QVariant leaves the view's default
// alignment.
QVariant CellAlignment(int column) {
    if (std::string_view(LogColumns()[column].field) == "BYTES_TRANSFERRED")
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

}  // namespace

QString CellText(int /*column*/, const Cell& cell) {
    return QString::fromStdString(query::DisplayText(cell));
}

// Three leading spaces set the summary apart from the group's value text.
QString GroupSummary(int64_t count) {
    return QStringLiteral("   [ ") + QString::fromStdString(FormatCount(count)) +
           QStringLiteral(" Item(s) ]");
}

// ---- LogReaderClient ------------------------------------------------------------------------

LogReaderClient::~LogReaderClient() = default;

// The old reader is dropped first, and an empty connector leaves the client with no reader at all.
// m_posted counts answers queued to the receiver's thread and not yet handled. It is captured by
// shared pointer, so the count stays alive in every queued task.
void LogReaderClient::SetConnector(logview::LogReader::Connector connect) {
    m_reader.reset();
    if (!connect) return;
    QObject* to = Receiver();
    std::shared_ptr<std::atomic<int>> posted = m_posted;
    m_reader =
        std::make_unique<logview::LogReader>(std::move(connect), [this, to, posted](Answer answer) {
            ++*posted;
            // Queued to the model's thread; dropped with the model if it goes first.
            PostToThreadOf(to, [this, posted, answer = std::move(answer)]() mutable {
                --*posted;
                Answered(std::move(answer));
            });
        });
}

// Also busy while answers are queued, so there is no idle gap between the reader finishing and the
// model taking its last answer.
bool LogReaderClient::Busy() const {
    return (m_reader && m_reader->Busy()) || *m_posted > 0;
}

// ---- LogTableModel --------------------------------------------------------------------------

LogTableModel::LogTableModel(QObject* parent) : QAbstractTableModel(parent) {}
LogTableModel::~LogTableModel() = default;

// The new generation makes Answered drop every answer to earlier requests. A count of -1 makes
// rowCount 0 until the count arrives. The offset is kept as given and is clamped by the count
// answer.
void LogTableModel::SetQuery(const LogQuery& query, int64_t offset) {
    beginResetModel();
    ++m_generation;
    m_query = query;
    m_count = -1;
    m_offset = offset;
    m_rows.clear();
    m_active = reader() != nullptr;
    if (m_active) {
        reader()->Cancel();
        reader()->Count(m_query, m_generation);
    }
    endResetModel();
}

void LogTableModel::Clear() {
    beginResetModel();
    ++m_generation;
    m_active = false;
    m_count = -1;
    m_offset = 0;
    m_rows.clear();
    if (reader()) reader()->Cancel();
    endResetModel();
}

// Runs the current query again at the current offset. It does nothing while no query is active.
void LogTableModel::Refresh() {
    if (m_active) SetQuery(m_query, m_offset);
}

// Cancellations come from Cancel in SetQuery and Clear and are not reported as failures.
void LogTableModel::Answered(Answer answer) {
    if (answer.tag != m_generation || !m_active) return;
    if (!answer.status.ok()) {
        if (answer.status.code() != StatusCode::kCancelled)
            emit failed(QString::fromStdString(answer.status.message()));
        return;
    }
    if (answer.kind == Answer::Kind::Count) {
        // Rows appear below the heading; a reset would also reset the columns' order.
        const int64_t offset =
            std::clamp<int64_t>(m_offset, 0, std::max<int64_t>(0, answer.count - 1));
        // Example: a count of 10, an offset of 25 and a window of 20 rows clamp the offset to 9,
        // giving 1 row. Before this answer rowCount is 0, so these rows are inserted from 0.
        const int rows = static_cast<int>(
            std::max<int64_t>(0, std::min<int64_t>(answer.count - offset, m_windowRows)));
        if (rows > 0) beginInsertRows({}, 0, rows - 1);
        m_count = answer.count;
        m_offset = offset;
        if (rows > 0) endInsertRows();
        RequestWindow();
        emit countKnown(m_count);
        return;
    }
    if (answer.kind != Answer::Kind::Rows) return;
    int64_t pos = answer.first;
    for (Row& row : answer.rows) {
        // Rows outside the window are dropped, as happens when the window moved while the request
        // was in flight.
        if (pos >= m_offset && pos < m_offset + m_windowRows) m_rows[pos] = std::move(row);
        ++pos;
    }
    // Arriving rows may fill any part of the window, so the whole window is marked changed.
    const int n = rowCount();
    if (n > 0) emit dataChanged(index(0, 0), index(n - 1, columnCount() - 1));
}

void LogTableModel::RequestWindow() {
    if (!m_active || m_count <= 0) return;
    // Rows still in the window stay; the request reads them all again only when some are
    // missing.
    std::erase_if(m_rows, [this](const auto& kv) {
        return kv.first < m_offset || kv.first >= m_offset + m_windowRows;
    });
    // Example: an offset of 100, a window of 30 and a count of 120 want 20 rows. If all 20 are
    // already held, nothing is read.
    const int64_t n = std::min<int64_t>(m_windowRows, m_count - m_offset);
    if (static_cast<int64_t>(m_rows.size()) >= n) return;
    reader()->Rows(m_generation, m_query, m_count, m_offset, n, m_generation);
}

// Changes of the window's size are reported as inserted or removed rows at its end. A new offset
// changes what every row shows, so all of them are also marked changed.
void LogTableModel::SetWindow(int64_t offset, int rows) {
    // Before the rows are counted the window keeps its place; the count clamps it.
    if (CountKnown()) offset = std::clamp<int64_t>(offset, 0, std::max<int64_t>(0, Count() - 1));
    // A window of zero or fewer rows becomes one row.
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
    RequestWindow();
    if (after > 0) emit dataChanged(index(0, 0), index(after - 1, columnCount() - 1));
}

// m_rows is keyed by absolute position. A row that has not arrived is null, and data then shows an
// empty cell.
const Row* LogTableModel::RowAt(int row) const {
    auto found = m_rows.find(m_offset + row);
    return found == m_rows.end() ? nullptr : &found->second;
}

int64_t LogTableModel::RecordNo(int row) const {
    const Row* r = RowAt(row);
    // Cell 0 of a row holds the record number, so display column c reads cell c + 1, as data does.
    return r ? (*r)[0].integer : -1;
}

int LogTableModel::rowCount(const QModelIndex& parent) const {
    // No rows while no query is active or the count is unknown.
    if (parent.isValid() || !m_active || m_count < 0) return 0;
    return static_cast<int>(
        std::max<int64_t>(0, std::min<int64_t>(m_count - m_offset, m_windowRows)));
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
            // Before the row arrives, its absolute position sets the colour.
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
    // Null only for the root.
    Node* parent = nullptr;
    int level = 0;  // 0 is the root; a node of level L groups by the L-th column
    int row = 0;    // position among its parent's groups
    Cell value;
    int64_t count = 0;
    // Set when the node's groups are asked for, so they are read once per tree. groupsLoaded is
    // set when the answer comes, even a failed one.
    bool groupsRequested = false;
    bool groupsLoaded = false;
    std::vector<std::unique_ptr<Node>> groups;
    // Groups that have arrived but are not in the tree yet (from nextPending on).
    std::vector<logview::LogGroup> pending;
    size_t nextPending = 0;
    bool insertPosted = false;  // the next chunk goes in on a later turn of the event loop
    // Leaf groups: the hits shown so far, and those of them that have arrived.
    uint64_t pagerId = 0;
    // fetched counts hits announced to the view. hits holds those that have arrived, by position
    // within the group.
    int64_t fetched = 0;
    std::map<int64_t, Row> hits;
};

LogGroupModel::LogGroupModel(QObject* parent) : QAbstractItemModel(parent) {}
LogGroupModel::~LogGroupModel() = default;

// The new root discards the whole tree, and clearing m_waiting drops every answer still on its
// way. With no columns to group by the model stays inactive and shows only the empty root.
void LogGroupModel::SetQuery(const LogQuery& query, const std::vector<int>& groups) {
    beginResetModel();
    ++m_generation;
    m_query = query;
    m_groups = groups;
    m_root = std::make_unique<Node>();
    m_waiting.clear();
    m_active = reader() != nullptr && !groups.empty();
    if (reader()) reader()->Cancel();
    endResetModel();
    // Read after the reset ends, so the first group answer can insert rows into a model the view
    // already knows.
    if (m_active) LoadGroups(m_root.get());
}

void LogGroupModel::Clear() {
    beginResetModel();
    ++m_generation;
    m_active = false;
    m_root = std::make_unique<Node>();
    m_waiting.clear();
    if (reader()) reader()->Cancel();
    endResetModel();
}

bool LogGroupModel::TopLoaded() const {
    return m_root && m_root->groupsLoaded;
}

// Example: with groups {3, 5}, root children are level-1 nodes, their children are level-2 nodes,
// and the children of those are hits. A hit's parent has level 2, the group count, so a hit has no
// node.
LogGroupModel::Node* LogGroupModel::NodeOf(const QModelIndex& index) const {
    // An index's internal pointer is its parent node; a group index's own node is the
    // parent's group at its row.
    if (!index.isValid()) return m_root.get();
    Node* parent = static_cast<Node*>(index.internalPointer());
    if (parent->level >= static_cast<int>(m_groups.size())) return nullptr;  // a hit
    if (index.row() < 0 || index.row() >= static_cast<int>(parent->groups.size())) return nullptr;
    return parent->groups[static_cast<size_t>(index.row())].get();
}

QModelIndex LogGroupModel::IndexOf(const Node* node) const {
    if (!node || node == m_root.get()) return {};
    return createIndex(node->row, 0, node->parent);
}

// Walks from the node up to the root, building one equality per level, outermost first. Example: a
// level-2 node with value b under a node with value a, with groups {3, 5}, adds (3, a) then (5, b)
// to the query.
LogQuery LogGroupModel::QueryOf(const Node* node) const {
    LogQuery q = m_query;
    std::vector<std::pair<int, Cell>> eq;
    for (const Node* n = node; n && n->level > 0; n = n->parent)
        eq.insert(eq.begin(), {m_groups[static_cast<size_t>(n->level - 1)], n->value});
    q.equals.insert(q.equals.end(), eq.begin(), eq.end());
    return q;
}

// Innermost groups hold hits, not groups, so they never read groups. The tag maps the answer back
// to this node.
void LogGroupModel::LoadGroups(Node* node) const {
    if (!m_active || node->groupsRequested || !reader()) return;
    if (node->level >= static_cast<int>(m_groups.size())) return;
    node->groupsRequested = true;
    const uint64_t tag = m_nextTag++;
    m_waiting[tag] = node;
    reader()->Groups(QueryOf(node), m_groups[static_cast<size_t>(node->level)], tag);
}

// Every request has its own tag, so the tag alone finds the waiting node, and unknown tags are
// dropped.
void LogGroupModel::Answered(Answer answer) {
    auto waiting = m_waiting.find(answer.tag);
    if (waiting == m_waiting.end()) return;
    Node* node = waiting->second;
    m_waiting.erase(waiting);
    // A failed group read is still marked loaded, and groupsRequested stays set, so it is not read
    // again within this tree.
    if (answer.kind == Answer::Kind::Groups) node->groupsLoaded = true;
    if (!answer.status.ok()) {
        // A group without rows; the next refresh reads it again.
        if (answer.status.code() != StatusCode::kCancelled)
            emit failed(QString::fromStdString(answer.status.message()));
        if (node == m_root.get()) emit topLoaded();
        return;
    }
    if (answer.kind == Answer::Kind::Groups) {
        node->pending = std::move(answer.groups);
        node->nextPending = 0;
        InsertPendingGroups(node);
        if (node == m_root.get()) emit topLoaded();
        return;
    }
    if (answer.kind != Answer::Kind::Rows) return;
    int64_t pos = answer.first;
    // Hits are stored by position, and then only the rows that arrived are marked changed under
    // the group's index.
    for (Row& row : answer.rows) node->hits[pos++] = std::move(row);
    if (!answer.rows.empty()) {
        const QModelIndex parent = IndexOf(node);
        emit dataChanged(index(static_cast<int>(answer.first), 0, parent),
                         index(static_cast<int>(pos - 1), columnCount() - 1, parent));
    }
}

// Inserts at most kGroupChunk of the node's pending groups at the end of its current groups.
// Example: 86,400 groups go in as 86 chunks of 1,000 and one of 400. The first chunk goes in
// straight from Answered, and the rest through fetchMore.
void LogGroupModel::InsertPendingGroups(Node* node) {
    const size_t left = node->pending.size() - node->nextPending;
    if (left == 0) return;
    const size_t n = std::min(left, kGroupChunk);
    const int first = static_cast<int>(node->groups.size());
    beginInsertRows(IndexOf(node), first, first + static_cast<int>(n) - 1);
    for (size_t i = 0; i < n; ++i) {
        logview::LogGroup& g = node->pending[node->nextPending++];
        auto child = std::make_unique<Node>();
        child->parent = node;
        child->level = node->level + 1;
        child->row = static_cast<int>(node->groups.size());
        child->value = std::move(g.value);
        child->count = g.count;
        node->groups.push_back(std::move(child));
    }
    // Once all groups are in, the pending list is freed.
    if (node->nextPending == node->pending.size()) {
        node->pending.clear();
        node->pending.shrink_to_fit();
        node->nextPending = 0;
    }
    endInsertRows();
}

int64_t LogGroupModel::GroupsArrived(const QModelIndex& parent) const {
    const Node* node = m_root ? NodeOf(parent) : nullptr;
    if (!node) return 0;
    // Counts groups already in the tree plus those still pending.
    return static_cast<int64_t>(node->groups.size() + node->pending.size() - node->nextPending);
}

QModelIndex LogGroupModel::index(int row, int column, const QModelIndex& parent) const {
    if (!m_root || row < 0 || column < 0 || column >= columnCount()) return {};
    Node* node = NodeOf(parent);
    if (!node) return {};
    // Group rows exist only once inserted, and hits only once announced by fetchMore. Every index
    // stores its parent node as its internal pointer.
    if (node->level < static_cast<int>(m_groups.size())) {
        if (row >= static_cast<int>(node->groups.size())) return {};
    } else if (row >= node->fetched) {
        return {};
    }
    return createIndex(row, column, node);
}

// A node's own index is built from its row among its parent's groups, with its parent's parent as
// the pointer.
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
        // Asked for the first time: the groups are read, and inserted when they come.
        LoadGroups(node);
        return static_cast<int>(node->groups.size());
    }
    return static_cast<int>(node->fetched);
}

int LogGroupModel::columnCount(const QModelIndex& /*parent*/) const {
    return static_cast<int>(LogColumns().size());
}

// The root always reports children. A group has children only if its count is above zero, and hits
// have none.
bool LogGroupModel::hasChildren(const QModelIndex& parent) const {
    if (!m_root) return false;
    if (!parent.isValid()) return true;
    if (parent.column() != 0) return false;
    Node* node = NodeOf(parent);
    return node && node->count > 0;
}

// Either groups are still pending, or an innermost group has fewer hits announced than its count.
bool LogGroupModel::canFetchMore(const QModelIndex& parent) const {
    if (!m_root || (parent.isValid() && parent.column() != 0)) return false;
    Node* node = NodeOf(parent);
    if (!node) return false;
    if (node->nextPending < node->pending.size()) return true;
    return node->level == static_cast<int>(m_groups.size()) && node->fetched < node->count;
}

void LogGroupModel::fetchMore(const QModelIndex& parent) {
    if (!m_root || (parent.isValid() && parent.column() != 0)) return;
    Node* node = NodeOf(parent);
    if (node && node->nextPending < node->pending.size()) {
        // The tree view asks again from the layout that follows each insertion, so inserting
        // here would list every group in one turn of the event loop; a chunk a turn instead.
        if (node->insertPosted) return;
        node->insertPosted = true;
        // (On this thread: the next turn of its event loop.)
        QTimer::singleShot(0, this, [this, node, generation = m_generation] {
            if (generation != m_generation) return;  // the tree was built anew
            node->insertPosted = false;
            InsertPendingGroups(node);
        });
        return;
    }
    if (!node || !m_active || !reader() || node->level != static_cast<int>(m_groups.size())) return;
    // Example: a count of 1,234 with 1,000 fetched asks for 234 more.
    const int64_t more = std::min(kFetchRows, node->count - node->fetched);
    if (more <= 0) return;
    if (!node->pagerId) node->pagerId = m_nextTag++;
    const uint64_t tag = m_nextTag++;
    m_waiting[tag] = node;
    // Hits arrive in order from the first; this request replaces a queued one of the group,
    // so it asks for everything not yet arrived.
    const int64_t from = static_cast<int64_t>(node->hits.size());
    // Example: 500 announced and 300 arrived, asking for 500 more, reads 700 hits from position
    // 300.
    reader()->Rows(node->pagerId, QueryOf(node), node->count, from, node->fetched + more - from,
                   tag);
    // Rows are announced before they arrive and show empty until Answered fills them.
    beginInsertRows(parent, static_cast<int>(node->fetched),
                    static_cast<int>(node->fetched + more - 1));
    node->fetched += more;
    endInsertRows();
}

// A row whose parent is above the innermost level is a group. Any other row is a hit.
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

const Row* LogGroupModel::HitAt(const Node* parent, int row) const {
    auto found = parent->hits.find(row);
    return found == parent->hits.end() ? nullptr : &found->second;
}

int64_t LogGroupModel::RecordNo(const QModelIndex& index) const {
    if (!index.isValid() || IsGroupRow(index)) return -1;
    const Row* r = HitAt(static_cast<Node*>(index.internalPointer()), index.row());
    return r ? (*r)[0].integer : -1;
}

// A group row shows its column's caption, its value and its count in column 0 only, in bold, and
// its other cells are empty.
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
            const Row* r = HitAt(parent, index.row());
            if (!r) return {};
            return CellText(index.column(), (*r)[static_cast<size_t>(index.column() + 1)]);
        }
        case Qt::BackgroundRole: {
            // Within a group the grid does not hold every row: odd record numbers are odd.
            const Row* r = HitAt(parent, index.row());
            // Before a hit arrives, its row within the group sets the colour.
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
