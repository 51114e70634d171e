// The query view's result: the rows of a QueryResult read as the grid scrolls (the first
// rows show at once, a million rows scroll), with the captions of the column caption table
// and numbers in the count pattern. The model owns the connection the result reads.
#pragma once

#include <QAbstractTableModel>
#include <memory>
#include <vector>

#include "query/query_runner.h"
#include "store/sqlite_db.h"

namespace quill::app {

class TQueryResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Takes the connection and the result opened on it.
    TQueryResultModel(std::unique_ptr<store::Database> db,
                      std::unique_ptr<query::QueryResult> result, QObject* parent = nullptr);
    ~TQueryResultModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    const std::vector<std::string>& FieldNames() const { return m_names; }
    // True when every row has been read (then RowsRead() is the result's count).
    bool AllRead() const { return m_done; }
    int64_t RowsRead() const { return static_cast<int64_t>(m_rows.size()); }
    const query::Row& Row(int row) const { return m_rows[static_cast<size_t>(row)]; }
    bool Buffered() const { return m_result->Buffered(); }
    const std::vector<query::Row>& Rows() const { return m_rows; }
    store::Database& database() { return *m_db; }
    // The column whose field is named `field` (compared in upper case), or -1.
    int ColumnOf(const std::string& field) const;

private:
    std::unique_ptr<store::Database> m_db;
    std::unique_ptr<query::QueryResult> m_result;
    std::vector<std::string> m_names;
    std::vector<QString> m_captions;
    std::vector<query::Row> m_rows;
    bool m_done = false;
};

}  // namespace quill::app
