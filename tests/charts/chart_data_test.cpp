// The chart statements on a real LOG table and the aggregation of their rows by kind.
#include "charts/chart_data.h"

#include <gtest/gtest.h>

#include "query/macro_expansion.h"
#include "query/parameter_lists.h"
#include "support/log_fixture.h"

namespace quill::charts {
namespace {

using quill::test::Hit;
using quill::test::LogFixture;

// A null pointer becomes a null cell, and any other pointer becomes a text cell. This lets tests
// give the aggregator absent users.
query::Row TextRow(std::initializer_list<const char*> cells) {
    query::Row row;
    for (const char* c : cells) row.push_back(c ? query::Cell::Text(c) : query::Cell::Null());
    return row;
}

// Each test gets its own LOG table in a LogFixture, filled through Add.
class ChartDataTest : public ::testing::Test {
protected:
    // Only the date, time and user must be given. The country, bytes and platform default to
    // Germany, 100 and Windows, and the remaining Hit fields are fixed.
    void Add(const std::string& date, const std::string& time, const std::string& user,
             const std::string& country = "Germany", int64_t bytes = 100,
             const std::string& platform = "Windows") {
        Hit h{user, "de", country, "/index.html", ".html", date, time};
        h.bytes = bytes;
        h.platform = platform;
        log.Insert(h);
    }
    // The chart of `type` over the range, through the macro expansion as the page runs it.
    Result<std::optional<ChartData>> Chart(int type, bool multi, const char* from = "2026-01-01",
                                           const char* to = "2026-12-31") {
        // BuildChart gets the joined lines after ExpandMacros has run on them. The Expansion
        // itself is used only for its status, and the date range comes from the from and to
        // arguments.
        std::vector<std::string> lines = ChartStatementLines(type);
        query::MacroValues values;
        values.range = query::DateRange{*Date::Parse(from), *Date::Parse(to)};
        query::ValuePrompter prompter(values);
        Result<query::Expansion> expanded = query::ExpandMacros(lines, prompter);
        // A failed expansion becomes the chart's status before the database is queried.
        if (!expanded) return expanded.status();
        NullProgress progress;
        return BuildChart(log.db, type, multi, query::JoinLines(lines), progress);
    }
    ChartData MustChart(int type, bool multi = false) {
        auto chart = Chart(type, multi);
        EXPECT_TRUE(chart.ok()) << chart.status().message();
        EXPECT_TRUE(chart.ok() && chart->has_value());
        // On failure the expectations above have already recorded the problem, and an empty
        // ChartData lets a loop in the caller go on.
        return chart.ok() && chart->has_value() ? **chart : ChartData{};
    }
    LogFixture log;
};

// Hour 0 and hour 12 have names. Every other hour is written in 12-hour form with AM or PM.
TEST(ChartTypes, HourLabels) {
    EXPECT_STREQ(HourLabel(0), "Midnight");
    EXPECT_STREQ(HourLabel(1), "1 AM");
    EXPECT_STREQ(HourLabel(10), "10 AM");
    EXPECT_STREQ(HourLabel(11), "11 AM");
    EXPECT_STREQ(HourLabel(12), "Noon");
    EXPECT_STREQ(HourLabel(13), "1 PM");
    EXPECT_STREQ(HourLabel(23), "11 PM");
}

// By the titles below, types 1, 4 and 7 are the by-hour charts. Only they take one series per day.
TEST(ChartTypes, OnlyByHourChartsDrawDays) {
    for (int type = 0; type < kChartTypeCount; ++type)
        EXPECT_EQ(UsesMultiSeries(type), type == 1 || type == 4 || type == 7) << type;
}

// One hit inside the range is enough for every type to yield rows. An axisMax above zero shows
// that each statement counted that hit.
TEST_F(ChartDataTest, EveryStatementRunsWithTheTitleAndStyleOfItsType) {
    Add("2026-03-02", "10:00:00", "a.example.com");
    struct Case {
        int type;
        const char* title;
        ChartStyle style;
    };
    const Case cases[] = {
        {0, "Bandwidth By Date", ChartStyle::Bars},
        {1, "Bandwidth By Hour", ChartStyle::Line},
        {2, "Bandwidth By Country", ChartStyle::NamedBars},
        {3, "Hits by Date", ChartStyle::Bars},
        {4, "Hits By Hour", ChartStyle::Line},
        {5, "Hits by Country", ChartStyle::NamedBars},
        {6, "User Sessions By Date", ChartStyle::Line},
        {7, "User Sessions By Hour", ChartStyle::Line},
        {8, "User Sessions by Country", ChartStyle::NamedBars},
        {9, "Platforms", ChartStyle::NamedBars},
        {10, "Hits by Day of Week", ChartStyle::Bars},
        {11, "Bandwidth by Day of Week", ChartStyle::Bars},
        {12, "User Sessions by Day of Week", ChartStyle::Bars},
    };
    for (const Case& c : cases) {
        ChartData data = MustChart(c.type);
        EXPECT_EQ(data.title, c.title) << c.type;
        EXPECT_EQ(data.style, c.style) << c.type;
        EXPECT_GT(data.axisMax, 0) << c.type;
    }
}

// Each day has two hits at 9 and one at 23. Together that gives 6 and 3, and each day on its own
// gives 2 and 1.
TEST_F(ChartDataTest, HitsByHourOverThreeDays) {
    for (const char* date : {"2026-03-01", "2026-03-02", "2026-03-03"}) {
        Add(date, "09:15:00", "a");
        Add(date, "09:45:10", "b");
        Add(date, "23:00:00", "c");
    }
    ChartData one = MustChart(4, false);
    ASSERT_EQ(one.SeriesCount(), 1u);
    ASSERT_EQ(one.PointCount(), 24u);
    // A single series carries no legend labels.
    EXPECT_TRUE(one.seriesLabels.empty());
    EXPECT_EQ(one.pointLabels[9], "9 AM");
    EXPECT_EQ(one.values[0][9], 6);
    EXPECT_EQ(one.values[0][23], 3);
    EXPECT_EQ(one.values[0][0], 0);
    EXPECT_EQ(one.axisMax, 6);

    ChartData days = MustChart(4, true);
    ASSERT_EQ(days.SeriesCount(), 3u);
    // Series are labelled with their dates in the default short date pattern.
    EXPECT_EQ(days.seriesLabels,
              (std::vector<std::string>{"03/01/2026", "03/02/2026", "03/03/2026"}));
    for (const auto& series : days.values) {
        EXPECT_EQ(series.size(), 24u);
        EXPECT_EQ(series[9], 2);
        EXPECT_EQ(series[23], 1);
    }
    EXPECT_EQ(days.axisMax, 2);
}

// Sixty days by hour: the legend names the twelve busiest days by their dates and "Others".
TEST_F(ChartDataTest, SixtyDaysShowTheTwelveBusiestAndOthers) {
    // Day indexes 10 to 21 are March 11 to March 22, twelve days with three hits each. The other
    // 48 days have one hit each, all at 8 AM.
    for (int day = 0; day < 60; ++day) {
        const std::string date = Date{2026, 3, 1}.AddDays(day).ToString();
        // March 11 to March 22 have three hits each, every other day one.
        for (int hit = 0; hit < (day >= 10 && day < 22 ? 3 : 1); ++hit)
            Add(date, "08:00:00", "u" + std::to_string(hit));
    }
    ChartData data = MustChart(4, true);
    // The kMaxSeries busiest days come first, in date order, followed by one Others series.
    ASSERT_EQ(data.SeriesCount(), kMaxSeries + 1);
    ASSERT_EQ(data.seriesLabels.size(), kMaxSeries + 1);
    EXPECT_EQ(data.seriesLabels.front(), "03/11/2026");
    EXPECT_EQ(data.seriesLabels[kMaxSeries - 1], "03/22/2026");
    EXPECT_EQ(data.seriesLabels.back(), "Others");
    // Others adds the 48 one-hit days at hour 8, giving 48. It is the largest series, so it also
    // sets axisMax.
    EXPECT_EQ(data.values.back()[8], 48);
    EXPECT_EQ(data.axisMax, 48);
    EXPECT_EQ(data.valueName, "Hits");
    EXPECT_EQ(data.unit, ValueUnit::Count);
    EXPECT_EQ(MustChart(1).unit, ValueUnit::Bytes);
    EXPECT_EQ(MustChart(1).valueName, "Bandwidth");
}

// The day between January 31 and February 2 still gets a series of zeros. Counting continues into
// February rather than running past the month's end.
TEST_F(ChartDataTest, DaysAreCountedAcrossTheEndOfAMonth) {
    Add("2026-01-31", "08:00:00", "a");
    Add("2026-02-02", "08:00:00", "a");
    ChartData days = MustChart(4, true);
    ASSERT_EQ(days.SeriesCount(), 3u);
    EXPECT_EQ(days.seriesLabels[1], "02/01/2026");
    EXPECT_EQ(days.values[1][8], 0);
    EXPECT_EQ(days.values[2][8], 1);
}

// Every hit counts, also several in one second; bandwidth adds all their bytes.
TEST_F(ChartDataTest, ByHourCountsEveryHitOfASecond) {
    Add("2026-03-01", "14:00:00", "a", "Germany", 100);
    Add("2026-03-01", "14:00:00", "b", "Germany", 250);
    Add("2026-03-01", "14:30:00", "a", "Germany", 50);
    // Two hits in the same second are both counted, so hour 14 has 3 hits.
    EXPECT_EQ(MustChart(4).values[0][14], 3);
    // The bytes of all three hits add up: 100 + 250 + 50 = 400.
    EXPECT_EQ(MustChart(1).values[0][14], 400);
    EXPECT_EQ(MustChart(1).axisMax, 400);
}

// A run of hits by one user is one session. At 14, a, a and b give 2. At 15, b continues the run
// from before, so the hour gets no new session.
TEST_F(ChartDataTest, SessionsByHourCountAUserOncePerRun) {
    Add("2026-03-01", "14:00:00", "a");
    Add("2026-03-01", "14:00:01", "a");
    Add("2026-03-01", "14:00:02", "b");
    Add("2026-03-01", "15:00:00", "b");
    ChartData data = MustChart(7);
    EXPECT_EQ(data.values[0][14], 2);
    EXPECT_EQ(data.values[0][15], 0);  // still b
}

// An empty country or platform shows as Unknown. France, with two hits, comes before Unknown, with
// one.
TEST_F(ChartDataTest, UnknownNames) {
    Add("2026-03-01", "10:00:00", "a", "", 10, "");
    Add("2026-03-01", "10:00:00", "b", "France", 10, "Linux");
    Add("2026-03-01", "10:00:01", "c", "France", 10, "Linux");
    ChartData countries = MustChart(5);
    EXPECT_EQ(countries.pointLabels, (std::vector<std::string>{"France", "Unknown"}));
    EXPECT_EQ(countries.values[0], (std::vector<double>{2, 1}));
    ChartData platforms = MustChart(9);
    EXPECT_EQ(platforms.pointLabels, (std::vector<std::string>{"Linux", "Unknown"}));

    // Type 2, fed directly with a null name and a null value. The null name and the empty name
    // each get their own point, both labelled Unknown, and the null value adds 0.
    ChartAggregator nulls(2, false);
    nulls.Add({query::Cell::Null(), query::Cell::Int(5)});
    nulls.Add({query::Cell::Text(""), query::Cell::Null()});
    ChartData data = *nulls.Finish();
    EXPECT_EQ(data.pointLabels, (std::vector<std::string>{"Unknown", "Unknown"}));
    EXPECT_EQ(data.values[0], (std::vector<double>{5, 0}));
}

// Type 8, with rows grouped by country. In A, u1 starts a session, the repeated u1 does not, and
// u2 does, giving 2. In B, u2 continues from A's last user, and u3 is new, giving 1.
TEST(ChartAggregator, SessionsByCountryCarryTheLastUserOver) {
    ChartAggregator agg(8, false);
    for (auto row : {TextRow({"A", "u1"}), TextRow({"A", "u1"}), TextRow({"A", "u2"}),
                     TextRow({"B", "u2"}), TextRow({"B", "u3"})})
        agg.Add(row);
    ChartData data = *agg.Finish();
    EXPECT_EQ(data.pointLabels, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(data.values[0], (std::vector<double>{2, 1}));
    EXPECT_EQ(data.axisMax, 2);
}

// A null user and the empty name are the same name, the one remembered at the start; a user
// seen before in another country is still the one remembered.
TEST(ChartAggregator, SessionsCompareNamesNotCells) {
    ChartAggregator agg(8, false);
    for (auto row : {TextRow({"A", nullptr}), TextRow({"A", ""}), TextRow({"A", "u1"}),
                     TextRow({"B", ""}), TextRow({"B", "u1"}), TextRow({"C", "u1"}),
                     TextRow({"D", nullptr}), TextRow({"D", "u2"})})
        agg.Add(row);
    ChartData data = *agg.Finish();
    EXPECT_EQ(data.pointLabels, (std::vector<std::string>{"A", "B", "C", "D"}));
    // The remembered name starts empty. A: null and "" match it, and u1 is new, giving 1. B: ""
    // differs from u1, and u1 then differs from "", giving 2. C: u1 continues, giving 0. D: null
    // differs from u1, and u2 is new, giving 2.
    EXPECT_EQ(data.values[0], (std::vector<double>{1, 2, 0, 2}));
}

// These are the rows of the aggregator test above, run through the type 8 statement on a real
// table. The counts must come out the same.
TEST_F(ChartDataTest, SessionsByCountryFromTheTable) {
    Add("2026-03-01", "10:00:00", "u1", "A");
    Add("2026-03-01", "10:00:01", "u1", "A");
    Add("2026-03-01", "10:00:02", "u2", "A");
    Add("2026-03-01", "10:00:03", "u2", "B");
    Add("2026-03-01", "10:00:04", "u3", "B");
    Add("2026-03-01", "10:00:05", "u9", "");  // no country: left out
    ChartData data = MustChart(8);
    EXPECT_EQ(data.pointLabels, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(data.values[0], (std::vector<double>{2, 1}));
}

// Day 1: u1, u1, u2 gives 2. Day 2: u2 continues and u3 is new, giving 1. Day 3 has no hits,
// giving 0. Day 4: u1 gives 1.
TEST_F(ChartDataTest, SessionsByDateAcrossDays) {
    Add("2026-03-01", "10:00:00", "u1");
    Add("2026-03-01", "11:00:00", "u1");
    Add("2026-03-01", "12:00:00", "u2");
    // The next day starts with the user the day before ended with: not a new session.
    Add("2026-03-02", "10:00:00", "u2");
    Add("2026-03-02", "11:00:00", "u3");
    // A day without hits inside the range still gets its point.
    Add("2026-03-04", "10:00:00", "u1");
    ChartData data = MustChart(6);
    EXPECT_EQ(data.pointLabels,
              (std::vector<std::string>{"03/01/2026", "03/02/2026", "03/03/2026", "03/04/2026"}));
    EXPECT_EQ(data.values[0], (std::vector<double>{2, 1, 0, 1}));
    EXPECT_EQ(data.axisMax, 2);
}

TEST_F(ChartDataTest, ByDateWithDateLabels) {
    Add("2026-03-01", "10:00:00", "a", "X", 100);
    Add("2026-03-01", "11:00:00", "a", "X", 300);
    Add("2026-03-03", "10:00:00", "a", "X", 50);
    ChartData bandwidth = MustChart(0);
    EXPECT_EQ(bandwidth.pointLabels, (std::vector<std::string>{"03/01/2026", "03/03/2026"}));
    EXPECT_EQ(bandwidth.values[0], (std::vector<double>{400, 50}));
    EXPECT_EQ(bandwidth.axisMax, 400);
    EXPECT_EQ(MustChart(3).values[0], (std::vector<double>{2, 1}));
}

TEST_F(ChartDataTest, ByWeekdaySumsSundayFirst) {
    // 1 March 2026 is a Sunday; the 8th too.
    Add("2026-03-01", "10:00:00", "a", "X", 10);
    Add("2026-03-08", "10:00:00", "b", "X", 20);
    Add("2026-03-08", "10:00:01", "b", "X", 20);
    Add("2026-03-07", "10:00:00", "a", "X", 5);
    // Sunday gets the hit on the 1st and the two on the 8th, making 3. Saturday gets the hit on
    // the 7th.
    ChartData hits = MustChart(10);
    EXPECT_EQ(hits.pointLabels.front(), "Sunday");
    EXPECT_EQ(hits.pointLabels.back(), "Saturday");
    EXPECT_EQ(hits.values[0], (std::vector<double>{3, 0, 0, 0, 0, 0, 1}));
    // Sunday's bytes are 10 + 20 + 20 = 50, and Saturday's are 5.
    EXPECT_EQ(MustChart(11).values[0], (std::vector<double>{50, 0, 0, 0, 0, 0, 5}));
    // One per user, on its first date: a on Sunday the 1st, b on Sunday the 8th.
    EXPECT_EQ(MustChart(12).values[0], (std::vector<double>{2, 0, 0, 0, 0, 0, 0}));
}

// Every row's bytes are set to NULL after the insert. Bandwidth by date still yields its point,
// with value 0, and axisMax stays 0.
TEST_F(ChartDataTest, NullBytesCountAsNothing) {
    Hit h{std::string("a"), "de", "Germany", "/", std::nullopt, "2026-03-01", "10:00:00"};
    log.Insert(h);
    ASSERT_TRUE(log.db.Exec("UPDATE LOG SET BYTES_TRANSFERRED = NULL").ok());
    ChartData data = MustChart(0);
    EXPECT_EQ(data.values[0], (std::vector<double>{0}));
    EXPECT_EQ(data.axisMax, 0);
}

// No hit falls in January 2025. Every type, with days drawn where allowed, must return an ok
// result that holds no chart, not an error.
TEST_F(ChartDataTest, NoRowsKeepThePreviousChart) {
    Add("2026-03-01", "10:00:00", "a");
    for (int type = 0; type < kChartTypeCount; ++type) {
        auto chart = Chart(type, true, "2025-01-01", "2025-01-31");
        ASSERT_TRUE(chart.ok()) << type << ": " << chart.status().message();
        EXPECT_FALSE(chart->has_value()) << type;
    }
}

// Without ExpandMacros, the statement still holds its macro text, and BuildChart must fail.
TEST_F(ChartDataTest, AMacroLeftInTheTextFails) {
    Add("2026-03-01", "10:00:00", "a");
    std::vector<std::string> lines = ChartStatementLines(3);
    NullProgress progress;
    auto chart = BuildChart(log.db, 3, false, query::JoinLines(lines), progress);
    EXPECT_FALSE(chart.ok());
}

}  // namespace
}  // namespace quill::charts
