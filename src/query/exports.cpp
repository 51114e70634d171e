// The export writers. Each checks the progress object's cancel flag every kCheckEvery rows.
#include "query/exports.h"

#include <xlsxwriter.h>

#include <cstdio>
#include <fstream>

#include "base/strings.h"
#include "base/utf8.h"

namespace quill::query {

namespace {

// Cancellation is seen only when the row count is a multiple of this, so a stop request can wait
// up to 4095 more rows, and the count shown moves in steps of this size.
constexpr int64_t kCheckEvery = 4096;
// Excel's cell text limit; longer values are cut.
constexpr size_t kXlsxMaxText = 32767;

// Reports the count and says whether the caller asked to stop.
bool Tick(Progress* progress, int64_t rows) {
    // With no progress object the export never cancels; otherwise only rows 4096, 8192 and so on
    // reach SetCount and the cancel test, and 4097 does not.
    if (!progress || rows % kCheckEvery != 0) return false;
    progress->SetCount(rows, 0);
    return progress->Cancelled();
}

// An empty caption list falls back to the source's own column names; a non-empty one is used as
// given.
std::vector<std::string> CaptionsFor(RowSource& rows, const std::vector<std::string>& captions) {
    return captions.empty() ? rows.ColumnNames() : captions;
}

// A workbook holds UTF-8 XML: a byte that is not UTF-8 would make the whole file unreadable.
std::string XlsxText(const std::string& text) {
    // The bytes are repaired before being cut to kXlsxMaxText, so the cut applies to the text that
    // is written.
    return Truncate(ToValidUtf8(text), kXlsxMaxText);
}

// A removal error goes into ec and is dropped: the caller gets the export's own failure.
void RemovePartial(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
}

// Runs a stream writer on a new file; a failed or cancelled export leaves no file behind.
template <typename Body>
Result<int64_t> ToFile(const fs::path& file, Body body) {
    // A placeholder that the body's result replaces once the file has opened.
    Result<int64_t> result = Status::Internal("export did not run");
    {
        // trunc empties an existing file of that name, so a shorter export leaves none of its old
        // contents.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        if (!out) return Status::Io("cannot create " + file.string());
        result = body(out);
        // Closing flushes the buffer, so a write failure may only show now; testing the stream
        // after close turns it into an Io failure instead of a short file reported as written.
        out.close();
        if (result.ok() && !out) result = Status::Io("cannot write " + file.string());
    }
    // The stream's scope has ended, so the file is closed before it is removed; any failure,
    // Cancelled included, deletes it.
    if (!result.ok()) RemovePartial(file);
    return result;
}

}  // namespace

// Quoting happens only when needed: a value without comma, quote, CR or LF comes back unchanged,
// otherwise quotes are doubled and the whole is wrapped, so a"b,c becomes "a""b,c".
std::string CsvField(const std::string& value) {
    if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
    std::string out = "\"";
    for (char c : value) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

namespace {

// A decimal number as a spreadsheet reads one: optional sign, digits with at most one point,
// an optional exponent.
bool LooksNumeric(std::string_view s) {
    // Accepts "-12.5", "+.5" and "1e-3"; rejects "-" and "." (no digits), "1.2.3" (the second
    // point stops the scan with bytes left) and "2e" (an exponent without digits).
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9') {
            ++digits;
        } else if (s[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    return i == s.size();
}

}  // namespace

std::string CsvCellText(const Cell& cell, const CsvOptions& options) {
    std::string text = ToValidUtf8(PlainText(cell));
    // Cells stored as numbers, empty text and a lone "-" are never prefixed, whatever their first
    // character.
    if (!options.guardFormulas || cell.IsNumber() || text.empty() || text == "-") return text;
    switch (text[0]) {
        case '=':
        case '+':
        case '-':
        case '@':
        case '\t':
        case '\r':
            // A numeric-looking text such as "-3" stays as written so a spreadsheet still reads a
            // number, while "=SUM(A1)" or "-x" becomes "'=SUM(A1)" or "'-x".
            if (!LooksNumeric(text)) text.insert(0, 1, '\'');
            break;
        default:
            break;
    }
    return text;
}

Result<int64_t> WriteCsv(RowSource& rows, std::ostream& out, Progress* progress,
                         const CsvOptions& options) {
    try {
        Row row;
        int64_t count = 0;
        std::string line;
        // Each line is built whole before it is written, so a cancelled export ends on a complete
        // row.
        while (rows.Next(row)) {
            line.clear();
            for (size_t i = 0; i < row.size(); ++i) {
                if (i) line += ',';
                line += CsvField(CsvCellText(row[i], options));
            }
            line += "\r\n";
            out << line;
            if (Tick(progress, ++count)) return Status::Cancelled();
        }
        out.flush();
        if (!out) return Status::Io("cannot write the comma-separated rows");
        return count;
    } catch (const Error& e) {
        return e.status();
    }
}

Result<int64_t> WriteCsv(RowSource& rows, const fs::path& file, Progress* progress,
                         const CsvOptions& options) {
    return ToFile(file, [&](std::ostream& out) { return WriteCsv(rows, out, progress, options); });
}

std::string JsonString(std::string_view text) {
    // Escaping runs over the repaired text, so every byte below belongs to valid UTF-8.
    const std::string valid = ToValidUtf8(text);
    std::string out = "\"";
    out.reserve(valid.size() + 2);
    char buf[8];
    for (size_t i = 0; i < valid.size(); ++i) {
        const auto c = static_cast<unsigned char>(valid[i]);
        switch (c) {
            case '"':
                out += "\\\"";
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            default:
                break;
        }
        if (c < 0x20 || c == 0x7F) {
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else if (c == 0xC2 && i + 1 < valid.size() &&
                   static_cast<unsigned char>(valid[i + 1]) <= 0x9F) {
            // U+0080–U+009F: C1 controls (U+009B opens a control sequence on some terminals).
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(valid[i + 1]));
            out += buf;
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

namespace {

std::string JsonValue(const Cell& cell) {
    switch (cell.type) {
        case CellType::Null:
            return "null";
        case CellType::Integer:
        case CellType::Float: {
            // Number text holding an 'n' or 'N' becomes null; digits, points, signs and an 'e'
            // exponent hold neither, so ordinary numbers pass through.
            std::string t = PlainText(cell);
            // JSON has no NaN or infinity.
            if (t.find_first_of("nN") != std::string::npos) return "null";
            return t;
        }
        default:
            return JsonString(cell.text);
    }
}

}  // namespace

Result<int64_t> WriteJson(RowSource& rows, std::ostream& out, Progress* progress) {
    try {
        const auto& names = rows.ColumnNames();
        Row row;
        int64_t count = 0;
        out << "[";
        while (rows.Next(row)) {
            // The separator precedes every object after the first, so no trailing comma appears;
            // two rows give "[\n {…},\n {…}\n]\n" and none gives "[]\n".
            out << (count++ ? ",\n " : "\n ") << "{";
            for (size_t i = 0; i < row.size(); ++i)
                out << (i ? ", " : "") << JsonString(names[i]) << ": " << JsonValue(row[i]);
            out << "}";
            if (Tick(progress, count)) return Status::Cancelled();
        }
        out << (count ? "\n]\n" : "]\n");
        out.flush();
        if (!out) return Status::Io("cannot write the JSON rows");
        return count;
    } catch (const Error& e) {
        return e.status();
    }
}

Result<int64_t> WriteHtml(RowSource& rows, const std::vector<std::string>& captions,
                          const std::string& title, std::ostream& out, Progress* progress) {
    try {
        // The page head and caption row are written before any row is read, so an empty result
        // still yields a table with its headings.
        out << "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>"
            << HtmlEscape(ToValidUtf8(title))
            << "</title>\n</head>\n<body>\n<table border=\"1\">\n<tr>";
        for (const std::string& c : CaptionsFor(rows, captions)) {
            out << "<th>" << HtmlEscape(ToValidUtf8(c)) << "</th>";
        }
        out << "</tr>\n";
        Row row;
        int64_t count = 0;
        while (rows.Next(row)) {
            out << "<tr>";
            for (const Cell& cell : row) {
                // Cells take DisplayText, the grid's form, where the CSV writer uses PlainText;
                // numeric cells are right-aligned.
                out << (cell.IsNumber() ? "<td align=\"right\">" : "<td>")
                    << HtmlEscape(ToValidUtf8(DisplayText(cell))) << "</td>";
            }
            out << "</tr>\n";
            if (Tick(progress, ++count)) return Status::Cancelled();
        }
        out << "</table>\n</body>\n</html>\n";
        out.flush();
        if (!out) return Status::Io("cannot write the HTML table");
        return count;
    } catch (const Error& e) {
        return e.status();
    }
}

Result<int64_t> WriteHtml(RowSource& rows, const std::vector<std::string>& captions,
                          const std::string& title, const fs::path& file, Progress* progress) {
    return ToFile(
        file, [&](std::ostream& out) { return WriteHtml(rows, captions, title, out, progress); });
}

Result<int64_t> WriteXlsx(RowSource& rows, const std::vector<std::string>& captions,
                          const fs::path& file, Progress* progress) {
    // constant_memory streams each row out as it is finished instead of holding the sheet, which
    // is why rows are written strictly in ascending order below; use_zip64 lets the archive pass
    // the classic zip size limits.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    std::string name = file.string();
    lxw_workbook* book = workbook_new_opt(name.c_str(), &options);
    if (!book) return Status::Io("cannot create " + name);

    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    std::vector<std::string> heads = CaptionsFor(rows, captions);

    lxw_worksheet* sheet = nullptr;
    lxw_row_t r = 0;
    int sheets = 0;
    // Each call adds "Sheet1", "Sheet2", … with the bold captions on row 0 and resets r so data
    // starts on row 1; captions past LXW_COL_MAX are left out.
    auto newSheet = [&]() {
        ++sheets;
        std::string sheetName = "Sheet" + std::to_string(sheets);
        sheet = workbook_add_worksheet(book, sheetName.c_str());
        for (size_t c = 0; c < heads.size() && c < LXW_COL_MAX; ++c) {
            worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), XlsxText(heads[c]).c_str(),
                                   bold);
        }
        r = 1;
    };

    Result<int64_t> result = Status::Internal("export did not run");
    try {
        newSheet();
        Row row;
        int64_t count = 0;
        bool cancelled = false;
        while (!cancelled && rows.Next(row)) {
            // A full sheet continues on a fresh one with the headings repeated, so each sheet
            // holds LXW_ROW_MAX - 1 data rows.
            if (r >= LXW_ROW_MAX) newSheet();
            for (size_t c = 0; c < row.size() && c < LXW_COL_MAX; ++c) {
                const Cell& cell = row[c];
                auto col = static_cast<lxw_col_t>(c);
                switch (cell.type) {
                    case CellType::Null:
                        break;
                    case CellType::Integer:
                        // Integers are stored as doubles, the one numeric cell form a workbook
                        // has; a NULL cell above writes nothing and stays empty.
                        worksheet_write_number(sheet, r, col, static_cast<double>(cell.integer),
                                               nullptr);
                        break;
                    case CellType::Float:
                        worksheet_write_number(sheet, r, col, cell.real, nullptr);
                        break;
                    case CellType::Text:
                    case CellType::Blob:
                        worksheet_write_string(sheet, r, col, XlsxText(cell.text).c_str(), nullptr);
                        break;
                }
            }
            ++r;
            cancelled = Tick(progress, ++count);
        }
        result = cancelled ? Result<int64_t>(Status::Cancelled()) : Result<int64_t>(count);
    } catch (const Error& e) {
        result = e.status();
    }
    // The workbook is written on close; it must be closed before a failed file is removed.
    lxw_error err = workbook_close(book);
    // A close error replaces only a success, so an earlier failure or Cancelled stays the reported
    // status.
    if (result.ok() && err != LXW_NO_ERROR) {
        result = Status::Io("cannot write " + name + ": " + lxw_strerror(err));
    }
    if (!result.ok()) RemovePartial(file);
    return result;
}

const std::vector<ExportFilter>& ExportFilters() {
    static const std::vector<ExportFilter> kFilters = {
        {"Excel files (*.xlsx)", ".xlsx"},
        {"Comma Delimited Files (*.csv)", ".csv"},
        {"Html Files (*.htm,*.html)", ".htm"},
    };
    return kFilters;
}

fs::path WithFilterExtension(const fs::path& chosen, size_t filterIndex) {
    // A name with an extension, or an index past the list, is returned as chosen: "report" with
    // index 1 gives "report.csv", "report.txt" stays.
    if (chosen.has_extension() || filterIndex >= ExportFilters().size()) return chosen;
    fs::path out = chosen;
    out += ExportFilters()[filterIndex].extension;
    return out;
}

ExportFormat FormatForPath(const fs::path& file) {
    // "Result.CSV" is a comma-separated file as much as "result.csv" is.
    const std::string ext = ToLower(file.extension().string());
    // ".xls" also gets a workbook in the xlsx format; every other extension, or none, gives HTML.
    if (ext == ".xlsx" || ext == ".xls") return ExportFormat::Xlsx;
    if (ext == ".csv") return ExportFormat::Csv;
    return ExportFormat::Html;
}

Result<int64_t> ExportRows(RowSource& rows, const fs::path& file, const std::string& title,
                           Progress* progress) {
    // These captions go to the workbook and HTML writers only; the CSV writer writes no heading
    // line.
    std::vector<std::string> captions = ColumnCaptions(rows.ColumnNames());
    switch (FormatForPath(file)) {
        case ExportFormat::Xlsx:
            return WriteXlsx(rows, captions, file, progress);
        case ExportFormat::Csv:
            return WriteCsv(rows, file, progress);
        case ExportFormat::Html:
            return WriteHtml(rows, captions, title, file, progress);
    }
    return Status::Internal("unknown export format");
}

}  // namespace quill::query
