// The thirteen traffic charts of the Charts page: what each is called, how its statement's
// rows are aggregated and which chart style shows them, and the statement itself as lines
// laid out for the query macros (the date range goes where the "^" line is).
#pragma once

#include <string>
#include <vector>

#include "charts/chart_axis.h"

namespace quill::charts {

inline constexpr int kChartTypeCount = 13;

// How a chart's rows become points (see chart_data.h).
enum class ChartKind { ByDate, ByName, ByHour, SessionsByDate, SessionsByCountry, ByWeekday };

// The look of a chart: 2 bars, 3 a line, 5 bars of names.
enum class ChartStyle { Bars = 2, Line = 3, NamedBars = 5 };

struct ChartTypeInfo {
    const char* item;   // the entry of the Select Chart Data list
    const char* title;  // the title shown above the chart
    ChartKind kind;
    ChartStyle style;
    ValueUnit unit;         // what the values count (chart_axis.h)
    const char* valueName;  // the value axis' title: "Hits", "Bandwidth", …
};

// REQUIRES: 0 <= type < kChartTypeCount.
const ChartTypeInfo& ChartTypeAt(int type);
bool ValidChartType(int type);
// Only the by-hour charts draw one series per day.
bool UsesMultiSeries(int type);

// The statement of a chart type, one clause a line: SELECT, "WHERE", "^", "{GETDATERANGE}",
// any further condition, GROUP BY, ORDER BY.
std::vector<std::string> ChartStatementLines(int type);

// How the chart's aggregator groups and orders the statement's rows before it takes them
// (Grouping::None: as the statement orders them).
enum class Grouping;
Grouping ChartGrouping(int type);

// "Midnight", "1 AM" … "11 AM", "Noon", "1 PM" … "11 PM". REQUIRES: 0 <= hour < 24.
const char* HourLabel(int hour);

}  // namespace quill::charts
