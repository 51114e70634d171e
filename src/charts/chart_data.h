// The data of a traffic chart: a chart statement's rows aggregated by the chart's kind into
// labelled points of one or more series, with the largest value for the value axis. No Qt:
// the Charts page, the command line and the tests share it; chart_render draws it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/progress.h"
#include "base/status.h"
#include "charts/chart_grouping.h"
#include "charts/chart_types.h"
#include "query/row_source.h"
#include "store/sqlite_db.h"

namespace quill::charts {

struct ChartData {
    std::string title;
    ChartStyle style = ChartStyle::Bars;
    std::vector<std::string> pointLabels;
    // One name per series of a multi-series chart; empty for a single series.
    std::vector<std::string> seriesLabels;
    std::vector<std::vector<double>> values;  // [series][point], every series has every point
    double axisMax = 0;                       // the largest value plotted, 0 when all are 0
    ValueUnit unit = ValueUnit::Count;        // what the values count
    std::string valueName;                    // the value axis' title ("Hits"); may be empty

    size_t SeriesCount() const { return values.size(); }
    size_t PointCount() const { return pointLabels.size(); }
};

// A legend people can read: more than this many series are drawn as the largest of them (by
// their sum) and one series "Others" that adds up the rest.
inline constexpr size_t kMaxSeries = 12;
inline constexpr const char* kOthersSeries = "Others";
// Keeps the kMaxSeries series with the largest sums in their order and adds "Others" after
// them; axisMax follows. Nothing changes for kMaxSeries series or fewer.
void LimitSeries(ChartData& data, size_t maxSeries = kMaxSeries);
// The value axis of the chart's data (chart_axis.h).
ValueAxisLayout ValueAxisOf(const ChartData& data);

// Turns the rows of a chart type's statement (ChartStatementLines, columns in the order it
// selects them) into chart data. Types whose statement leaves grouping and order to the
// aggregator (ChartGrouping) have their rows grouped and ordered in memory first; the others
// are taken one at a time in the statement's order. The session counts depend on the order
// (a user counts when it differs from the user of the row before, empty at the start, also
// across days and countries). Null numbers count as 0.
class ChartAggregator {
public:
    // `multiSeries` matters only for the by-hour charts: one series per day of the rows.
    ChartAggregator(int type, bool multiSeries);
    void Add(const query::Row& row);
    int64_t RowCount() const { return m_rows; }
    // The chart; nullopt when no row was added (the chart on screen stays as it is).
    std::optional<ChartData> Finish();

private:
    ChartAggregator(int type, bool multiSeries, Grouping grouping);
    void AddInOrder(const RowView& row);
    std::optional<ChartData> FinishInOrder() const;
    void AddByHour(const RowView& row);
    bool UserChanged(const query::Cell& user);
    std::optional<int64_t> DayNumber(const query::Cell& cell);

    int m_type;
    ChartKind m_kind;
    bool m_multi;
    std::optional<RowGrouper> m_grouper;
    int64_t m_rows = 0;
    std::string m_user;  // the remembered user
    // Rows of a Distinct grouping hold one cell per value of a column for the whole pass: two
    // rows then have the same user exactly when they point at the same cell (or both at an
    // empty name), which spares reading and copying each name.
    bool m_cellPerValue = false;
    const query::Cell* m_userCell = nullptr;
    bool m_userEmpty = true;
    // by date and by name: the points as the rows give them
    std::vector<std::string> m_labels;
    std::vector<double> m_points;
    // by hour: [day][hour]; sessions by date: one counter a day; by weekday: seven sums
    std::vector<std::vector<double>> m_table;
    std::optional<int64_t> m_firstDay;
    // sessions by country
    std::optional<std::string> m_country;
    double m_counter = 0;
    // the last date text read and its day number (rows come in date order)
    std::string m_lastDateText;
    std::optional<int64_t> m_lastDay;
};

// Runs an expanded chart statement on `db` and aggregates its rows. Caption of `progress`:
// "Generating Chart Data..." while the statement runs, "Plotting..." while rows are added
// (SetCount gives the rows done). Returns nullopt for a statement without rows; kCancelled
// when cancelled; the engine's error for a statement that fails (a macro left in the text).
Result<std::optional<ChartData>> BuildChart(store::Database& db, int type, bool multiSeries,
                                            std::string_view sql, Progress& progress);

}  // namespace quill::charts
