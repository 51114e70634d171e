/*
 * Feeds the rows of a chart statement through ChartAggregator in one of two ways. Rows either go
 * straight into accumulators for the chart's kind (AddInOrder), or first into a RowGrouper that
 * groups and sorts them in memory and replays them into a second aggregator at Finish.
 * FinishInOrder turns the accumulators into ChartData: it fills the hour, day and weekday labels,
 * takes the largest value and folds surplus series into "Others" through LimitSeries. BuildChart
 * runs the statement, adds each row with progress and cancellation checks, and returns the
 * finished chart. The date cache and the remembered user carry state from row to row, so results
 * depend on the order the statement or the grouper gives.
 */
#include "charts/chart_data.h"

#include <algorithm>
#include <numeric>

#include "base/date_time.h"
#include "base/short_date.h"
#include "query/query_runner.h"

namespace quill::charts {

namespace {

// Integer and float cells give their value; null and text cells give 0, so a null sum or count
// plots as 0.
double Number(const RowView& row, size_t col) {
    const query::Cell& c = row.At(col);
    if (c.type == query::CellType::Integer) return static_cast<double>(c.integer);
    if (c.type == query::CellType::Float) return c.real;
    return 0;
}

// The hour of a time "HH:MM:SS" ("H:MM:SS") or of an hour "HH" alone.
std::optional<int> HourOf(const query::Cell& cell) {
    // Only the digits before the first colon are read, at most two: "9:05:00" gives 9 and "07"
    // gives 7, while "123:00", "24:00" and a text starting with a colon give nullopt.
    if (cell.type != query::CellType::Text) return std::nullopt;
    int hour = 0;
    size_t digits = 0;
    for (char c : cell.text) {
        if (c == ':') break;
        if (c < '0' || c > '9' || ++digits > 2) return std::nullopt;
        hour = hour * 10 + (c - '0');
    }
    if (digits == 0 || hour > 23) return std::nullopt;
    return hour;
}

// A null date gives an empty label; a text that does not parse as a date is shown as it stands.
std::string DateLabel(const query::Cell& cell) {
    if (cell.type == query::CellType::Null) return {};
    std::optional<Date> d = Date::Parse(cell.text);
    return d ? FormatShortDate(*d) : cell.text;
}

}  // namespace

ChartAggregator::ChartAggregator(int type, bool multiSeries)
    : ChartAggregator(type, multiSeries, ChartGrouping(type)) {}

ChartAggregator::ChartAggregator(int type, bool multiSeries, Grouping grouping)
    : m_type(type), m_kind(ChartTypeAt(type).kind), m_multi(multiSeries && UsesMultiSeries(type)) {
    // Weekday charts hold one series of seven sums from the start, so AddInOrder adds to any day
    // without growing the table.
    if (m_kind == ChartKind::ByWeekday) m_table.assign(1, std::vector<double>(7, 0));
    if (grouping != Grouping::None) {
        // The columns its statement selects.
        const size_t columns = m_type == 7 ? 3 : (m_type == 5 || m_type == 9) ? 1 : 2;
        // Any grouping other than None creates the grouper, and Add then hands every row to it
        // until Finish.
        m_grouper.emplace(grouping, columns);
    }
}

// A user counts when its name (null reads as empty) differs from the one remembered.
bool ChartAggregator::UserChanged(const query::Cell& user) {
    // In the cell-per-value mode a pointer comparison stands in for a name comparison, and two
    // different empty cells (null or "") still count as the same user. m_userEmpty starts true, so
    // a first empty user is not counted, as on the other path where m_user starts empty.
    if (m_cellPerValue) {
        if (&user == m_userCell) return false;
        const bool empty = user.type == query::CellType::Null || user.text.empty();
        const bool changed = !(empty && m_userEmpty);
        m_userCell = &user;
        m_userEmpty = empty;
        return changed;
    }
    // Example for users "", "a", "a", "b": the results are false, true, false, true, so two
    // sessions count.
    const std::string& name = user.type == query::CellType::Null ? std::string() : user.text;
    if (name == m_user) return false;
    m_user = name;
    return true;
}

std::optional<int64_t> ChartAggregator::DayNumber(const query::Cell& cell) {
    if (cell.type != query::CellType::Text) return std::nullopt;
    // The parse is cached by text because neighbouring rows mostly share a date; a text whose last
    // parse failed is parsed again, since m_lastDay is then empty.
    if (cell.text != m_lastDateText || !m_lastDay) {
        std::optional<Date> d = Date::Parse(cell.text);
        m_lastDateText = cell.text;
        m_lastDay = d ? std::optional<int64_t>(d->Days()) : std::nullopt;
        if (!d) return std::nullopt;
    }
    return m_lastDay;
}

void ChartAggregator::AddByHour(const RowView& row) {
    std::optional<int64_t> day = DayNumber(row.At(0));
    std::optional<int> hour = HourOf(row.At(1));
    if (!day || !hour) return;
    if (!m_firstDay) m_firstDay = day;
    // Without multiple series every row lands in series 0. With them, a row two days after the
    // first goes to series 2, and the resize turns days without rows in between into series of 24
    // zeros.
    int64_t index = m_multi ? *day - *m_firstDay : 0;
    if (index < 0) return;  // rows come in date order; an earlier date cannot be placed
    if (static_cast<size_t>(index) >= m_table.size())
        m_table.resize(static_cast<size_t>(index) + 1, std::vector<double>(24, 0));
    double& cell = m_table[static_cast<size_t>(index)][static_cast<size_t>(*hour)];
    // Type 7 counts user changes per hour, type 1 sums column 2, and every other by-hour type
    // counts rows.
    if (m_type == 7) {
        if (UserChanged(row.At(2))) cell += 1;
    } else {
        cell += m_type == 1 ? Number(row, 2) : 1;
    }
}

void ChartAggregator::Add(const query::Row& row) {
    // The count includes rows later skipped for a bad date or hour; Finish reads it to tell a
    // statement without rows apart.
    ++m_rows;
    if (m_grouper)
        m_grouper->Add(RowView::Of(row));
    else
        AddInOrder(RowView::Of(row));
}

void ChartAggregator::AddInOrder(const RowView& row) {
    switch (m_kind) {
        case ChartKind::ByDate:
            // Type 3 leaves out rows with a null date instead of plotting them under an empty
            // label.
            if (m_type == 3 && row.At(0).type == query::CellType::Null) return;
            m_labels.push_back(DateLabel(row.At(0)));
            m_points.push_back(Number(row, 1));
            return;
        case ChartKind::ByName: {
            const query::Cell& name = row.At(0);
            m_labels.push_back(name.type == query::CellType::Null || name.text.empty() ? "Unknown"
                                                                                       : name.text);
            m_points.push_back(Number(row, 1));
            return;
        }
        case ChartKind::ByHour:
            AddByHour(row);
            return;
        case ChartKind::SessionsByDate: {
            std::optional<int64_t> day = DayNumber(row.At(0));
            if (!day) return;
            if (!m_firstDay) m_firstDay = day;
            // Counters are indexed by days since the first row's date, so a gap in the dates
            // leaves zero counters in between.
            int64_t index = *day - *m_firstDay;
            if (index < 0) return;
            if (m_table.empty()) m_table.emplace_back();
            std::vector<double>& counters = m_table[0];
            if (static_cast<size_t>(index) >= counters.size())
                counters.resize(static_cast<size_t>(index) + 1, 0);
            if (UserChanged(row.At(1))) counters[static_cast<size_t>(index)] += 1;
            return;
        }
        case ChartKind::SessionsByCountry: {
            const query::Cell& c = row.At(0);
            std::string country = c.type == query::CellType::Null ? std::string() : c.text;
            // Countries come in runs: a run's counter is pushed only when the next country
            // differs, and FinishInOrder pushes the last run.
            if (!m_country) {
                m_country = country;
            } else if (country != *m_country) {
                m_labels.push_back(*m_country);
                m_points.push_back(m_counter);
                m_counter = 0;
                m_country = country;
            }
            if (UserChanged(row.At(1))) m_counter += 1;
            return;
        }
        case ChartKind::ByWeekday: {
            // Type 12 counts rows by the date in column 1; the other weekday types sum column 1 by
            // the date in column 0.
            std::optional<int64_t> day = DayNumber(row.At(m_type == 12 ? 1 : 0));
            if (!day) return;
            int dow = Date::FromDays(*day).DayOfWeek();
            m_table[0][static_cast<size_t>(dow)] += m_type == 12 ? 1 : Number(row, 1);
            return;
        }
    }
}

std::optional<ChartData> ChartAggregator::Finish() {
    if (m_rows == 0) return std::nullopt;
    if (!m_grouper) return FinishInOrder();
    // The grouped rows are replayed into a fresh aggregator without a grouper, so AddInOrder sees
    // them as if the statement had ordered them. Pointer comparison of users is switched on only
    // for Distinct, where each value is one cell for the whole pass.
    ChartAggregator ordered(m_type, m_multi, Grouping::None);
    ordered.m_cellPerValue = ChartGrouping(m_type) == Grouping::Distinct;
    m_grouper->ForEach([&](const RowView& row) { ordered.AddInOrder(row); });
    return ordered.FinishInOrder();
}

std::optional<ChartData> ChartAggregator::FinishInOrder() const {
    const ChartTypeInfo& info = ChartTypeAt(m_type);
    ChartData data;
    data.title = info.title;
    data.style = info.style;
    data.unit = info.unit;
    data.valueName = info.valueName;
    switch (m_kind) {
        case ChartKind::ByDate:
        case ChartKind::ByName:
            data.pointLabels = m_labels;
            data.values = {m_points};
            break;
        case ChartKind::SessionsByCountry:
            data.pointLabels = m_labels;
            data.values = {m_points};
            if (m_country) {
                data.pointLabels.push_back(*m_country);
                data.values[0].push_back(m_counter);
            }
            break;
        case ChartKind::ByHour:
            for (int h = 0; h < 24; ++h) data.pointLabels.push_back(HourLabel(h));
            // A by-hour chart without a usable row still gets one series of 24 zeros, so every
            // hour has a point.
            data.values = m_table.empty()
                              ? std::vector<std::vector<double>>{std::vector<double>(24, 0)}
                              : m_table;
            if (m_multi && m_firstDay)
                for (size_t s = 0; s < data.values.size(); ++s)
                    data.seriesLabels.push_back(
                        FormatShortDate(Date::FromDays(*m_firstDay + static_cast<int64_t>(s))));
            break;
        case ChartKind::SessionsByDate:
            // Without a usable row the single series is empty, so the loop runs zero times and
            // never reads m_firstDay.
            data.values = m_table.empty() ? std::vector<std::vector<double>>{{}} : m_table;
            for (size_t k = 0; k < data.values[0].size(); ++k)
                data.pointLabels.push_back(
                    FormatShortDate(Date::FromDays(*m_firstDay + static_cast<int64_t>(k))));
            break;
        case ChartKind::ByWeekday:
            for (int d = 0; d < 7; ++d) data.pointLabels.push_back(DayName(d));
            data.values = m_table;
            break;
    }
    // axisMax starts at 0, so negative values never take it below 0.
    for (const auto& series : data.values)
        for (double v : series) data.axisMax = std::max(data.axisMax, v);
    LimitSeries(data);
    return data;
}

void LimitSeries(ChartData& data, size_t maxSeries) {
    // Example: with 14 series and a limit of 12, the 12 largest sums are kept and "Others" holds
    // the sum of the other two at each point, giving 13 series.
    if (data.SeriesCount() <= maxSeries) return;
    std::vector<double> sums;
    for (const auto& series : data.values)
        sums.push_back(std::accumulate(series.begin(), series.end(), 0.0));
    std::vector<size_t> order(data.SeriesCount());
    std::iota(order.begin(), order.end(), size_t{0});
    // The stable sort keeps the earlier series first among equal sums.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return sums[a] > sums[b]; });
    std::vector<bool> kept(data.SeriesCount(), false);
    for (size_t i = 0; i < maxSeries; ++i) kept[order[i]] = true;

    ChartData limited = data;
    limited.values.clear();
    limited.seriesLabels.clear();
    std::vector<double> others(data.PointCount(), 0);
    // Kept series stay in their original order, and a series without a label gets an empty one.
    for (size_t s = 0; s < data.SeriesCount(); ++s) {
        if (kept[s]) {
            limited.values.push_back(data.values[s]);
            limited.seriesLabels.push_back(s < data.seriesLabels.size() ? data.seriesLabels[s]
                                                                        : std::string());
        } else {
            for (size_t p = 0; p < others.size() && p < data.values[s].size(); ++p)
                others[p] += data.values[s][p];
        }
    }
    limited.values.push_back(std::move(others));
    limited.seriesLabels.push_back(kOthersSeries);
    // axisMax is taken again because "Others" can exceed every kept value.
    limited.axisMax = 0;
    for (const auto& series : limited.values)
        for (double v : series) limited.axisMax = std::max(limited.axisMax, v);
    data = std::move(limited);
}

ValueAxisLayout ValueAxisOf(const ChartData& data) {
    return LayoutValueAxis(data.axisMax, data.unit, data.valueName);
}

Result<std::optional<ChartData>> BuildChart(store::Database& db, int type, bool multiSeries,
                                            std::string_view sql, Progress& progress) {
    if (!ValidChartType(type)) return Status::Invalid("no chart type " + std::to_string(type));
    progress.SetCaption("Generating Chart Data...");
    progress.SetPercent(0);
    auto result = query::RunQuery(db, sql, &progress);
    if (!result.ok()) return result.status();
    ChartAggregator aggregator(type, multiSeries);
    progress.SetCaption("Plotting...");
    try {
        query::Row row;
        while ((*result)->Next(row)) {
            aggregator.Add(row);
            // Cancellation and the count are checked every 4096 rows instead of every row; the
            // second SetCount figure stays 0 until the end, where both give the rows done.
            if (aggregator.RowCount() % 4096 == 0) {
                if (progress.Cancelled()) return Status::Cancelled();
                progress.SetCount(aggregator.RowCount(), 0);
            }
        }
    } catch (const Error& e) {
        // An Error thrown while reading or adding rows becomes the returned status.
        return e.status();
    }
    progress.SetCount(aggregator.RowCount(), aggregator.RowCount());
    progress.SetPercent(100);
    // Finish gives nullopt when no row was added, and the Result carries that as a success.
    return aggregator.Finish();
}

}  // namespace quill::charts
