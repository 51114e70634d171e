// The program's short date format: patterns, and the patterns of C date formats.
#include "base/short_date.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

// One date through several patterns. Single letters drop leading zeros, and yy keeps the last two
// digits of the year. MMM gives the same two-digit month as MM, as "5 03 2024" shows.
TEST(ShortDate, FormatsWithPatterns) {
    const Date date{2024, 3, 5};
    struct {
        const char* pattern;
        const char* expected;
    } cases[] = {
        {"MM/dd/yyyy", "03/05/2024"}, {"M/d/yy", "3/5/24"},        {"dd.MM.yyyy", "05.03.2024"},
        {"yyyy-MM-dd", "2024-03-05"}, {"d MMM yyyy", "5 03 2024"}, {"dd/MM/yy", "05/03/24"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatShortDate(date, c.pattern), c.expected) << c.pattern;
}

// C strftime formats map to patterns: %D and %F expand to their fixed forms, while %e and %-m give
// an unpadded day and month. The empty format maps to MM/dd/yyyy.
TEST(ShortDate, PatternsOfCDateFormats) {
    struct {
        const char* format;
        const char* pattern;
    } cases[] = {
        {"%m/%d/%y", "MM/dd/yy"}, {"%d.%m.%Y", "dd.MM.yyyy"}, {"%Y-%m-%d", "yyyy-MM-dd"},
        {"%D", "MM/dd/yy"},       {"%F", "yyyy-MM-dd"},       {"%e/%-m/%Y", "d/M/yyyy"},
        {"", "MM/dd/yyyy"},
    };
    for (const auto& c : cases) EXPECT_EQ(PatternFromStrftime(c.format), c.pattern) << c.format;
}

// The short date pattern is global state. This test sets it, then restores it with the empty
// string, so later tests format with MM/dd/yyyy again.
TEST(ShortDate, TheSetPatternIsUsedAndEmptyRestoresTheDefault) {
    SetShortDatePattern("dd.MM.yyyy");
    EXPECT_EQ(FormatShortDate(Date{2024, 12, 31}), "31.12.2024");
    SetShortDatePattern("");
    EXPECT_EQ(ShortDatePattern(), kDefaultShortDatePattern);
    EXPECT_EQ(FormatShortDate(Date{2024, 12, 31}), "12/31/2024");
}

}  // namespace
}  // namespace quill
