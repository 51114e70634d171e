/*
 * Exports the rows a log query selects to an XLSX, CSV or HTML file: SaveGrid counts the rows,
 * opens one statement over all of them through LogPager, and feeds a GridRowSource to the chosen
 * writer. GridRowSource reads each full row and keeps only the chosen columns, reporting progress
 * every 1000 rows. A failure once writing has begun removes the target file, and any failure after
 * the user cancelled is reported as a cancellation.
 */
#include "logview/grid_export.h"

#include "base/strings.h"
#include "logview/log_pager.h"
#include "query/exports.h"
#include "store/cancel_watch.h"

namespace quill::logview {

namespace {

// The rows of the query's one ordered statement, cut to the columns shown.
class GridRowSource : public query::RowSource {
public:
    GridRowSource(store::Statement& stmt, const std::vector<int>& columns, int64_t total,
                  Progress* progress)
        : m_stmt(stmt), m_columns(columns), m_total(total), m_progress(progress) {
        for (int c : columns) m_names.push_back(LogColumns()[static_cast<size_t>(c)].field);
    }
    const std::vector<std::string>& ColumnNames() const override { return m_names; }
    bool Next(query::Row& row) override {
        if (!m_stmt.Step()) return false;
        query::ReadRow(m_stmt, m_full);
        row.resize(m_columns.size());
        for (size_t i = 0; i < m_columns.size(); ++i)
            row[i] = std::move(m_full[static_cast<size_t>(m_columns[i] + 1)]);
        ++m_read;
        // Every 1000 rows the percent is set, e.g. 25000 of 100000 read gives 25; a total of 0
        // skips it and so never divides by zero.
        if (m_progress && m_total > 0 && m_read % 1000 == 0)
            m_progress->SetPercent(static_cast<int>(m_read * 100 / m_total));
        return true;
    }

private:
    store::Statement& m_stmt;
    std::vector<int> m_columns;
    int64_t m_total;
    Progress* m_progress;
    std::vector<std::string> m_names;
    query::Row m_full;
    int64_t m_read = 0;
};

}  // namespace

// Extensions are compared without regard to letter case: GRID.XLSX is a workbook too.
std::filesystem::path GridExportFileName(const std::filesystem::path& chosen) {
    std::filesystem::path p = chosen;
    const std::string ext = p.extension().string();
    // Only ".xls" in any letter case gains an "x": exactly ".xls" becomes ".xlsx", any other
    // casing gains an upper "X", so "a.XLS" becomes "a.XLSX".
    if (IEquals(ext, ".xls")) p.replace_extension(ext + (ext == ".xls" ? "x" : "X"));
    return p;
}

bool GridExportIsExcel(const std::filesystem::path& file) {
    const std::string ext = file.extension().string();
    return IEquals(ext, ".xlsx") || IEquals(ext, ".xls");
}

GridFormat WindowGridFormat(const std::filesystem::path& file) {
    return GridExportIsExcel(file) ? GridFormat::Xlsx : GridFormat::Html;
}

Result<int64_t> SaveGrid(store::Database& db, const LogQuery& query,
                         const std::vector<int>& columns, const std::filesystem::path& file,
                         GridFormat format, const std::string& title, Progress* progress) {
    std::filesystem::path target = GridExportFileName(file);
    bool writing = false;
    // Keeps an error when the format matches no case of the switch.
    Result<int64_t> written = Status::Internal("no format");
    try {
        store::CancelWatch watch(db, progress);
        const int64_t total = CountRows(db, query).value();  // a failure throws to the catch
        LogPager pager(db, query, total);
        store::Statement stmt = pager.SelectAll();
        GridRowSource rows(stmt, columns, total, progress);
        std::vector<std::string> captions;
        for (int c : columns) captions.push_back(LogColumns()[static_cast<size_t>(c)].caption);
        // Set just before a writer starts, so a failure while counting or preparing removes no
        // file that was already there.
        writing = true;
        switch (format) {
            case GridFormat::Xlsx:
                written = query::WriteXlsx(rows, captions, target, progress);
                break;
            case GridFormat::Csv:
                written = query::WriteCsv(rows, target, progress);
                break;
            case GridFormat::Html:
                written = query::WriteHtml(rows, captions, title, target, progress);
                break;
        }
    } catch (const Error& e) {
        // A statement that failed under a writer leaves its partial file.
        if (writing) {
            std::error_code ignored;
            std::filesystem::remove(target, ignored);
        }
        written = e.status();
    }
    // The cancelled statement reports an interruption; the user asked for it.
    if (!written.ok() && progress && progress->Cancelled()) return Status::Cancelled();
    return written;
}

}  // namespace quill::logview
