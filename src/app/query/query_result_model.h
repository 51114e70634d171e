// The query view's result: the rows a statement has produced so far, with the captions of the
// column caption table and numbers in the count pattern. The rows are read on a worker and
// handed over in batches (Append); the grid shows the first rows while the rest arrive.
#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/worker.h"
#include "query/row_source.h"

namespace quill::app {

class QueryResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Up to this many rows are put in order at once; more are ordered on a worker, so a click
    // on a heading of a million rows leaves the window running.
    static constexpr size_t kInlineSortRows = 10000;

    explicit QueryResultModel(std::vector<std::string> fieldNames, QObject* parent = nullptr);
    ~QueryResultModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    // Orders the rows read (numbers by value, text by letters, NULL first); rows that arrive
    // later are put in order when the last has arrived. Column -1 keeps the result's order.
    void sort(int column, Qt::SortOrder order) override;
    // Rows are being put in order on a worker.
    bool Sorting() const { return m_sorter.Running(); }

    void Append(std::vector<query::Row> rows);
    // Every row of the result has arrived.
    void SetAllRead();
    bool AllRead() const { return m_done; }
    int64_t RowsRead() const { return static_cast<int64_t>(m_rows.size() + m_pending.size()); }

    const std::vector<std::string>& FieldNames() const { return m_names; }
    const query::Row& Row(int row) const { return m_rows[Stored(row)]; }
    // The rows read, in the grid's order (the printout, the exports). The model must outlive
    // the source and neither take rows nor change their order meanwhile.
    std::unique_ptr<query::RowSource> ReadRows() const;
    // Moves every row out and leaves the model empty, so that a large result can be freed off
    // the user-interface thread; false (nothing moved) while a sort reads them.
    bool TakeRows(std::deque<query::Row>& out);
    // The column whose field is named `field` (compared in upper case), or -1.
    int ColumnOf(const std::string& field) const;

signals:
    // A sort on the worker started or ended.
    void sortingChanged(bool sorting);

private:
    size_t Stored(int row) const {
        return m_order.empty() ? static_cast<size_t>(row) : m_order[static_cast<size_t>(row)];
    }
    void InsertRows(std::vector<query::Row> rows);
    void StartSort();
    void ApplyOrder(std::vector<uint32_t> order);

    std::vector<std::string> m_names;
    std::vector<QString> m_captions;
    // A deque: a million rows arriving in batches never move all at once, which would hold
    // up the window for as long as a reallocation of every row takes.
    std::deque<query::Row> m_rows;
    // The stored row shown at each row of the grid once sorted (empty: the result's order):
    // the rows themselves never move.
    std::vector<uint32_t> m_order;
    // Rows that arrived while a worker reads m_rows to sort it.
    std::vector<query::Row> m_pending;
    bool m_done = false;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    size_t m_sortedRows = 0;  // how many rows the last sort covered
    bool m_sortAgain = false;
    // Last: it stops its worker, which reads m_rows, before anything else goes.
    BackgroundJob m_sorter;
};

}  // namespace quill::app
