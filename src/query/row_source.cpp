/*
 * Turns SQLite column values into typed Cells and renders them as text, either plainly for exports
 * or with the count pattern for the grid. ReadRow is shared by StatementRowSource here and by the
 * query runner's cursor. StatementRowSource borrows a statement and MemoryRowSource borrows a
 * vector of rows, so what each refers to must outlive the source. ColumnCaption maps the known LOG
 * field names to the captions the grids show.
 */
#include "query/row_source.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>

#include "base/number_format.h"
#include "base/strings.h"
#include "store/sqlite_db.h"

namespace quill::query {

std::string PlainText(const Cell& cell) {
    switch (cell.type) {
        case CellType::Null:
            return "";
        case CellType::Integer:
            return std::to_string(cell.integer);
        case CellType::Float: {
            char buf[64];
            // Fifteen significant digits print 0.1 as "0.1" and switch to an exponent for large
            // values, e.g. 1e20 as "1e+20".
            std::snprintf(buf, sizeof buf, "%.15g", cell.real);
            return buf;
        }
        case CellType::Text:
        case CellType::Blob:
            return cell.text;
    }
    // Reached only for a CellType outside the enumerators.
    return "";
}

std::string DisplayText(const Cell& cell) {
    switch (cell.type) {
        case CellType::Integer:
            return FormatCount(cell.integer);
        case CellType::Float:
            // Infinity and NaN bypass the pattern and print as snprintf writes them, e.g. "inf".
            if (!std::isfinite(cell.real)) return PlainText(cell);
            return FormatFloat("###,###,###,##0", cell.real);
        default:
            return PlainText(cell);
    }
}

void ReadRow(store::Statement& stmt, Row& row) {
    sqlite3_stmt* s = stmt.handle();
    int n = sqlite3_column_count(s);
    // Cells of the previous row are reused, so text is cleared first; otherwise an integer cell
    // would keep the text of a text cell read before.
    row.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        Cell& c = row[static_cast<size_t>(i)];
        c.text.clear();
        switch (sqlite3_column_type(s, i)) {
            case SQLITE_INTEGER:
                c.type = CellType::Integer;
                c.integer = sqlite3_column_int64(s, i);
                break;
            case SQLITE_FLOAT:
                c.type = CellType::Float;
                c.real = sqlite3_column_double(s, i);
                break;
            case SQLITE_TEXT: {
                c.type = CellType::Text;
                auto p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
                // The length comes from sqlite3_column_bytes, called after sqlite3_column_text, so
                // text holding a NUL byte is kept whole; a null pointer gives empty text.
                c.text.assign(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(s, i)));
                break;
            }
            case SQLITE_BLOB: {
                c.type = CellType::Blob;
                auto p = static_cast<const char*>(sqlite3_column_blob(s, i));
                // A zero-length blob may come back as a null pointer; text then stays empty from
                // the clear above.
                if (p) c.text.assign(p, static_cast<size_t>(sqlite3_column_bytes(s, i)));
                break;
            }
            default:
                // SQLITE_NULL falls here.
                c.type = CellType::Null;
                break;
        }
    }
}

StatementRowSource::StatementRowSource(store::Statement& stmt) : m_stmt(stmt) {
    // Names are read once, before any step, so the statement must be prepared but not yet stepped.
    for (int i = 0; i < stmt.ColumnCount(); ++i) m_names.push_back(stmt.ColumnName(i));
}

bool StatementRowSource::Next(Row& row) {
    if (!m_stmt.Step()) return false;
    ReadRow(m_stmt, row);
    return true;
}

bool MemoryRowSource::Next(Row& row) {
    if (m_next >= m_rows.size()) return false;
    // Rows are copied, not moved, since the vector is only borrowed.
    row = m_rows[m_next++];
    return true;
}

std::string ColumnCaption(std::string_view fieldName) {
    static const struct {
        const char* field;
        const char* caption;
    } kCaptions[] = {
        {"RECORD_NO", "Record #"},
        {"USER_NAME", "User"},
        {"DOMAIN_COUNTRY", "Country Code"},
        {"COUNTRY_NAME", "Country / Domain"},
        {"FILE_NAME", "File / Document"},
        {"FILE_TYPE", "File Type"},
        {"LOG_DATE", "Date"},
        {"LOG_TIME", "Time"},
        {"RESULT_CODE", "Result Code"},
        {"BYTES_TRANSFERRED", "Bandwidth"},
        {"IS_IPADDRESS", "Ip Address"},
        {"REFERRER", "Referrer"},
        {"PLATFORM", "Platform"},
        {"IS_ROBOT", "Robot"},
        {"BROWSER", "Browser"},
    };
    // Field names are matched as the engine matches them: without regard to case.
    for (const auto& c : kCaptions) {
        // The first case-insensitive match wins: "record_no" gives "Record #", while an unknown
        // name such as "hits" comes back unchanged.
        if (IEquals(fieldName, c.field)) return c.caption;
    }
    return std::string(fieldName);
}

// One caption per name, in the same order.
std::vector<std::string> ColumnCaptions(const std::vector<std::string>& fieldNames) {
    std::vector<std::string> out;
    out.reserve(fieldNames.size());
    for (const auto& n : fieldNames) out.push_back(ColumnCaption(n));
    return out;
}

}  // namespace quill::query
