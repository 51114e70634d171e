// Save Grid: every row of the log grid's query (its order, date filter and groups), not only
// those on screen, written as an Excel workbook (.xlsx) or an HTML table, streamed from the
// database so memory stays flat.
#pragma once

#include <filesystem>
#include <vector>

#include "app/logview/log_pager.h"
#include "base/progress.h"
#include "base/status.h"

namespace quill::app {

// The name a chosen name is written as: ".xls" becomes ".xlsx".
std::filesystem::path GridExportFileName(const std::filesystem::path& chosen);
// True when the file is written as a workbook: its extension is exactly ".xlsx" (or ".xls",
// which GridExportFileName turns into ".xlsx"); any other extension writes HTML.
bool GridExportIsExcel(const std::filesystem::path& file);

// Writes `columns` (grid columns, in the order shown) of every row of `query`.
// `db` has LOG attached; `title` heads the HTML page. Returns the rows written.
Result<int64_t> SaveGrid(store::Database& db, const LogQuery& query,
                         const std::vector<int>& columns, const std::filesystem::path& file,
                         const std::string& title, Progress* progress = nullptr);

}  // namespace quill::app
