#include "charts/chart_types.h"

#include "base/check.h"
#include "charts/chart_grouping.h"

namespace quill::charts {

namespace {

constexpr ValueUnit kBytes = ValueUnit::Bytes;
constexpr ValueUnit kCount = ValueUnit::Count;

constexpr ChartTypeInfo kTypes[kChartTypeCount] = {
    {"Bandwidth By Date", "Bandwidth By Date", ChartKind::ByDate, ChartStyle::Bars, kBytes,
     "Bandwidth"},
    {"Bandwidth By Hour", "Bandwidth By Hour", ChartKind::ByHour, ChartStyle::Line, kBytes,
     "Bandwidth"},
    {"Bandwidth By Country", "Bandwidth By Country", ChartKind::ByName, ChartStyle::NamedBars,
     kBytes, "Bandwidth"},
    {"Hits By Date", "Hits by Date", ChartKind::ByDate, ChartStyle::Bars, kCount, "Hits"},
    {"Hits By Hour", "Hits By Hour", ChartKind::ByHour, ChartStyle::Line, kCount, "Hits"},
    {"Hits By Country", "Hits by Country", ChartKind::ByName, ChartStyle::NamedBars, kCount,
     "Hits"},
    {"User Sessions By Date", "User Sessions By Date", ChartKind::SessionsByDate, ChartStyle::Line,
     kCount, "User Sessions"},
    {"User Sessions By Hour", "User Sessions By Hour", ChartKind::ByHour, ChartStyle::Line, kCount,
     "User Sessions"},
    {"User Sessions By Country", "User Sessions by Country", ChartKind::SessionsByCountry,
     ChartStyle::NamedBars, kCount, "User Sessions"},
    {"Platforms", "Platforms", ChartKind::ByName, ChartStyle::NamedBars, kCount, "Hits"},
    {"Hits By Day of Week", "Hits by Day of Week", ChartKind::ByWeekday, ChartStyle::Bars, kCount,
     "Hits"},
    {"Bandwidth By Day of Week", "Bandwidth by Day of Week", ChartKind::ByWeekday, ChartStyle::Bars,
     kBytes, "Bandwidth"},
    {"User Sessions By Day of Week", "User Sessions by Day of Week", ChartKind::ByWeekday,
     ChartStyle::Bars, kCount, "User Sessions"},
};

constexpr const char* kHours[24] = {"Midnight", "1 AM", "2 AM", "3 AM", "4 AM",  "5 AM",
                                    "6 AM",     "7 AM", "8 AM", "9 AM", "10 AM", "11 AM",
                                    "Noon",     "1 PM", "2 PM", "3 PM", "4 PM",  "5 PM",
                                    "6 PM",     "7 PM", "8 PM", "9 PM", "10 PM", "11 PM"};

}  // namespace

bool ValidChartType(int type) {
    return type >= 0 && type < kChartTypeCount;
}

const ChartTypeInfo& ChartTypeAt(int type) {
    QUILL_CHECK(ValidChartType(type));
    return kTypes[type];
}

bool UsesMultiSeries(int type) {
    return ValidChartType(type) && kTypes[type].kind == ChartKind::ByHour;
}

const char* HourLabel(int hour) {
    QUILL_CHECK(hour >= 0 && hour < 24);
    return kHours[hour];
}

// The date range condition replaces the "^" line; the lines after it add to that condition.
// Rows reach the aggregator in a fixed order because the session counts depend on it: a user
// is counted when it differs from the user of the row before.
std::vector<std::string> ChartStatementLines(int type) {
    auto lines = [](std::string select, std::vector<std::string> rest) {
        std::vector<std::string> all = {std::move(select), "WHERE", "^", "{GETDATERANGE}"};
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    };
    switch (type) {
        case 0:
        case 11:
            return lines("SELECT LOG_DATE,SUM(BYTES_TRANSFERRED) AS Bandwidth FROM LOG",
                         {"GROUP BY LOG_DATE", "ORDER BY LOG_DATE"});
        case 3:
        case 10:
            return lines("SELECT LOG_DATE,COUNT(LOG_DATE) AS Hits FROM LOG",
                         {"GROUP BY LOG_DATE", "ORDER BY LOG_DATE"});
        // Every hit of the range in date order with its time (and bytes): the by-hour table
        // adds them all up, also several hits of one second. The date index gives the order,
        // so a million hits are not sorted.
        case 1:
            return lines("SELECT LOG_DATE,LOG_TIME,BYTES_TRANSFERRED AS Bandwidth FROM LOG",
                         {"ORDER BY LOG_DATE"});
        case 4:
            return lines("SELECT LOG_DATE,LOG_TIME FROM LOG", {"ORDER BY LOG_DATE"});
        // The rest read the hits of the range as the date index gives them; the aggregator
        // groups and orders them in memory (ChartGrouping), which gives the rows of a
        // GROUP BY / ORDER BY without sorting a million of them in SQLite.
        case 7:  // distinct date, time and user, in that order
            return lines("SELECT LOG_DATE,LOG_TIME,USER_NAME FROM LOG",
                         {"AND (LOG_DATE IS NOT NULL) AND (LOG_TIME IS NOT NULL) AND (USER_NAME "
                          "IS NOT NULL)"});
        case 2:  // bandwidth per country, the largest first
            return lines("SELECT COUNTRY_NAME,BYTES_TRANSFERRED AS Bandwidth FROM LOG", {});
        case 5:  // hits per country, the most first
            return lines("SELECT COUNTRY_NAME FROM LOG", {});
        case 9:  // hits per platform, the most first
            return lines("SELECT PLATFORM FROM LOG", {});
        case 6:  // distinct date and user, in that order
            return lines("SELECT LOG_DATE,USER_NAME FROM LOG",
                         {"AND (LOG_DATE IS NOT NULL) AND (USER_NAME IS NOT NULL)"});
        case 8:  // country and user, in that order (a repeated pair changes no count)
            return lines("SELECT COUNTRY_NAME,USER_NAME FROM LOG",
                         {"AND (COUNTRY_NAME IS NOT NULL) AND (COUNTRY_NAME <> '')"});
        case 12:  // one of each user's dates: its first
            return lines("SELECT USER_NAME,LOG_DATE FROM LOG", {});
        default:
            QUILL_CHECK(false);
            return {};
    }
}

Grouping ChartGrouping(int type) {
    switch (type) {
        case 6:
        case 7:
        case 8:
            return Grouping::Distinct;
        case 2:
            return Grouping::SumByFirst;
        case 5:
        case 9:
            return Grouping::CountByFirst;
        case 12:
            return Grouping::FirstMinSecond;
        default:
            return Grouping::None;
    }
}

}  // namespace quill::charts
