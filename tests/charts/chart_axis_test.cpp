// The value axis people read: round ticks, thousands separators, byte units in the title; and
// a multi-series legend that stays readable.
#include "charts/chart_axis.h"

#include <gtest/gtest.h>

#include "charts/chart_data.h"

namespace quill::charts {
namespace {

TEST(ValueAxis, RoundTicksWithSeparatorsAndByteUnits) {
    struct Case {
        double largest;
        ValueUnit unit;
        const char* title;
        std::vector<std::string> labels;
        double max;  // in the values' own unit
    } cases[] = {
        // A bandwidth of 30,860,659,365 bytes is 28.7 GB.
        {30860659365.0,
         ValueUnit::Bytes,
         "Bandwidth (GB)",
         {"0", "5", "10", "15", "20", "25", "30"},
         30.0 * 1024 * 1024 * 1024},
        // The hits whose ticks were 6941 / 13882 / 20823.
        {41646,
         ValueUnit::Count,
         "Hits",
         {"0", "10,000", "20,000", "30,000", "40,000", "50,000"},
         50000},
        {1234567, ValueUnit::Count, "Hits", {"0", "500,000", "1,000,000", "1,500,000"}, 1500000},
        {7, ValueUnit::Count, "Hits", {"0", "2", "4", "6", "8"}, 8},
        {3, ValueUnit::Count, "Hits", {"0", "1", "2", "3"}, 3},
        {0, ValueUnit::Count, "Hits", {"0", "1"}, 1},
        {900,
         ValueUnit::Bytes,
         "Bandwidth (Bytes)",
         {"0", "200", "400", "600", "800", "1,000"},
         1000},
        {1536, ValueUnit::Bytes, "Bandwidth (KB)", {"0.0", "0.5", "1.0", "1.5"}, 1536},
        {5.5 * 1024 * 1024,
         ValueUnit::Bytes,
         "Bandwidth (MB)",
         {"0", "1", "2", "3", "4", "5", "6"},
         6.0 * 1024 * 1024},
        {3.2 * 1024.0 * 1024 * 1024 * 1024,
         ValueUnit::Bytes,
         "Bandwidth (TB)",
         {"0", "1", "2", "3", "4"},
         4.0 * 1024 * 1024 * 1024 * 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.largest);
        const std::string name = c.unit == ValueUnit::Bytes ? "Bandwidth" : "Hits";
        ValueAxisLayout axis = LayoutValueAxis(c.largest, c.unit, name);
        EXPECT_EQ(axis.title, c.title);
        EXPECT_EQ(axis.labels, c.labels);
        EXPECT_DOUBLE_EQ(axis.max, c.max);
        ASSERT_EQ(axis.ticks.size(), axis.labels.size());
        EXPECT_EQ(axis.ticks.front(), 0);
        EXPECT_DOUBLE_EQ(axis.ticks.back(), axis.max);
        // The axis reaches the largest value, and no further than one step beyond it.
        EXPECT_GE(axis.max, c.largest);
        EXPECT_LT(axis.max - axis.step, std::max(c.largest, 0.0) + 1e-9);
    }
}

ChartData Days(int count) {
    ChartData data;
    data.style = ChartStyle::Line;
    for (int h = 0; h < 24; ++h) data.pointLabels.push_back(HourLabel(h));
    for (int d = 0; d < count; ++d) {
        data.seriesLabels.push_back("day " + std::to_string(d));
        // Day d has d hits at every hour; day 30 is the busiest.
        data.values.push_back(std::vector<double>(24, d == 30 ? 1000 : d));
        data.axisMax = std::max(data.axisMax, data.values.back()[0]);
    }
    return data;
}

TEST(LimitSeries, TheTwelveLargestInTheirOrderAndOthers) {
    ChartData data = Days(60);
    LimitSeries(data);
    ASSERT_EQ(data.SeriesCount(), 13u);
    ASSERT_EQ(data.seriesLabels.size(), 13u);
    // The largest sums: day 30 and days 49 to 59, in the days' order.
    EXPECT_EQ(data.seriesLabels.front(), "day 30");
    EXPECT_EQ(data.seriesLabels[1], "day 49");
    EXPECT_EQ(data.seriesLabels[11], "day 59");
    EXPECT_EQ(data.seriesLabels.back(), "Others");
    // Others: days 0 to 48 but 30, at every hour.
    const double others = 48 * 49 / 2 - 30;
    EXPECT_EQ(data.values.back(), std::vector<double>(24, others));
    EXPECT_EQ(data.axisMax, others);

    ChartData few = Days(12);
    LimitSeries(few);
    EXPECT_EQ(few.SeriesCount(), 12u);
    EXPECT_EQ(few.seriesLabels.back(), "day 11");
}

}  // namespace
}  // namespace quill::charts
