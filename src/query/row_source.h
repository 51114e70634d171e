// Rows of a result as the grids, the exports and the command line read them: a list of
// column names and a stream of rows of typed cells. A statement, a query cursor or rows held
// in memory can all be a RowSource, so the export writers never hold a whole result.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quill::store {
class Statement;
}

namespace quill::query {

enum class CellType { Null, Integer, Float, Text, Blob };

struct Cell {
    CellType type = CellType::Null;
    int64_t integer = 0;
    double real = 0;
    std::string text;  // text and blob bytes

    static Cell Null() { return {}; }
    static Cell Int(int64_t v) { return {CellType::Integer, v, 0, {}}; }
    static Cell Real(double v) { return {CellType::Float, 0, v, {}}; }
    static Cell Text(std::string v) { return {CellType::Text, 0, 0, std::move(v)}; }
    bool IsNumber() const { return type == CellType::Integer || type == CellType::Float; }
};
using Row = std::vector<Cell>;

// The value as plain text: numbers without thousands separators, NULL as "".
std::string PlainText(const Cell& cell);
// The value as the result grid shows it: numbers in the count pattern "###,###,###,##0".
std::string DisplayText(const Cell& cell);

class RowSource {
public:
    virtual ~RowSource() = default;
    virtual const std::vector<std::string>& ColumnNames() const = 0;
    // The next row into `row`; false when there is none. Throws quill::Error on failure: a
    // row stream, one of the two ways through of base/status.h.
    virtual bool Next(Row& row) = 0;
};

// Reads the rows of a prepared statement (not yet stepped) as they come.
class StatementRowSource : public RowSource {
public:
    explicit StatementRowSource(store::Statement& stmt);
    const std::vector<std::string>& ColumnNames() const override { return m_names; }
    bool Next(Row& row) override;

private:
    store::Statement& m_stmt;
    std::vector<std::string> m_names;
};

// Rows already in memory (results of statements that change data, grid contents).
class MemoryRowSource : public RowSource {
public:
    MemoryRowSource(std::vector<std::string> names, const std::vector<Row>& rows)
        : m_names(std::move(names)), m_rows(rows) {}
    const std::vector<std::string>& ColumnNames() const override { return m_names; }
    bool Next(Row& row) override;

private:
    std::vector<std::string> m_names;
    const std::vector<Row>& m_rows;
    size_t m_next = 0;
};

// Reads the current row of a stepped statement.
void ReadRow(store::Statement& stmt, Row& row);

// The caption of a result column: "Record #" for RECORD_NO, "Bandwidth" for
// BYTES_TRANSFERRED, …; any other name is its own caption.
std::string ColumnCaption(std::string_view fieldName);
std::vector<std::string> ColumnCaptions(const std::vector<std::string>& fieldNames);

}  // namespace quill::query
