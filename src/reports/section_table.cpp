/*
 * Renders a section's result as a table of display cells, formatting each column by its declared
 * kind. Every column chosen for totals is followed by a Percent column holding the row's share of
 * that column's total. ColumnTotals runs first so that these shares can be worked out row by row.
 * Rows past the row limit are not shown but are folded into an "All Others..." row, and a
 * "Totals..." row closes the table; numeric, date and percent cells carry a sort key beside their
 * display text.
 */
#include "reports/section_table.h"

#include <cmath>
#include <optional>

#include "base/date_time.h"
#include "base/number_format.h"
#include "base/short_date.h"
#include "base/strings.h"

namespace quill::reports {

namespace {

// Display patterns: counts in body cells, sums in the All Others and Totals rows, shares in the
// Percent columns.
constexpr const char* kCountPattern = "###,###,###,##0";
constexpr const char* kSumPattern = "###,###,###,###,##0";
constexpr const char* kPercentPattern = "###.00";

// Indexed by the hour 0 to 23; HourLabel checks the range before reading it.
const char* const kHourLabels[24] = {
    "Midnight - 1:00 am", "1:00 am - 2:00 am",  "2:00 am - 3:00 am",   "3:00 am - 4:00 am",
    "4:00 am - 5:00 am",  "5:00 am - 6:00 am",  "6:00 am - 7:00 am",   "7:00 am - 8:00 am",
    "8:00 am - 9:00 am",  "9:00 am - 10:00 am", "10:00 am - 11:00 am", "11:00 am - Noon",
    "Noon - 1:00 pm",     "1:00 pm - 2:00 pm",  "2:00 pm - 3:00 pm",   "3:00 pm - 4:00 pm",
    "4:00 pm - 5:00 pm",  "5:00 pm - 6:00 pm",  "6:00 pm - 7:00 pm",   "7:00 pm - 8:00 pm",
    "8:00 pm - 9:00 pm",  "9:00 pm - 10:00 pm", "10:00 pm - 11:00 pm", "11:00 pm - Midnight",
};

struct CodeText {
    int code;
    const char* text;
};
// ResultCodeLabel searches this list in order; a code not listed gets the "Other (not known)"
// text.
const CodeText kResultCodes[] = {
    {200, "200 - Ok"},
    {204, "204 - No Content"},
    {206, "206 - Partial Content"},
    {301, "301 - Moved Permanently"},
    {302, "302 - Moved Temporarily"},
    {304, "304 - Not Modified"},
    {400, "400 - Bad Request"},
    {401, "401 - Not Authorized"},
    {403, "403 - Forbidden"},
    {404, "404 - Not Found"},
    {405, "405 - Method not allowed"},
    {407, "407 - Proxy Authentication required"},
    {408, "408 - Request Timeout"},
    {410, "410 - Gone (Resource no longer available)"},
    {411, "411 - Authorization Refused"},
    {500, "500 - Internal Server Error"},
    {501, "501 - Not Implemented"},
    {502, "502 - Bad Gateway"},
    {503, "503 - Service Unavailable"},
    {504, "504 - Gateway Timeout"},
};

// The cell's display text: a double is written with the pattern 0.########## (at most ten
// decimals), and a null is empty.
std::string CellText(const Cell& cell) {
    if (const auto* s = std::get_if<std::string>(&cell)) return *s;
    if (const auto* i = std::get_if<int64_t>(&cell)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&cell)) return FormatFloat("0.##########", *d);
    return {};
}

// The cell as a number, or nothing for a null or a text that is not a number.
std::optional<double> CellNumber(const Cell& cell) {
    if (const auto* i = std::get_if<int64_t>(&cell)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&cell)) return *d;
    if (const auto* s = std::get_if<std::string>(&cell)) {
        // The whole trimmed text must be a finite number: "12" and " 3.5 " pass, while "12 hits",
        // "inf" and "nan" give nothing.
        std::string t = Trim(*s);
        if (t.empty()) return std::nullopt;
        char* end = nullptr;
        double v = std::strtod(t.c_str(), &end);
        if (end && *end == '\0' && std::isfinite(v)) return v;
    }
    return std::nullopt;
}

// The cell as a whole number (rounded), as totals, sums and percentages read it. Sums are
// kept in 64 bits so that the bandwidth of a busy period (beyond 2 GB) still adds up.
std::optional<int64_t> CellWhole(const Cell& cell) {
    if (const auto* i = std::get_if<int64_t>(&cell)) return *i;
    std::optional<double> v = CellNumber(cell);
    // Magnitudes beyond 9e18 are refused because they do not fit the 64-bit result of
    // std::llround; halves round away from zero (2.5 gives 3).
    if (!v || std::fabs(*v) > 9.0e18) return std::nullopt;
    return std::llround(*v);
}

bool IsWebAddress(std::string_view text) {
    return IStartsWith(text, "http://") || IStartsWith(text, "https://");
}

// A zero total gives a 0 share instead of dividing by zero; 25 of 200 gives 12.5 before
// formatting.
std::string Percent(int64_t value, int64_t total) {
    if (total == 0) return FormatFloat(kPercentPattern, 0);
    return FormatFloat(kPercentPattern,
                       static_cast<double>(value) / static_cast<double>(total) * 100.0);
}

std::string NumberKey(double value) {
    return FormatFloat("0.##########", value);
}

// The "All Others" or the totals row: per column its sum where `summed` says so, else the
// label; after each column with a total its percentage. A cell is right-aligned when it holds
// a sum, and so is the percentage after it.
template <typename Summed, typename Sum, typename Percent>
std::vector<TableCell> SummaryRow(const char* label, size_t columns,
                                  const TotalColumnSet& withPercent, Summed summed, Sum sum,
                                  Percent percent) {
    std::vector<TableCell> cells;
    for (size_t col = 0; col < columns; ++col) {
        const bool numeric = summed(col);
        // A column that is not summed repeats the label, so the label shows in every such column,
        // not only the first.
        cells.push_back(
            {numeric ? FormatFloat(kSumPattern, static_cast<double>(sum(col))) : std::string(label),
             numeric,
             false,
             {}});
        // The share follows only the columns set in withPercent, matching the Percent columns that
        // BuildSectionTable adds to the header.
        if (col < withPercent.size() && withPercent.test(col))
            cells.push_back({percent(col), numeric, false, {}});
    }
    return cells;
}

}  // namespace

std::string ResultCodeLabel(const std::string& code) {
    long long n = 0;
    // For example, "404" gives "404 - Not Found" and "299" gives "299 - Other (not known)".
    if (ParseInt(code, n)) {
        for (const CodeText& entry : kResultCodes)
            if (entry.code == n) return entry.text;
        return std::to_string(n) + " - Other (not known)";
    }
    // A code that is not a number (a damaged log line) is shown as it stands rather than
    // cutting the section short.
    return Trim(code) + " - Other (not known)";
}

std::string HourLabel(int hour) {
    if (hour < 0 || hour > 23) return {};
    return kHourLabels[hour];
}

std::string ShortDate(const std::string& isoDate) {
    std::optional<Date> date = Date::Parse(isoDate);
    return date ? FormatShortDate(*date) : isoDate;
}

// Columns that are not chosen, or lie beyond the set's size, keep a total of 0.
std::vector<int64_t> ColumnTotals(const ResultSet& data, const TotalColumnSet& columns) {
    std::vector<int64_t> totals(data.FieldCount(), 0);
    for (size_t col = 0; col < data.FieldCount() && col < columns.size(); ++col) {
        if (!columns.test(col)) continue;
        int64_t total = 0;
        for (const auto& row : data.rows) {
            // Each row is read as having one cell per field, as ResultSet requires; cells that are
            // not numbers are skipped.
            std::optional<int64_t> v = CellWhole(row[col]);
            if (!v) continue;
            int64_t sum = 0;
            // An addition that would overflow 64 bits drops that one value and keeps the total so
            // far rather than wrapping.
            if (__builtin_add_overflow(total, *v, &sum)) continue;
            total = sum;
        }
        totals[col] = total;
    }
    return totals;
}

SectionTable BuildSectionTable(const ResultSet& data, const TableOptions& options) {
    const size_t fieldCount = data.FieldCount();
    const std::vector<int64_t> totals = ColumnTotals(data, options.totalColumns);
    auto inTotals = [&](size_t col) {
        return col < options.totalColumns.size() && options.totalColumns.test(col);
    };

    SectionTable table;
    for (size_t col = 0; col < fieldCount; ++col) {
        const bool numeric = IsNumeric(data.fields[col].kind);
        table.columns.push_back({data.fields[col].name, numeric, false});
        // Each totalled column is followed in the header by its Percent column, so the header can
        // hold more columns than the result has fields.
        if (inTotals(col)) table.columns.push_back({"Percent", true, true});
    }

    std::vector<int64_t> otherSums(fieldCount, 0);
    std::vector<double> otherPercents(fieldCount, 0.0);
    bool othersDue = false;
    int64_t rowNumber = 0;
    for (const auto& row : data.rows) {
        ++rowNumber;
        // With rowLimit 10 and 15 rows, rows 11 to 15 are not shown: their numeric cells are
        // summed and their shares added up for the All Others row. A limit of 0 shows every row.
        if (options.rowLimit > 0 && rowNumber > options.rowLimit) {
            for (size_t col = 0; col < fieldCount; ++col) {
                std::optional<int64_t> v = CellWhole(row[col]);
                if (IsNumeric(data.fields[col].kind) && v) otherSums[col] += *v;
                // Shares are only added when the column's total is not 0, so a zero column's All
                // Others share stays 0.
                if (inTotals(col) && totals[col] != 0)
                    otherPercents[col] += static_cast<double>(v.value_or(0)) /
                                          static_cast<double>(totals[col]) * 100.0;
            }
            othersDue = true;
            continue;
        }
        std::vector<TableCell> cells;
        // A null cell keeps the alignment of the cell before it in the row.
        bool right = false;
        for (size_t col = 0; col < fieldCount; ++col) {
            const Field& field = data.fields[col];
            const Cell& cell = row[col];
            TableCell out;
            // A null cell keeps empty text and no sort key.
            if (!IsNull(cell)) {
                if (field.kind == FieldKind::Text) {
                    std::string value = Trim(CellText(cell));
                    right = false;
                    // With resultCodeLabels, every text column is rewritten as a result code
                    // label, and no link is made.
                    if (options.resultCodeLabels) {
                        out.text = ResultCodeLabel(value);
                    } else {
                        // A link needs the option, a column name containing "refer" in any case,
                        // and a value that is a web address.
                        out.link = options.linkReferrers &&
                                   ToLower(field.name).find("refer") != std::string::npos &&
                                   IsWebAddress(value);
                        out.text = std::move(value);
                    }
                } else if (IsNumeric(field.kind)) {
                    std::optional<double> number = CellNumber(cell);
                    right = true;
                    // A numeric column holding text that is not a number shows that text, still
                    // right-aligned and without a sort key.
                    if (!number) {
                        out.text = CellText(cell);
                    } else {
                        out.sortKey = NumberKey(*number);
                        const bool whole = *number == std::floor(*number);
                        // Day and hour labels apply only to whole numbers in the first column and
                        // are left-aligned like text. The sort key stays the number, so these rows
                        // still sort by value.
                        if (col == 0 && options.dayNames && *number >= 1 && *number <= 7 && whole) {
                            out.text = DayName(static_cast<int>(*number) - 1);
                            right = false;
                        } else if (col == 0 && options.hourLabels && *number >= 0 &&
                                   *number <= 23 && whole) {
                            int hour = static_cast<int>(*number);
                            // For example, 13 shows as "14 - 1:00 pm - 2:00 pm"; the leading
                            // number counts hours from 1.
                            out.text = std::to_string(hour + 1) + " - " + HourLabel(hour);
                            right = false;
                        } else {
                            out.text = FormatFloat(kCountPattern, *number);
                        }
                    }
                } else if (field.kind == FieldKind::Date) {
                    // The ISO text is kept as the sort key, so dates sort in calendar order while
                    // the cell shows the short form.
                    out.sortKey = Trim(CellText(cell));
                    out.text = ShortDate(out.sortKey);
                    right = false;
                } else {
                    out.text = Trim(CellText(cell));
                    right = false;
                }
            }
            out.right = right;
            const bool percentRight = right;
            cells.push_back(std::move(out));
            // The share cell takes the alignment of the value cell before it, and a value that is
            // no number counts as 0.
            if (inTotals(col)) {
                const int64_t whole = CellWhole(cell).value_or(0);
                TableCell percent{Percent(whole, totals[col]), percentRight, false, {}};
                // With a zero total, both the shown share and its sort key are 0.
                percent.sortKey = totals[col] == 0
                                      ? "0"
                                      : NumberKey(static_cast<double>(whole) /
                                                  static_cast<double>(totals[col]) * 100.0);
                cells.push_back(std::move(percent));
            }
        }
        table.rows.push_back(std::move(cells));
    }

    auto isNumeric = [&](size_t col) { return IsNumeric(data.fields[col].kind); };
    // The All Others row appears only when rows were folded, and it sums the first column too when
    // that column is numeric. The Totals row shows ColumnTotals' figure for every numeric column
    // after the first, so a numeric column outside totalColumns shows 0. Its shares always read
    // 100.00, even when a total is 0.
    if (othersDue)
        table.others = SummaryRow(
            "All Others...", fieldCount, options.totalColumns, isNumeric,
            [&](size_t col) { return otherSums[col]; },
            [&](size_t col) { return FormatFloat(kPercentPattern, otherPercents[col]); });
    // The first column holds the label even when it is a number.
    table.totals = SummaryRow(
        "Totals...", fieldCount, options.totalColumns,
        [&](size_t col) { return col > 0 && isNumeric(col); },
        [&](size_t col) { return totals[col]; }, [](size_t) { return std::string("100.00"); });
    return table;
}

}  // namespace quill::reports
