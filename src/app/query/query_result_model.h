// The query view's result: the rows a statement has produced so far, with the captions of the
// column caption table and numbers in the count pattern. The rows are read on a worker and
// handed over in batches (Append); the grid shows the first rows while the rest arrive.
#pragma once

#include <QAbstractTableModel>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "query/row_source.h"

namespace quill::app {

class TQueryResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TQueryResultModel(std::vector<std::string> fieldNames, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    // Orders the rows read (numbers by value, text by letters, NULL first); rows that arrive
    // later are put in order when the last has arrived. Column -1 keeps the result's order.
    void sort(int column, Qt::SortOrder order) override;

    void Append(std::vector<query::Row> rows);
    // Every row of the result has arrived.
    void SetAllRead();
    bool AllRead() const { return m_done; }
    int64_t RowsRead() const { return static_cast<int64_t>(m_rows.size()); }

    const std::vector<std::string>& FieldNames() const { return m_names; }
    const query::Row& Row(int row) const { return m_rows[static_cast<size_t>(row)]; }
    // The rows read, in the grid's order (the printout, the exports). The model must outlive
    // the source and keep its rows meanwhile.
    std::unique_ptr<query::RowSource> ReadRows() const;
    // The column whose field is named `field` (compared in upper case), or -1.
    int ColumnOf(const std::string& field) const;

private:
    std::vector<std::string> m_names;
    std::vector<QString> m_captions;
    // A deque: a million rows arriving in batches never move all at once, which would hold
    // up the window for as long as a reallocation of every row takes.
    std::deque<query::Row> m_rows;
    bool m_done = false;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

}  // namespace quill::app
