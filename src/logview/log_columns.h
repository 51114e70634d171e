// The log grid's columns and the orders of the "Order By:" list: which field each shows, its
// caption, and the index of LOG that reads it in order.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace quill::logview {

// The grid's columns, in grid order. Column -1 in a sort key is RECORD_NO.
struct LogColumn {
    const char* field;    // "USER_NAME"
    const char* caption;  // "User"
    const char* index;    // the index of LOG on this field alone, or nullptr
    bool descending;      // direction of that index
};
const std::vector<LogColumn>& LogColumns();
// The grid column of a field name, or -1.
int LogColumnOf(std::string_view field);
// RECORD_NO for -1, else the column's field.
const char* FieldOf(int column);

// The items of "Order By:" and their indexes.
struct OrderChoice {
    const char* item;   // "By Country"
    const char* index;  // "ByCountry"
    int column;         // grid column of the index's field
};
const std::vector<OrderChoice>& OrderChoices();
// The choice whose item is `item` (exactly), or nullopt.
std::optional<OrderChoice> OrderChoiceOf(std::string_view item);

}  // namespace quill::logview
