// Save Grid: every row of the log grid's query (its order, date filter and groups), not only
// those on screen, written as an Excel workbook (.xlsx), comma-separated text (.csv) or an
// HTML table, streamed from one ordered statement so memory stays flat.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/progress.h"
#include "base/status.h"
#include "logview/log_query.h"

namespace quill::logview {

// The name a chosen name is written as: ".xls" becomes ".xlsx".
std::filesystem::path GridExportFileName(const std::filesystem::path& chosen);
// True when the file is written as a workbook: its extension is exactly ".xlsx" (or ".xls",
// which GridExportFileName turns into ".xlsx"); any other extension writes HTML.
bool GridExportIsExcel(const std::filesystem::path& file);

enum class GridFormat { Xlsx, Csv, Html };
// The window's choice: a workbook or HTML, by GridExportIsExcel.
GridFormat WindowGridFormat(const std::filesystem::path& file);

// Writes `columns` (grid columns, in the order shown) of every row of `query` in `format`.
// `db` has LOG attached; `title` heads the HTML page. Returns the rows written; Cancelled
// (and no file) when `progress` asks to stop, also while the database sorts.
Result<int64_t> SaveGrid(store::Database& db, const LogQuery& query,
                         const std::vector<int>& columns, const std::filesystem::path& file,
                         GridFormat format, const std::string& title, Progress* progress = nullptr);

}  // namespace quill::logview
