/*
 * Lays out a chart's value axis. For sizes it picks a byte unit for the title. It chooses a round
 * step of 1, 2 or 5 times a power of ten and enough intervals to cover the largest value. Ticks
 * are in raw units, labels in the scaled unit.
 */
#include "charts/chart_axis.h"

#include <algorithm>
#include <cmath>

#include "base/number_format.h"

namespace quill::charts {

namespace {

constexpr const char* kByteUnits[] = {"Bytes", "KB", "MB", "GB", "TB"};

// The smallest of 1, 2, 5 times a power of ten that is at least `raw`.
double RoundStep(double raw) {
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / magnitude;
    // A little slack keeps 2.0000001 (a rounding of 2) from becoming 5.
    const double nice = f <= 1.000001 ? 1 : f <= 2.000001 ? 2 : f <= 5.000001 ? 5 : 10;
    return nice * magnitude;
}

std::string Figure(double value, double step) {
    if (step >= 1) return FormatFloat("###,###,###,###,##0", value);
    // Just enough decimals to show the step: 0.2 needs 1 and 0.05 needs 2.
    const int decimals = static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    return FormatFloat("###,###,###,###,##0." + std::string(static_cast<size_t>(decimals), '0'),
                       value);
}

}  // namespace

ValueAxisLayout LayoutValueAxis(double largest, ValueUnit unit, const std::string& name,
                                int maxIntervals) {
    ValueAxisLayout layout;
    maxIntervals = std::max(1, maxIntervals);
    double divisor = 1;
    size_t unitIndex = 0;
    if (unit == ValueUnit::Bytes) {
        // Divides by 1024 while the largest value reaches the next unit, stopping at TB: 3,000,000
        // bytes gives divisor 1,048,576 and about 2.86 MB.
        while (unitIndex + 1 < std::size(kByteUnits) && largest >= divisor * 1024) {
            divisor *= 1024;
            ++unitIndex;
        }
        layout.title = name + " (" + kByteUnits[unitIndex] + ")";
    } else {
        layout.title = name;
    }
    const double scaled = largest > 0 ? largest / divisor : 0;
    double step = scaled > 0 ? RoundStep(scaled / maxIntervals) : 1;
    // Whole things cannot be counted in halves.
    if (divisor == 1) step = std::max(step, 1.0);
    // For example, largest 95 with maxIntervals 4 and no unit gives a raw step of 23.75, which
    // rounds to 50. That makes two intervals, a maximum of 100 and ticks 0, 50 and 100.
    const double intervals = std::max(1.0, std::ceil(scaled / step - 1e-9));
    layout.step = step * divisor;
    layout.max = intervals * step * divisor;
    for (int i = 0; i <= static_cast<int>(intervals); ++i) {
        layout.ticks.push_back(i * step * divisor);
        layout.labels.push_back(Figure(i * step, step));
    }
    return layout;
}

}  // namespace quill::charts
