/*
 * Checks FormatFloat with picture patterns and FormatCount with thousands. In the patterns, commas
 * group thousands, a # digit drops a leading zero and 0 forces a digit. After the point, 0 keeps a
 * trailing zero and # drops it, and the value is rounded to the pattern's places. Trailing spaces
 * in the pattern carry into the result.
 */
#include "base/number_format.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

TEST(FormatFloat, Patterns) {
    struct Case {
        const char* pattern;
        double value;
        const char* expected;
    } cases[] = {
        {"###,###,###,##0", 0, "0"},
        {"###,###,###,##0", 999, "999"},
        {"###,###,###,##0", 1000, "1,000"},
        {"###,###,###,##0", 1234567, "1,234,567"},
        {"###,###,###,##0", -1234, "-1,234"},
        {"###,###,###,##0  ", 12, "12  "},
        {"###,###,##0", 2500.4, "2,500"},
        {"###.00", 12.5, "12.50"},
        {"###.00", 100, "100.00"},
        {"###.00", 0.5, ".50"},
        {"###.00", 0.005, ".01"},
        {"###.00", 0, ".00"},
        {"0.0#", 1.256, "1.26"},
        {"0.0#", 1.2, "1.2"},
    };
    // The pattern and the value are streamed into the failure message, so a failed case names
    // itself.
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloat(c.pattern, c.value), c.expected) << c.pattern << " " << c.value;
}

TEST(FormatCount, Thousands) {
    // Five million is grouped into three-digit groups with commas.
    EXPECT_EQ(FormatCount(5000000), "5,000,000");
}

}  // namespace
}  // namespace quill
