// A result of a report statement held in memory: named, typed columns and rows of cells.
// The report writer renders it; the sections fill it from SQLite. Column kinds are declared
// by whoever builds the result (SQLite keeps types per value, the report needs them per
// column, also when there is no row at all).
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace quill::reports {

enum class FieldKind { Text, Integer, Float, Date, Time, DateTime };

struct Field {
    std::string name;
    FieldKind kind = FieldKind::Text;
};

// A null cell, a whole number, a floating-point number or a text (dates and times are text
// "YYYY-MM-DD" / "HH:MM:SS" as the tables store them).
using Cell = std::variant<std::monostate, int64_t, double, std::string>;

inline bool IsNull(const Cell& cell) {
    return std::holds_alternative<std::monostate>(cell);
}
inline bool IsNumeric(FieldKind kind) {
    return kind == FieldKind::Integer || kind == FieldKind::Float;
}

struct ResultSet {
    std::vector<Field> fields;
    std::vector<std::vector<Cell>> rows;  // each row has fields.size() cells

    size_t FieldCount() const { return fields.size(); }
    size_t RowCount() const { return rows.size(); }
};

}  // namespace quill::reports
