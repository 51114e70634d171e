// Models of the log grid. LogTableModel shows a LogQuery as one flat table, read page by
// page; LogGroupModel shows it grouped by columns as a tree whose group rows come from
// GROUP BY statements and whose hits are read in pages as the user scrolls into a group.
//
// REQUIRES: used on the thread that owns the database connection.
#pragma once

#include <QAbstractItemModel>
#include <QAbstractTableModel>
#include <memory>
#include <vector>

#include "app/logview/log_pager.h"

namespace quill::app {

// The text a grid cell shows.
QString CellText(int column, const query::Cell& cell);

// "   [ 1,234 Item(s) ]"
QString GroupSummary(int64_t count);

class LogTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit LogTableModel(QObject* parent = nullptr);
    ~LogTableModel() override;

    // Reads the query from `db` (nullptr shows nothing). Counts its rows first.
    void SetQuery(store::Database* db, const LogQuery& query);
    // Counts again and drops the cached pages (the table changed).
    void Refresh();
    int64_t Count() const { return m_pager ? m_pager->Count() : 0; }
    // The grid does not hold every row: it shows a window of `rows` rows from `offset` on,
    // and the view scrolls by moving the window.
    void SetWindow(int64_t offset, int rows);
    int64_t Offset() const { return m_offset; }
    int WindowRows() const { return m_windowRows; }
    const LogQuery& Query() const { return m_query; }
    // RECORD_NO of a row of the window, or -1.
    int64_t RecordNo(int row) const;
    // The cells of a row of the window (RECORD_NO first), or nullptr.
    const query::Row* RowAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    store::Database* m_db = nullptr;
    LogQuery m_query;
    std::unique_ptr<LogPager> m_pager;
    int64_t m_offset = 0;
    int m_windowRows = 50;
};

class LogGroupModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit LogGroupModel(QObject* parent = nullptr);
    ~LogGroupModel() override;

    // Groups the query's rows by `groups` (grid columns, outermost first).
    void SetQuery(store::Database* db, const LogQuery& query, const std::vector<int>& groups);
    const std::vector<int>& Groups() const { return m_groups; }
    bool IsGroupRow(const QModelIndex& index) const;
    int64_t GroupCount(const QModelIndex& index) const;
    int64_t RecordNo(const QModelIndex& index) const;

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

private:
    struct Node;
    Node* NodeOf(const QModelIndex& index) const;
    void LoadGroups(Node* node) const;
    LogQuery QueryOf(const Node* node) const;

    store::Database* m_db = nullptr;
    LogQuery m_query;
    std::vector<int> m_groups;
    std::unique_ptr<Node> m_root;
};

}  // namespace quill::app
