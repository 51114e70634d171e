// Writers of query results: Excel workbook (.xlsx), comma-separated text (.csv), an HTML
// table (.htm) and JSON. Each streams its rows from a RowSource, so memory stays flat for any size
// of result. The log view's Save Grid uses the xlsx and HTML writers with its own statement. Every
// writer writes valid UTF-8 whatever the tables hold: bytes that are not UTF-8 are read as
// Windows-1252.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "base/html.h"

#include "base/progress.h"
#include "base/status.h"
#include "query/row_source.h"

namespace quill::query {

namespace fs = std::filesystem;

// Rows written, or the failure (file system error, a statement error while reading,
// Cancelled when progress asked to stop; a partial file is removed).
// `captions` title the columns (one per column of the source); empty means the source's names.

// A worksheet with a bold heading row of captions, numbers as numbers and everything else
// as text. A result longer than one worksheet continues on the next ("Sheet2", …).
Result<int64_t> WriteXlsx(RowSource& rows, const std::vector<std::string>& captions,
                          const fs::path& file, Progress* progress = nullptr);

struct CsvOptions {
    // A spreadsheet runs a cell that begins with "=", "+", "-", "@", tab or CR as a formula
    // (a log value such as "=HYPERLINK(…)" would run on opening the file); such a cell is
    // written with a leading apostrophe unless it is a number or a lone "-". Off writes every
    // cell as it is.
    bool guardFormulas = true;
};

// One line per row, no heading line, fields separated by ",": numbers without thousands
// separators, NULL as an empty field; a field holding a comma, a double quote, a CR or LF is
// quoted as RFC 4180 asks (quotes doubled). Lines end with CRLF.
Result<int64_t> WriteCsv(RowSource& rows, const fs::path& file, Progress* progress = nullptr,
                         const CsvOptions& options = {});
Result<int64_t> WriteCsv(RowSource& rows, std::ostream& out, Progress* progress = nullptr,
                         const CsvOptions& options = {});

// A UTF-8 HTML page titled `title` holding one table: a heading row of captions, then one
// row per result row in the grid's display form, every value HTML-escaped.
Result<int64_t> WriteHtml(RowSource& rows, const std::vector<std::string>& captions,
                          const std::string& title, const fs::path& file,
                          Progress* progress = nullptr);
Result<int64_t> WriteHtml(RowSource& rows, const std::vector<std::string>& captions,
                          const std::string& title, std::ostream& out,
                          Progress* progress = nullptr);

// An array of one object per row, keys the column names in order: numbers as numbers (NaN
// and infinity as null), NULL as null, everything else as a string.
Result<int64_t> WriteJson(RowSource& rows, std::ostream& out, Progress* progress = nullptr);
// One JSON string: valid UTF-8, and every control character escaped (C0 as \n, \r, \t or
// \u00XX, DEL as \u007f and the C1 range as \u0080–\u009f), so no byte of the text can act on
// a terminal that shows the output.
std::string JsonString(std::string_view text);

// One RFC 4180 field.
std::string CsvField(const std::string& value);
// The text a cell is written as in a comma-separated file, before CsvField: valid UTF-8, and
// with the formula guard of `options`.
std::string CsvCellText(const Cell& cell, const CsvOptions& options = {});
// HtmlEscape comes from base.
using quill::HtmlEscape;

enum class ExportFormat { Xlsx, Csv, Html };

// The export dialog's filters, in order, and the extension each gives a bare name.
struct ExportFilter {
    const char* description;  // "Excel files (*.xlsx)"
    const char* extension;    // ".xlsx"
};
const std::vector<ExportFilter>& ExportFilters();

// A chosen name without extension gets the extension of the chosen filter.
fs::path WithFilterExtension(const fs::path& chosen, size_t filterIndex);

// The format by the file's extension compared exactly: ".xlsx" and ".xls" write a workbook,
// ".csv" comma-separated text, any other extension (".CSV" and ".XLSX" in capitals too) an
// HTML table.
ExportFormat FormatForPath(const fs::path& file);

// Writes `rows` to `file` in the format its extension names.
Result<int64_t> ExportRows(RowSource& rows, const fs::path& file, const std::string& title,
                           Progress* progress = nullptr);

}  // namespace quill::query
