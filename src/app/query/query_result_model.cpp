#include "app/query/query_result_model.h"

#include "base/strings.h"
#include "query/row_source.h"

namespace quill::app {

namespace {
constexpr int kFetchRows = 256;
}

TQueryResultModel::TQueryResultModel(std::unique_ptr<store::Database> db,
                                     std::unique_ptr<query::QueryResult> result, QObject* parent)
    : QAbstractTableModel(parent), m_db(std::move(db)), m_result(std::move(result)) {
    m_names = m_result->ColumnNames();
    for (const auto& caption : query::ColumnCaptions(m_names))
        m_captions.push_back(QString::fromStdString(caption));
    // The first rows are there at once; the rest follow the scrolling.
    fetchMore({});
}

TQueryResultModel::~TQueryResultModel() {
    m_result.reset();  // the statement goes before its connection
    m_db.reset();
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

bool TQueryResultModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && !m_done;
}

void TQueryResultModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || m_done) return;
    std::vector<query::Row> batch;
    query::Row row;
    try {
        while (static_cast<int>(batch.size()) < kFetchRows && m_result->Next(row))
            batch.push_back(row);
        if (static_cast<int>(batch.size()) < kFetchRows) m_done = true;
    } catch (const Error&) {
        m_done = true;  // a failure while scrolling ends the rows shown
    }
    if (batch.empty()) return;
    int first = static_cast<int>(m_rows.size());
    beginInsertRows({}, first, first + static_cast<int>(batch.size()) - 1);
    for (auto& r : batch) m_rows.push_back(std::move(r));
    endInsertRows();
}

int TQueryResultModel::ColumnOf(const std::string& field) const {
    for (size_t i = 0; i < m_names.size(); ++i)
        if (ToUpper(m_names[i]) == ToUpper(field)) return static_cast<int>(i);
    return -1;
}

}  // namespace quill::app
