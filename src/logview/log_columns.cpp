/*
 * Holds the fixed tables behind the grid: the columns, whose position in LogColumns is the column
 * number used everywhere else, and the Order By items, each tied to a column by its field name.
 * Every lookup is a linear scan with an exact, case-sensitive match.
 */
#include "logview/log_columns.h"

namespace quill::logview {

const std::vector<LogColumn>& LogColumns() {
    // Built once on first use. Moving an entry renumbers every later column, while layout files
    // are unaffected because they store field names.
    static const std::vector<LogColumn> columns = {
        {"USER_NAME", "User", "ByDomain", false},
        {"DOMAIN_COUNTRY", "Domain", "ByCountry", false},
        {"COUNTRY_NAME", "Country", "ByCountryName", false},
        {"LOG_DATE", "Date", "ByDate", false},
        {"LOG_TIME", "Time", nullptr, false},
        {"FILE_NAME", "File or Document", "ByFileName", false},
        {"FILE_TYPE", "File Type", "ByFileType", false},
        {"BYTES_TRANSFERRED", "Bandwidth", "ByBytesTransferred", true},
        {"RESULT_CODE", "Result", "ByResultCode", false},
        {"REFERRER", "Referrer", "ByReferrer", false},
        {"PLATFORM", "Platform", "ByPlatform", false},
        // Beyond the original columns; no index of their own (each costs every import).
        {"IS_ROBOT", "Robot", nullptr, false},
        {"BROWSER", "Browser", nullptr, false},
    };
    return columns;
}

int LogColumnOf(std::string_view field) {
    const auto& cols = LogColumns();
    for (size_t i = 0; i < cols.size(); ++i)
        if (field == cols[i].field) return static_cast<int>(i);
    return -1;
}

const char* FieldOf(int column) {
    // Any negative number reads as RECORD_NO, not only -1.
    return column < 0 ? "RECORD_NO" : LogColumns()[static_cast<size_t>(column)].field;
}

const std::vector<OrderChoice>& OrderChoices() {
    // Each column is looked up by field name on the first call, so it follows LogColumns; the
    // index named here matches that column's own index entry.
    static const std::vector<OrderChoice> choices = {
        {"By Country", "ByCountry", LogColumnOf("DOMAIN_COUNTRY")},
        {"By Date", "ByDate", LogColumnOf("LOG_DATE")},
        {"By File Name", "ByFileName", LogColumnOf("FILE_NAME")},
        {"By File Type", "ByFileType", LogColumnOf("FILE_TYPE")},
        {"By Domain", "ByDomain", LogColumnOf("USER_NAME")},
        {"By Result Code", "ByResultCode", LogColumnOf("RESULT_CODE")},
        {"By Bytes Transferred", "ByBytesTransferred", LogColumnOf("BYTES_TRANSFERRED")},
    };
    return choices;
}

std::optional<OrderChoice> OrderChoiceOf(std::string_view item) {
    for (const OrderChoice& c : OrderChoices())
        if (item == c.item) return c;
    return std::nullopt;
}

}  // namespace quill::logview
