/*
 * Converts between degree-minute-second text and signed whole seconds. Parsing strips dashes,
 * checks the length and hands a fixed 8-character layout to ReadDms. Formatting splits the
 * absolute value back into fields with printf widths and turns padding spaces into zeros. Decimal
 * degrees reach seconds through RoundEven.
 */
#include "map/dms.h"

#include <cmath>
#include <cstdio>
#include <optional>

namespace quill::map {

namespace {

std::string WithoutDashes(std::string_view text) {
    std::string s;
    for (char c : text)
        if (c != '-') s += c;
    return s;
}

// Accepts only a non-empty run of ASCII digits. A sign, space or letter yields no value, which
// ReadDms turns into the bare prefix error.
std::optional<int> ReadPart(std::string_view part) {
    if (part.empty()) return std::nullopt;
    int v = 0;
    for (char c : part) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// Degrees at [0,3), minutes at [3,5), seconds at [5,7) of an 8-character text; the
// hemisphere letter is the eighth. `maxDegrees` is 90 for latitudes.
Result<int32_t> ReadDms(const std::string& s, const std::string& prefix, int maxDegrees,
                        char negativeLetter) {
    std::optional<int> d = ReadPart(std::string_view(s).substr(0, 3));
    std::optional<int> m = ReadPart(std::string_view(s).substr(3, 2));
    std::optional<int> c = ReadPart(std::string_view(s).substr(5, 2));
    if (!d || !m || !c) return Status::Invalid(prefix);
    if (*d < 0 || *d > 180) return Status::Invalid(prefix + ": degrees out of range");
    if (*m < 0 || *m > 59) return Status::Invalid(prefix + ": minutes out of range");
    if (*c < 0 || *c > 59) return Status::Invalid(prefix + ": seconds out of range");
    if (*d > maxDegrees) return Status::Invalid(prefix + ": degrees out of range");
    int32_t v = *d * 3600 + *m * 60 + *c;
    char h = s[7];
    // Either case of the negative letter negates the value; every other character, letter or not,
    // leaves it positive. Example: "0453015S" gives 45*3600 + 30*60 + 15 = 163815, then -163815.
    if (h == negativeLetter || h == negativeLetter + ('a' - 'A')) v = -v;
    return v;
}

std::string Format(int32_t seconds, const char* pattern, char positive, char negative) {
    int32_t a = seconds < 0 ? -seconds : seconds;
    char buf[32];
    std::snprintf(buf, sizeof buf, pattern, a / 3600, (a % 3600) / 60, a % 60,
                  seconds >= 0 ? positive : negative);
    std::string s = buf;
    // The widths pad with spaces, and replacing them gives zero padding. So 1800 as a latitude
    // prints " 0-30- 0N" and becomes "00-30-00N". Zero takes the positive letter.
    for (char& ch : s)
        if (ch == ' ') ch = '0';
    return s;
}

}  // namespace

Result<int32_t> ParseLatitude(std::string_view text) {
    const std::string prefix = "Invalid Latitude";
    std::string s = WithoutDashes(text);
    if (s.size() != 7) return Status::Invalid(prefix + ": Incorrect format");
    // Latitudes have two degree digits, so a leading "0" fits them to ReadDms's three-digit degree
    // field.
    return ReadDms("0" + s, prefix, 90, 'S');
}

Result<int32_t> ParseLongitude(std::string_view text) {
    const std::string prefix = "Invalid Longitude";
    std::string s = WithoutDashes(text);
    if (s.size() != 8) return Status::Invalid(prefix + ": Incorrect format");
    return ReadDms(s, prefix, 180, 'W');
}

std::string FormatLatitude(int32_t seconds) {
    return Format(seconds, "%2d-%2d-%2d%c", 'N', 'S');
}

std::string FormatLongitude(int32_t seconds) {
    return Format(seconds, "%3d-%2d-%2d%c", 'E', 'W');
}

int64_t RoundEven(double v) {
    // nearbyint follows the current rounding mode. Under the default mode halves go to even, so
    // 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int64_t>(std::nearbyint(v));
}

int32_t DegreesToSeconds(double degrees) {
    // Example: 45.5 degrees gives 163800 seconds.
    return static_cast<int32_t>(RoundEven(degrees * 3600.0));
}

}  // namespace quill::map
