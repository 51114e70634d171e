/*
 * Formats a number after a pattern such as "###,##0.0#". The placeholder run between the prefix
 * and the suffix sets the minimum number of integer digits, the minimum and maximum number of
 * fraction digits, and whether thousands are grouped. The value is rounded once, to the maximum
 * fraction digits, as a whole number of scaled units. That number is then split into integer and
 * fraction digits and padded or trimmed.
 */
#include "base/number_format.h"

#include <cmath>
#include <cstdio>

namespace quill {

std::string FormatFloat(std::string_view pattern, double value) {
    size_t first = pattern.find_first_of("#0");
    if (first == std::string_view::npos) return std::string(pattern);
    size_t last = pattern.find_last_of("#0");
    std::string_view prefix = pattern.substr(0, first);
    std::string_view suffix = pattern.substr(last + 1);
    std::string_view body = pattern.substr(first, last - first + 1);

    size_t point = body.find('.');
    std::string_view intPart = body.substr(0, point);
    std::string_view fracPart = point == std::string_view::npos ? "" : body.substr(point + 1);
    bool thousands = intPart.find(',') != std::string_view::npos;
    int minInt = 0;
    for (char c : intPart) minInt += c == '0';
    int minFrac = 0, maxFrac = 0;
    for (char c : fracPart) {
        if (c == '0')
            ++minFrac, ++maxFrac;
        else if (c == '#')
            ++maxFrac;
    }

    bool negative = value < 0;
    double scale = std::pow(10.0, maxFrac);
    // Example: "###,##0.0#" with -1234.567 scales by 100 to 123457, splits into 1234 and 57, and
    // comes out as -1,234.57.
    double rounded = std::floor(std::fabs(value) * scale + 0.5);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", rounded);
    std::string digits = buf;
    // Padding to maxFrac + 1 digits leaves an integer digit before the split: 0.004 with "0.0#"
    // gives "000", then integer "0" and fraction "0", so "0.0".
    if (static_cast<int>(digits.size()) <= maxFrac)
        digits.insert(0, static_cast<size_t>(maxFrac - static_cast<int>(digits.size()) + 1), '0');
    std::string ip = digits.substr(0, digits.size() - static_cast<size_t>(maxFrac));
    std::string fp = digits.substr(digits.size() - static_cast<size_t>(maxFrac));
    while (static_cast<int>(fp.size()) > minFrac && !fp.empty() && fp.back() == '0') fp.pop_back();
    // Leading zeros of the integer part beyond what the pattern requires are dropped.
    size_t nz = ip.find_first_not_of('0');
    ip = nz == std::string::npos ? "" : ip.substr(nz);
    if (static_cast<int>(ip.size()) < minInt)
        ip.insert(0, static_cast<size_t>(minInt - static_cast<int>(ip.size())), '0');
    if (thousands && ip.size() > 3) {
        std::string grouped;
        int n = 0;
        for (size_t i = ip.size(); i-- > 0;) {
            grouped.insert(grouped.begin(), ip[i]);
            if (++n % 3 == 0 && i > 0) grouped.insert(grouped.begin(), ',');
        }
        ip = grouped;
    }
    std::string out(prefix);
    // A value that rounds to zero gets no minus sign, so -0.001 with "0.00" prints 0.00.
    bool isZero = rounded == 0;
    if (negative && !isZero) out += '-';
    out += ip;
    if (!fp.empty()) out += "." + fp;
    out += suffix;
    return out;
}

std::string FormatCount(int64_t value) {
    return FormatFloat("###,###,###,##0", static_cast<double>(value));
}

}  // namespace quill
