/*
 * Checks the calendar types. Date converts to and from day counts with day 0 at 1970-01-01, and
 * parsing rejects impossible dates, including under the leap-year century rules. The tests also
 * cover weekday names, month/day/year text, DateTime shifts by seconds across day, month and year
 * boundaries, and TimeOfDay parsing.
 */
#include "base/date_time.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

TEST(Date, RoundTripsThroughDayNumbers) {
    // The values include negative days and far-off dates, and each must come back unchanged.
    for (int64_t d : {-800000LL, -1LL, 0LL, 59LL, 10956LL, 11016LL, 20000LL, 2932896LL}) {
        Date date = Date::FromDays(d);
        EXPECT_EQ(date.Days(), d) << date.ToString();
    }
    EXPECT_EQ(Date::FromDays(0).ToString(), "1970-01-01");
}

// 2000 is a leap year but 1900 is not; a one-digit month is refused.
TEST(Date, ParseRejectsImpossibleDates) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"2024-02-29", true},  {"2023-02-29", false}, {"2000-02-29", true}, {"1900-02-29", false},
        {"2024-13-01", false}, {"2024-00-10", false}, {"2024-1-01", false}, {"abcd-ef-gh", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Date::Parse(c.text).has_value(), c.ok) << c.text;
}

TEST(Date, DayOfWeekAndFormats) {
    Date d{2000, 10, 10};
    EXPECT_EQ(d.DayOfWeek(), 2);  // a Tuesday
    EXPECT_STREQ(DayName(d.DayOfWeek()), "Tuesday");
    EXPECT_EQ(d.ToMdy(), "10/10/2000");
}

TEST(DateTime, ShiftAcrossMidnightAndYears) {
    DateTime t{{1999, 12, 31}, *TimeOfDay::Make(23, 30, 0)};
    DateTime later = t.AddSeconds(2 * 3600);
    EXPECT_EQ(later.date.ToString(), "2000-01-01");
    EXPECT_EQ(later.time.ToString(), "01:30:00");
    // Going back five hours from 01:00 on 1 March 2000 lands on 29 February, because 2000 is a
    // leap year.
    DateTime earlier = DateTime{{2000, 3, 1}, *TimeOfDay::Make(1, 0, 0)}.AddSeconds(-5 * 3600);
    EXPECT_EQ(earlier.date.ToString(), "2000-02-29");
    EXPECT_EQ(earlier.time.ToString(), "20:00:00");
}

TEST(TimeOfDay, Parse) {
    EXPECT_EQ(TimeOfDay::Parse("13:55:36")->ToString(), "13:55:36");
    // A one-digit hour is accepted and printed padded to two digits.
    EXPECT_EQ(TimeOfDay::Parse("3:05:06")->ToString(), "03:05:06");
    EXPECT_FALSE(TimeOfDay::Parse("24:00:00"));
    EXPECT_FALSE(TimeOfDay::Parse("12:60:00"));
    EXPECT_FALSE(TimeOfDay::Parse("12-00-00"));
}

}  // namespace
}  // namespace quill
