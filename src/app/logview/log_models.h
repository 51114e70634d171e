// Models of the log grid. LogTableModel shows a LogQuery as one flat table; LogGroupModel
// shows it grouped by columns as a tree of group rows with their hits below. Neither runs a
// statement on the thread that uses it: counts, groups and pages of rows are read by a
// LogReader on its own thread and connection, and the models show what has arrived (empty
// cells, no group rows yet) until the rest comes.
//
// REQUIRES: used on the user-interface thread.
#pragma once

#include <QAbstractItemModel>
#include <QAbstractTableModel>
#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include "logview/log_pager.h"
#include "logview/log_reader.h"

namespace quill::app {

using logview::LogColumn;
using logview::LogColumnOf;
using logview::LogColumns;
using logview::LogQuery;
using logview::SortKey;

// The text a grid cell shows.
QString CellText(int column, const query::Cell& cell);

// "   [ 1,234 Item(s) ]"
QString GroupSummary(int64_t count);

// What both models share: a reader whose answers come back on the model's thread.
class LogReaderClient {
public:
    // Reads through connections `connect` opens (empty: the model shows nothing).
    void SetConnector(logview::LogReader::Connector connect);
    // True while a request is queued, running, or its answer not yet handled.
    bool Busy() const;

protected:
    ~LogReaderClient();
    virtual void Answered(logview::LogReader::Answer answer) = 0;
    logview::LogReader* reader() const { return m_reader.get(); }
    // The QObject the answers are posted to.
    virtual QObject* Receiver() = 0;

private:
    std::unique_ptr<logview::LogReader> m_reader;
    std::shared_ptr<std::atomic<int>> m_posted = std::make_shared<std::atomic<int>>(0);
};

class LogTableModel : public QAbstractTableModel, public LogReaderClient {
    Q_OBJECT
public:
    explicit LogTableModel(QObject* parent = nullptr);
    ~LogTableModel() override;

    // Reads the query (nothing without a connector). Its rows are counted first; the window
    // then starts at `offset` (or the last row when there are fewer).
    void SetQuery(const LogQuery& query, int64_t offset = 0);
    // Shows nothing, and lets the connection go quiet (work is about to write LOG).
    void Clear();
    // Counts again and reads the rows again (the table changed).
    void Refresh();
    bool CountKnown() const { return m_count >= 0; }
    int64_t Count() const { return m_count < 0 ? 0 : m_count; }
    // The grid does not hold every row: it shows a window of `rows` rows from `offset` on,
    // and the view scrolls by moving the window.
    void SetWindow(int64_t offset, int rows);
    int64_t Offset() const { return m_offset; }
    int WindowRows() const { return m_windowRows; }
    const LogQuery& Query() const { return m_query; }
    // RECORD_NO of a row of the window, or -1 (also while the row has not arrived).
    int64_t RecordNo(int row) const;
    // The cells of a row of the window (RECORD_NO first), or nullptr while not read.
    const query::Row* RowAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

signals:
    void countKnown(int64_t count);
    void failed(const QString& message);

protected:
    void Answered(logview::LogReader::Answer answer) override;
    QObject* Receiver() override { return this; }

private:
    void RequestWindow();

    bool m_active = false;
    LogQuery m_query;
    uint64_t m_generation = 0;  // tags the answers of the current query
    int64_t m_count = -1;       // unknown until counted
    int64_t m_offset = 0;
    int m_windowRows = 50;
    std::map<int64_t, query::Row> m_rows;  // rows of the window that have arrived
};

class LogGroupModel : public QAbstractItemModel, public LogReaderClient {
    Q_OBJECT
public:
    explicit LogGroupModel(QObject* parent = nullptr);
    ~LogGroupModel() override;

    // Groups the query's rows by `groups` (grid columns, outermost first).
    void SetQuery(const LogQuery& query, const std::vector<int>& groups);
    void Clear();
    const std::vector<int>& Groups() const { return m_groups; }
    bool IsGroupRow(const QModelIndex& index) const;
    int64_t GroupCount(const QModelIndex& index) const;
    int64_t RecordNo(const QModelIndex& index) const;
    // True once the outermost groups have arrived.
    bool TopLoaded() const;
    // The groups under `parent` that have arrived; the tree takes them a chunk at a time, so
    // rowCount() may be fewer until fetchMore() has put the rest in.
    int64_t GroupsArrived(const QModelIndex& parent = {}) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

signals:
    // The outermost groups are shown.
    void topLoaded();
    void failed(const QString& message);

protected:
    void Answered(logview::LogReader::Answer answer) override;
    QObject* Receiver() override { return this; }

private:
    struct Node;
    Node* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const Node* node) const;
    void LoadGroups(Node* node) const;
    void InsertPendingGroups(Node* node);
    LogQuery QueryOf(const Node* node) const;
    const query::Row* HitAt(const Node* parent, int row) const;

    bool m_active = false;
    LogQuery m_query;
    std::vector<int> m_groups;
    std::unique_ptr<Node> m_root;
    // Nodes waiting for an answer, by the tag of their request.
    mutable std::map<uint64_t, Node*> m_waiting;
    mutable uint64_t m_nextTag = 1;
    uint64_t m_generation = 0;  // counts the trees built, to drop work posted for an old one
};

}  // namespace quill::app
