/*
 * Turns a section's result rows into one chart series: each row becomes a point labelled from the
 * first column and valued from the second. The section's title, chart style and day-name choice
 * come from the catalogue in report_sections.h.
 */
#include "reports/section_charts.h"

#include <algorithm>
#include <cmath>

#include "base/date_time.h"
#include "base/strings.h"
#include "reports/report_sections.h"

namespace quill::reports {

namespace {

// Reads a cell as a chart value. A text counts by its leading number ("12 hits" gives 12) and is 0
// when it starts with none; a null is 0.
double Value(const Cell& cell) {
    if (const auto* i = std::get_if<int64_t>(&cell)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&cell)) return *d;
    if (const auto* s = std::get_if<std::string>(&cell)) {
        char* end = nullptr;
        double v = std::strtod(s->c_str(), &end);
        return end != s->c_str() ? v : 0;
    }
    return 0;
}

// A whole double is shown without decimals (3.0 gives "3"); any other keeps std::to_string's six
// decimals (2.5 gives "2.500000").
std::string Label(const Cell& cell) {
    if (const auto* s = std::get_if<std::string>(&cell)) return *s;
    if (const auto* i = std::get_if<int64_t>(&cell)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&cell)) {
        double whole = 0;
        if (std::modf(*d, &whole) == 0) return std::to_string(static_cast<int64_t>(whole));
        return std::to_string(*d);
    }
    return {};
}

}  // namespace

charts::ChartData SectionChartData(int section, const ResultSet& result) {
    charts::ChartData data;
    data.title = SectionItemText(section);
    const bool days = SectionShowsDayNames(section);
    data.style = SectionChartStyle(section);
    // The value column names the axis; bandwidth is read in KB, MB, GB or TB.
    if (result.FieldCount() > 1) {
        data.valueName = result.fields[1].name;
        if (IEquals(data.valueName, "Bandwidth")) data.unit = charts::ValueUnit::Bytes;
    }
    // Every point goes into the single series values[0].
    data.values.emplace_back();
    for (const auto& row : result.rows) {
        const Cell label = row.empty() ? Cell{} : row[0];
        const double value = row.size() > 1 ? Value(row[1]) : 0;
        std::string text;
        if (days && !IsNull(label)) {
            int64_t n = static_cast<int64_t>(Value(label));
            // The number is truncated before the range test, so 7.5 reads as 7 and shows the
            // seventh day name, while 0 or 8 fall back to the plain label.
            text = n >= 1 && n <= 7 ? DayName(static_cast<int>(n) - 1) : Label(label);
        } else {
            text = Label(label);
        }
        data.pointLabels.push_back(std::move(text));
        data.values[0].push_back(value);
        // This only ever raises axisMax, so negative values never pull it below its starting
        // value.
        data.axisMax = std::max(data.axisMax, value);
    }
    return data;
}

}  // namespace quill::reports
