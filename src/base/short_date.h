// The one short date format of the program: every date shown on screen or written into a
// report uses it. A pattern is written as Qt writes date formats: d, dd, M, MM, yy, yyyy,
// and anything else (".", "/", "-", blanks) literally. The desktop program sets it from the
// locale's short date format, the command line from LC_TIME; a setting may force one.
#pragma once

#include <string>
#include <string_view>

#include "base/date_time.h"

namespace quill {

inline constexpr std::string_view kDefaultShortDatePattern = "MM/dd/yyyy";

// REQUIRES: a pattern from PatternFromStrftime, a locale or the setting (never empty).
void SetShortDatePattern(std::string pattern);
std::string ShortDatePattern();

std::string FormatShortDate(const Date& date);
std::string FormatShortDate(const Date& date, std::string_view pattern);

// The pattern of a C date format such as nl_langinfo(D_FMT) gives ("%m/%d/%y", "%d.%m.%Y").
std::string PatternFromStrftime(std::string_view format);

}  // namespace quill
