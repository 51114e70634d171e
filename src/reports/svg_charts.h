// Inline SVG for the modern report page: a section's chart (columns over dates, days or
// hours; horizontal bars of the largest named values) and readable axis figures. Every bar
// carries a <title> with its exact value; the chart itself is role="img" with a text
// alternative. Colours come from the page's CSS (classes and custom properties), so the
// charts follow the light and dark scheme. Label texts are escaped here.
#pragma once

#include <cstdint>
#include <string>

#include "charts/chart_data.h"

namespace quill::reports {

// How the values of a chart read: counts ("1,234") or byte counts ("1.5 MB").
using charts::ValueUnit;

// "1,234"; for bytes a short form in KB, MB, GB or TB (1,024 based) with one decimal.
std::string AxisFigure(double value, ValueUnit unit);
// The exact value as a title shows it: "1,234" or "1,234,567 bytes (1.2 MB)".
std::string ExactFigure(double value, ValueUnit unit);

// At most this many named bars are drawn (the table under the chart has every row).
inline constexpr size_t kMaxNamedBars = 12;

// How a chart lays out its points: columns in their order (dates, days, hours) or horizontal
// bars of the largest values with their names.
enum class ChartLayout { Columns, Bars };

// The chart of a section, or an empty text when it has no point. `id` makes the ids inside
// the SVG unique on the page.
std::string SectionChartSvg(const charts::ChartData& data, ValueUnit unit, ChartLayout layout,
                            const std::string& id);

}  // namespace quill::reports
