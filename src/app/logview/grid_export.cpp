/*
 * Streams every row of a log query into an Excel or HTML writer. SaveGrid counts the query's rows
 * and wraps a LogPager in PagerRowSource. It then hands that source, with the chosen columns'
 * captions, to query::WriteXlsx or query::WriteHtml, chosen by the target's extension.
 * PagerRowSource fetches rows in batches of 2000, each read after the last row of the previous
 * batch, and copies only the chosen grid columns into each output row.
 */
#include "app/logview/grid_export.h"

#include "query/exports.h"

namespace quill::app {

namespace {

// The rows of a LogPager as the export writers read them.
class PagerRowSource : public query::RowSource {
public:
    PagerRowSource(LogPager& pager, const std::vector<int>& columns, Progress* progress)
        : m_pager(pager), m_columns(columns), m_progress(progress) {
        // Names come from each grid column's field, while SaveGrid takes the captions from the
        // same columns.
        for (int c : columns) m_names.push_back(LogColumns()[c].field);
    }
    const std::vector<std::string>& ColumnNames() const override { return m_names; }
    bool Next(query::Row& row) override {
        if (m_next >= m_batch.size()) {
            if (m_done) return false;
            std::optional<query::Row> last;
            // Only the previous batch's last row is kept, as the cursor for ReadAfter. The first
            // call passes null to start at the beginning.
            if (!m_batch.empty()) last = std::move(m_batch.back());
            m_batch = m_pager.ReadAfter(last ? &*last : nullptr, kBatch);
            m_next = 0;
            // A short batch marks the end, so no further query follows it. A full final batch
            // costs one more ReadAfter that comes back empty.
            if (m_batch.size() < static_cast<size_t>(kBatch)) m_done = true;
            if (m_batch.empty()) return false;
        }
        const query::Row& src = m_batch[m_next++];
        row.resize(m_columns.size());
        for (size_t i = 0; i < m_columns.size(); ++i)
            row[i] = src[static_cast<size_t>(m_columns[i] + 1)];
        ++m_read;
        // Percent is reported every 1000 rows: with a count of 5000, the 1000th row reports 20. A
        // zero count skips the division.
        if (m_progress && m_pager.Count() > 0 && m_read % 1000 == 0)
            m_progress->SetPercent(static_cast<int>(m_read * 100 / m_pager.Count()));
        return true;
    }

private:
    static constexpr int64_t kBatch = 2000;
    LogPager& m_pager;
    std::vector<int> m_columns;
    Progress* m_progress;
    std::vector<std::string> m_names;
    std::vector<query::Row> m_batch;
    size_t m_next = 0;
    bool m_done = false;
    int64_t m_read = 0;
};

}  // namespace

std::filesystem::path GridExportFileName(const std::filesystem::path& chosen) {
    std::filesystem::path p = chosen;
    // Only an exact ".xls" is rewritten. ".XLS" keeps its name and, as GridExportIsExcel compares
    // exactly too, is written as HTML.
    if (p.extension() == ".xls") p.replace_extension(".xlsx");
    return p;
}

bool GridExportIsExcel(const std::filesystem::path& file) {
    return file.extension() == ".xlsx" || file.extension() == ".xls";
}

Result<int64_t> SaveGrid(store::Database& db, const LogQuery& query,
                         const std::vector<int>& columns, const std::filesystem::path& file,
                         const std::string& title, Progress* progress) {
    std::filesystem::path target = GridExportFileName(file);
    try {
        LogPager pager(db, query, CountRows(db, query));
        PagerRowSource rows(pager, columns, progress);
        std::vector<std::string> captions;
        for (int c : columns) captions.push_back(LogColumns()[c].caption);
        if (GridExportIsExcel(target)) return query::WriteXlsx(rows, captions, target, progress);
        return query::WriteHtml(rows, captions, title, target, progress);
    } catch (const Error& e) {
        // An Error thrown while counting, paging or writing becomes the returned status.
        return e.status();
    }
}

}  // namespace quill::app
