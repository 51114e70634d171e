/*
 * Turns a section's chart data into inline SVG text. SectionChartSvg picks columns for ordered
 * axes or horizontal bars of the largest named values. Both layouts work in fixed viewBox units,
 * choose an axis step with NiceStep, write grid lines with AxisFigure figures, then one rect per
 * value titled with ExactFigure, and end with an axis line. Only the first series of the chart
 * data is drawn.
 */
#include "reports/svg_charts.h"

#include <algorithm>
#include <cmath>

#include "base/html.h"
#include "base/number_format.h"

namespace quill::reports {

namespace {

// Coordinates with at most one decimal: enough for a chart some hundred units wide.
std::string Num(double v) {
    return FormatFloat("0.#", v);
}

// A step of 1, 2 or 5 times a power of ten (1,024-based for bytes above a kilobyte) that
// gives about `ticks` intervals up to `max`.
double NiceStep(double max, int ticks, ValueUnit unit) {
    // Example: a count maximum of 870 with 4 ticks gives raw 217.5, magnitude 100 and f 2.175, so
    // the step is 5 × 100 = 500. For 5,000,000 bytes, raw is 1,250,000, base becomes 1,048,576,
    // and scaled 1.19 rounds up to 2, so the step is 2 MB. The result is at least 1, so a small
    // maximum gets no fractional step.
    const double raw = max / ticks;
    double base = 1;
    if (unit == ValueUnit::Bytes && raw >= 1024) {
        while (base * 1024 <= raw) base *= 1024;
    }
    const double scaled = raw / base;
    const double magnitude = std::pow(10.0, std::floor(std::log10(scaled)));
    const double f = scaled / magnitude;
    const double nice = f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10;
    return std::max(nice * magnitude * base, 1.0);
}

// The label of an axis or a bar cut to `limit` characters (UTF-8 aware) with an ellipsis.
std::string Shorten(const std::string& text, size_t limit) {
    // Counts characters by UTF-8 lead bytes, skipping continuation bytes (10xxxxxx), and cuts just
    // before the lead byte of character limit + 1, so a multi-byte character is never split.
    // Example: "abcdef" with limit 3 gives "abc…"; a text of at most limit characters comes back
    // whole.
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (chars == limit) return text.substr(0, i) + "\u2026";
        ++chars;
    }
    return text;
}

std::string Title(const std::string& label, double value, ValueUnit unit) {
    return "<title>" + HtmlEscape(label) + ": " + ExactFigure(value, unit) + "</title>";
}

std::string SvgOpen(const char* kind, double width, double height, const std::string& id,
                    const std::string& alt) {
    return std::string("<svg class=\"chart ") + kind + "\" id=\"" + id + "\" viewBox=\"0 0 " +
           Num(width) + " " + Num(height) + "\" role=\"img\" aria-label=\"" + HtmlEscape(alt) +
           "\" preserveAspectRatio=\"xMidYMid meet\">";
}

// Needs a non-empty first series, which SectionChartSvg ensures. For bar charts it says when only
// kMaxNamedBars of the values are drawn, so a screen reader learns that the chart is partial.
std::string Alternative(const charts::ChartData& data, ValueUnit unit, bool named) {
    const std::vector<double>& values = data.values[0];
    auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    std::string alt = std::string(named ? "Bar chart" : "Column chart") + " of " + data.title +
                      ": " + std::to_string(values.size()) +
                      (values.size() == 1 ? " value" : " values");
    alt += " from " + ExactFigure(*lo, unit) + " to " + ExactFigure(*hi, unit);
    if (named && values.size() > kMaxNamedBars)
        alt += "; the " + std::to_string(kMaxNamedBars) + " largest are drawn";
    return alt + ". The table below holds every value.";
}

// Columns over an ordered axis (dates, days of the week, hours).
std::string ColumnChart(const charts::ChartData& data, ValueUnit unit, const std::string& id) {
    const std::vector<double>& values = data.values[0];
    const size_t n = values.size();
    // Wide enough for a year of days at a readable size on a wide screen; phones enlarge the
    // text and show every second label (the page's CSS, classes "ax" and "alt").
    const double width = 960, height = 300, left = 150, right = 44, top = 14, bottom = 48;
    const double plotW = width - left - right, plotH = height - top - bottom;
    // The data's axisMax is raised to at least 1, so an all-zero series still gets a nonzero axis
    // and no division by zero. Example: 870 with step 500 gives axisTop 1000.
    const double maxValue = std::max(data.axisMax, 1.0);
    const double step = NiceStep(maxValue, 4, unit);
    const double axisTop = std::ceil(maxValue / step) * step;

    std::string svg = SvgOpen("columns", width, height, id, Alternative(data, unit, false));
    // Grid lines and value figures.
    for (double v = 0; v <= axisTop + step / 2; v += step) {
        // SVG y grows downward, so value 0 sits at the bottom of the plot and axisTop at its top.
        const double y = top + plotH - v / axisTop * plotH;
        svg += "<line class=\"grid\" x1=\"" + Num(left) + "\" x2=\"" + Num(width - right) +
               "\" y1=\"" + Num(y) + "\" y2=\"" + Num(y) + "\"/>";
        svg += "<text class=\"ax\" x=\"" + Num(left - 8) + "\" y=\"" + Num(y + 5) +
               "\" text-anchor=\"end\">" + HtmlEscape(AxisFigure(v, unit)) + "</text>";
    }
    const double slot = plotW / static_cast<double>(n);
    // Columns get a 20% gap only when a slot is wider than 6 units; a year of days (a slot of
    // about 2.1) draws touching columns.
    const double gap = slot > 6 ? slot * 0.2 : 0;
    // Every k-th label, so that the labels do not run into each other.
    size_t longest = 1;
    for (const std::string& label : data.pointLabels) longest = std::max(longest, label.size());
    // A label is estimated at 8 units a character, capped at 10 characters as Shorten cuts them,
    // plus 16 of spacing. Example: 365 points with 10-character labels need 96 units each, and
    // ceil(365 × 96 / 766) = 46, so every 46th point is labelled.
    const double labelWidth = static_cast<double>(std::min<size_t>(longest, 10)) * 8.0 + 16;
    const size_t labelEvery =
        std::max<size_t>(1, static_cast<size_t>(std::ceil(n * labelWidth / plotW)));
    for (size_t i = 0; i < n; ++i) {
        const double h = values[i] / axisTop * plotH;
        const double x = left + slot * static_cast<double>(i) + gap / 2;
        svg += "<rect class=\"bar\" x=\"" + Num(x) + "\" y=\"" + Num(top + plotH - h) +
               "\" width=\"" + Num(std::max(slot - gap, 0.5)) + "\" height=\"" + Num(h) + "\">" +
               Title(data.pointLabels[i], values[i], unit) + "</rect>";
        // Every other label drawn gets the "alt" class, which the page CSS can hide on narrow
        // screens.
        if (i % labelEvery == 0)
            svg += std::string("<text class=\"ax") + (i / labelEvery % 2 ? " alt" : "") +
                   "\" x=\"" + Num(left + slot * (static_cast<double>(i) + 0.5)) + "\" y=\"" +
                   Num(height - bottom + 22) + "\" text-anchor=\"middle\">" +
                   HtmlEscape(Shorten(data.pointLabels[i], 10)) + "</text>";
    }
    svg += "<line class=\"axis\" x1=\"" + Num(left) + "\" x2=\"" + Num(width - right) + "\" y1=\"" +
           Num(top + plotH) + "\" y2=\"" + Num(top + plotH) + "\"/>";
    return svg + "</svg>";
}

// Horizontal bars of the largest values, labelled by name.
std::string BarChart(const charts::ChartData& data, ValueUnit unit, const std::string& id) {
    const std::vector<double>& all = data.values[0];
    // Orders the point indices by value, largest first; stable_sort keeps the data's order among
    // equal values, and only the first kMaxNamedBars indices remain.
    std::vector<size_t> order(all.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return all[a] > all[b]; });
    if (order.size() > kMaxNamedBars) order.resize(kMaxNamedBars);

    const double width = 640, left = 200, right = 90, top = 6, rowH = 26, bottom = 28;
    // The height grows with the bars drawn: 12 bars give 6 + 312 + 28 = 346 units.
    const double height = top + rowH * static_cast<double>(order.size()) + bottom;
    const double plotW = width - left - right;
    // order.front() is the index of the largest value, since the series is not empty.
    const double maxValue = std::max(all[order.front()], 1.0);
    const double step = NiceStep(maxValue, 4, unit);
    const double axisEnd = std::ceil(maxValue / step) * step;
    const double plotBottom = height - bottom;

    std::string svg = SvgOpen("bars", width, height, id, Alternative(data, unit, true));
    for (double v = 0; v <= axisEnd + step / 2; v += step) {
        const double x = left + v / axisEnd * plotW;
        svg += "<line class=\"grid\" x1=\"" + Num(x) + "\" x2=\"" + Num(x) + "\" y1=\"" + Num(top) +
               "\" y2=\"" + Num(plotBottom) + "\"/>";
        svg += "<text class=\"ax\" x=\"" + Num(x) + "\" y=\"" + Num(plotBottom + 18) +
               "\" text-anchor=\"middle\">" + HtmlEscape(AxisFigure(v, unit)) + "</text>";
    }
    for (size_t r = 0; r < order.size(); ++r) {
        const size_t i = order[r];
        const double y = top + rowH * static_cast<double>(r);
        // A zero value gives w = 0; the rect is widened to 0.5 so that every bar stays visible and
        // can show its title.
        const double w = all[i] / axisEnd * plotW;
        // An empty label reads "(none)" both beside the bar and in its title.
        const std::string label = data.pointLabels[i].empty() ? "(none)" : data.pointLabels[i];
        svg += "<text class=\"lb\" x=\"" + Num(left - 8) + "\" y=\"" + Num(y + rowH / 2 + 4) +
               "\" text-anchor=\"end\">" + HtmlEscape(Shorten(label, 22)) + "</text>";
        svg += "<rect class=\"bar\" x=\"" + Num(left) + "\" y=\"" + Num(y + 4) + "\" width=\"" +
               Num(std::max(w, 0.5)) + "\" height=\"" + Num(rowH - 8) + "\">" +
               Title(label, all[i], unit) + "</rect>";
        svg += "<text class=\"ax\" x=\"" + Num(left + w + 6) + "\" y=\"" + Num(y + rowH / 2 + 4) +
               "\">" + HtmlEscape(AxisFigure(all[i], unit)) + "</text>";
    }
    svg += "<line class=\"axis\" x1=\"" + Num(left) + "\" x2=\"" + Num(left) + "\" y1=\"" +
           Num(top) + "\" y2=\"" + Num(plotBottom) + "\"/>";
    return svg + "</svg>";
}

}  // namespace

std::string AxisFigure(double value, ValueUnit unit) {
    // Counts, and values below 1,024, are whole numbers with separators. Larger byte values are
    // divided by 1,024 until they fall below 1,024 or reach PB, the last unit. Example: 1,572,864
    // gives "1.5 MB", and 150 × 1,048,576 gives "150 MB" with no decimal.
    if (unit == ValueUnit::Count || std::fabs(value) < 1024)
        return FormatFloat("###,###,###,###,##0", value);
    static const char* const kUnits[] = {"KB", "MB", "GB", "TB", "PB"};
    double v = value / 1024;
    size_t u = 0;
    while (std::fabs(v) >= 1024 && u + 1 < std::size(kUnits)) {
        v /= 1024;
        ++u;
    }
    return FormatFloat(v >= 100 ? "###,##0" : "##0.0", v) + " " + kUnits[u];
}

// Example: 1,234,567 bytes gives "1,234,567 bytes (1.2 MB)", while 512 gives "512 bytes".
std::string ExactFigure(double value, ValueUnit unit) {
    const std::string exact = FormatFloat("###,###,###,###,###,##0", value);
    if (unit == ValueUnit::Count) return exact;
    if (std::fabs(value) < 1024) return exact + " bytes";
    return exact + " bytes (" + AxisFigure(value, unit) + ")";
}

std::string SectionChartSvg(const charts::ChartData& data, ValueUnit unit, ChartLayout layout,
                            const std::string& id) {
    // No series, or an empty first series, yields no SVG at all, which also keeps both chart
    // builders from reading an empty vector.
    if (data.values.empty() || data.values[0].empty()) return {};
    return layout == ChartLayout::Bars ? BarChart(data, unit, id) : ColumnChart(data, unit, id);
}

}  // namespace quill::reports
