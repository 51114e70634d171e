// Calendar dates and times of day as the tables store them: dates "YYYY-MM-DD",
// times "HH:MM:SS". Dates are proleptic Gregorian; day numbers count from 1970-01-01.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quill {

struct Date {
    int year = 1970;
    int month = 1;
    int day = 1;

    static bool Valid(int y, int m, int d);
    static std::optional<Date> Make(int y, int m, int d);
    static Date FromDays(int64_t days);
    static Date Today();  // local time
    // "YYYY-MM-DD"
    static std::optional<Date> Parse(std::string_view iso);

    int64_t Days() const;
    Date AddDays(int64_t n) const { return FromDays(Days() + n); }
    // 0 = Sunday … 6 = Saturday
    int DayOfWeek() const;
    std::string ToString() const;  // "YYYY-MM-DD"
    std::string ToMdy() const;     // "mm/dd/yyyy"
    auto operator<=>(const Date&) const = default;
};

struct TimeOfDay {
    int seconds = 0;  // 0 .. 86399

    static std::optional<TimeOfDay> Make(int h, int m, int s);
    // "HH:MM:SS" (also "H:MM:SS")
    static std::optional<TimeOfDay> Parse(std::string_view text);
    int hour() const { return seconds / 3600; }
    int minute() const { return seconds / 60 % 60; }
    int second() const { return seconds % 60; }
    std::string ToString() const;  // "HH:MM:SS"
    auto operator<=>(const TimeOfDay&) const = default;
};

// A date and a time together, for shifting by hours across midnight.
struct DateTime {
    Date date;
    TimeOfDay time;
    DateTime AddSeconds(int64_t s) const;
    auto operator<=>(const DateTime&) const = default;
};

// "Jan".."Dec" (any letter case) -> 1..12; 0 when unknown.
int MonthFromAbbrev(std::string_view name);
const char* MonthAbbrev(int month);  // "Jan"
const char* DayName(int dayOfWeek);  // "Sunday"

}  // namespace quill
