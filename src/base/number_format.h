// Number patterns of the user interface and the reports, e.g. "###,###,###,##0" for counts
// ("1,234,567") and "###.00" for percentages. Digits: '0' always shown, '#' only when
// significant; ',' before the point asks for thousands separators; text before the first and
// after the last placeholder is copied as it stands ("###,###,###,##0  " keeps its blanks).
// Rounding is half away from zero.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quill {

std::string FormatFloat(std::string_view pattern, double value);
// The count pattern "###,###,###,##0".
std::string FormatCount(int64_t value);

}  // namespace quill
