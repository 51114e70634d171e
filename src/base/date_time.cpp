/*
 * Validates, parses and formats the dates and times of day the tables store. Date::Days and
 * Date::FromDays map a date to a signed day count from 1970-01-01 and back. AddDays, DayOfWeek and
 * DateTime::AddSeconds all work on that count instead of on the fields. Make and Parse go through
 * Valid, so they only yield real dates in years 1 to 9999. The ToString methods fill fixed buffers
 * by hand and fall back to fmt for values that do not fit.
 */
#include "base/date_time.h"

#include <ctime>

#include <fmt/format.h>

#include "base/strings.h"

namespace quill {

namespace {
bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
int DaysInMonth(int y, int m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Index m - 1 assumes m is 1..12, which Valid checks before it calls this.
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}
bool Digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}
int ToInt(std::string_view s) {
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}
}  // namespace

bool Date::Valid(int y, int m, int d) {
    return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y, m);
}

std::optional<Date> Date::Make(int y, int m, int d) {
    if (!Valid(y, m, d)) return std::nullopt;
    return Date{y, m, d};
}

// Howard Hinnant's civil-from-days / days-from-civil.
int64_t Date::Days() const {
    // Worked: 1970-01-01 gives y 1969, era 4, yoe 369, mp 10, doy 306 and doe 135080, and 4 *
    // 146097 + 135080 - 719468 = 0.
    int y = year - (month <= 2);
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Months count from March (mp 0), so January is 10 and February 11, and the leap day falls at
    // the end of the shifted year.
    unsigned mp = static_cast<unsigned>(month + (month > 2 ? -3 : 9));
    unsigned doy = (153 * mp + 2) / 5 + static_cast<unsigned>(day) - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

Date Date::FromDays(int64_t z) {
    z += 719468;
    // The bias z - 146096 makes the division round down for negative day counts, which are dates
    // before 0000-03-01.
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    unsigned doe = static_cast<unsigned>(z - era * 146097);
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = static_cast<int64_t>(yoe) + era * 400;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    unsigned d = doy - (153 * mp + 2) / 5 + 1;
    unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return Date{static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// localtime_r is the POSIX reentrant form, so concurrent callers do not share one static tm.
Date Date::Today() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

std::optional<Date> Date::Parse(std::string_view s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
    if (!Digits(s.substr(0, 4)) || !Digits(s.substr(5, 2)) || !Digits(s.substr(8, 2)))
        return std::nullopt;
    return Make(ToInt(s.substr(0, 4)), ToInt(s.substr(5, 2)), ToInt(s.substr(8, 2)));
}

int Date::DayOfWeek() const {
    int64_t d = Days();  // 1970-01-01 was a Thursday
    // Adding 7 lifts a negative remainder: day -1 gives (-1 + 7 + 4) % 7 = 3, Wednesday, and day 0
    // gives 4, Thursday.
    return static_cast<int>(((d % 7) + 7 + 4) % 7);
}

namespace {

// Two digits of 0..99 at `out`.
void PutTwo(char* out, int v) {
    out[0] = static_cast<char>('0' + v / 10);
    out[1] = static_cast<char>('0' + v % 10);
}

}  // namespace

// Written by hand: the import formats a date and a time for every line, and fmt's general
// path was a tenth of the parse thread's time.
std::string Date::ToString() const {
    // Years outside 0..9999 or fields outside 0..99 would not fit the fixed ten-character layout,
    // so fmt formats those.
    if (year < 0 || year > 9999 || month < 0 || month > 99 || day < 0 || day > 99)
        return fmt::format("{:04}-{:02}-{:02}", year, month, day);
    std::string s(10, '-');
    PutTwo(s.data(), year / 100);
    PutTwo(s.data() + 2, year % 100);
    PutTwo(s.data() + 5, month);
    PutTwo(s.data() + 8, day);
    return s;
}
std::string Date::ToMdy() const {
    return fmt::format("{:02}/{:02}/{:04}", month, day, year);
}

std::optional<TimeOfDay> TimeOfDay::Make(int h, int m, int s) {
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return std::nullopt;
    return TimeOfDay{h * 3600 + m * 60 + s};
}

std::optional<TimeOfDay> TimeOfDay::Parse(std::string_view s) {
    size_t c1 = s.find(':');
    if (c1 == std::string_view::npos) return std::nullopt;
    size_t c2 = s.find(':', c1 + 1);
    if (c2 == std::string_view::npos) return std::nullopt;
    // The hour may have one or two digits but minutes and seconds need exactly two, so 7:05:09
    // parses and 7:5:9 does not.
    std::string_view h = s.substr(0, c1), m = s.substr(c1 + 1, c2 - c1 - 1), sec = s.substr(c2 + 1);
    if (h.size() > 2 || m.size() != 2 || sec.size() != 2) return std::nullopt;
    if (!Digits(h) || !Digits(m) || !Digits(sec)) return std::nullopt;
    return Make(ToInt(h), ToInt(m), ToInt(sec));
}

std::string TimeOfDay::ToString() const {
    // Counts up to 99 hours fit the eight-character layout; larger or negative counts go through
    // fmt.
    if (seconds < 0 || seconds >= 100 * 3600)
        return fmt::format("{:02}:{:02}:{:02}", hour(), minute(), second());
    std::string s(8, ':');
    PutTwo(s.data(), hour());
    PutTwo(s.data() + 3, minute());
    PutTwo(s.data() + 6, second());
    return s;
}

DateTime DateTime::AddSeconds(int64_t s) const {
    int64_t total = date.Days() * 86400 + time.seconds + s;
    // Floor division puts times before 1970 on the earlier day: a total of -10 gives days -1 and
    // time 86390, which is 1969-12-31 23:59:50.
    int64_t days = total >= 0 ? total / 86400 : (total - 86399) / 86400;
    return DateTime{Date::FromDays(days), TimeOfDay{static_cast<int>(total - days * 86400)}};
}

namespace {
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                             "Thursday", "Friday", "Saturday"};
}  // namespace

// Returns 0 for anything not among the twelve abbreviations, including full month names.
int MonthFromAbbrev(std::string_view name) {
    for (int i = 0; i < 12; ++i)
        if (IEquals(name, kMonths[i])) return i + 1;
    return 0;
}

const char* MonthAbbrev(int month) {
    return month >= 1 && month <= 12 ? kMonths[month - 1] : "";
}
const char* DayName(int dow) {
    return dow >= 0 && dow <= 6 ? kDays[dow] : "";
}

}  // namespace quill
