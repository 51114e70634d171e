// The value axis of a chart as people read it: ticks at round steps (1, 2 or 5 times a power
// of ten) from 0 to the first step at or above the largest value, figures with thousands
// separators, and byte counts in KB, MB, GB or TB (1,024 based) with the unit in the axis
// title. No Qt: the drawing on screen, in files, on paper and in report images reads it.
#pragma once

#include <string>
#include <vector>

namespace quill::charts {

// What the values of a chart count.
enum class ValueUnit { Count, Bytes };

struct ValueAxisLayout {
    double max = 1;                   // the axis end, in the values' own unit (bytes, hits)
    double step = 1;                  // between two ticks, in the values' own unit
    std::vector<double> ticks;        // 0, step, … max
    std::vector<std::string> labels;  // one figure per tick, in the display unit
    std::string title;                // "Hits", "Bandwidth (MB)"
};

// `largest`: the largest value drawn (0 or less gives an axis from 0 to 1); `name`: what the
// values are ("Hits", "Bandwidth"). At most `maxIntervals` steps (REQUIRES: >= 1). Counts and
// byte counts below 1 KB step by whole numbers.
ValueAxisLayout LayoutValueAxis(double largest, ValueUnit unit, const std::string& name,
                                int maxIntervals = 6);

}  // namespace quill::charts
