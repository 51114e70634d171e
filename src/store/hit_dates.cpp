/*
 * Reads the earliest and latest LOG_DATE with two separate single-aggregate queries and returns
 * them as a pair, or nothing when no hit is dated.
 */
#include "store/hit_dates.h"

namespace quill::store {

Result<std::optional<std::pair<Date, Date>>> HitDateRange(Database& db) {
    using Range = std::optional<std::pair<Date, Date>>;
    // Two statements: SQLite answers a lone MIN or MAX from the index, not both at once.
    auto read = [&db](const char* sql) -> Result<std::optional<Date>> {
        Result<Statement> st = db.Prepare(sql);
        if (!st) return st.status();
        try {
            // No row, or a NULL result, means no dated hit. Prepare, step and text failures reach
            // the caller as a status rather than an exception.
            if (!st->Step() || st->IsNull(0)) return std::optional<Date>();
            std::optional<Date> date = Date::Parse(st->Text(0));
            if (!date) return Status::Invalid("the hits hold a date that cannot be read");
            return date;
        } catch (const Error& e) {
            return e.status();
        }
    };
    Result<std::optional<Date>> first = read("SELECT MIN(LOG_DATE) FROM LOG");
    if (!first) return first.status();
    if (!*first) return Range();
    Result<std::optional<Date>> last = read("SELECT MAX(LOG_DATE) FROM LOG");
    if (!last) return last.status();
    if (!*last) return Range();
    return Range(std::make_pair(**first, **last));
}

}  // namespace quill::store
