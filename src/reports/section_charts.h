// The chart of a report section: the values of the result's second column labelled by its
// first, in the chart style the section's row gives (day-of-week bars, hour lines, bars of
// names).
#pragma once

#include "charts/chart_data.h"
#include "reports/result_set.h"

namespace quill::reports {

// The data of the section's chart: point i is row i; a null value is 0 and a null label
// empty; the day-of-week sections show the day names for the numbers 1 (Sunday) to 7. The
// title is the section's item text; axisMax is the largest value (0 when all are 0 or null);
// the value axis is named after the second column, in bytes when it is "Bandwidth".
charts::ChartData SectionChartData(int section, const ResultSet& result);

}  // namespace quill::reports
