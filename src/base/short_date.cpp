/*
 * Keeps the program-wide short date pattern behind a mutex, formats dates with it, and turns a C
 * strftime date format into such a pattern. FormatShortDate walks the pattern in runs of one
 * repeated character. Runs of d, M and y of a known width become numbers, and everything else is
 * copied. SetShortDatePattern and ShortDatePattern copy the string under the lock, so a worker
 * writing a report always reads a whole pattern while another thread sets a new one.
 */
#include "base/short_date.h"

#include <fmt/format.h>

#include <mutex>

namespace quill {
namespace {

std::mutex g_mutex;
// Set at start-up and by Preferences; read by workers that write reports.
std::string g_pattern(kDefaultShortDatePattern);

// Length of the run of equal characters starting at pos, at least 1 while pos is inside s; for
// "dd.MM" at pos 0 it is 2.
size_t RunOf(std::string_view s, size_t pos) {
    size_t end = pos;
    while (end < s.size() && s[end] == s[pos]) ++end;
    return end - pos;
}

}  // namespace

void SetShortDatePattern(std::string pattern) {
    std::lock_guard lock(g_mutex);
    // An empty pattern falls back to the default, so a stored pattern is never empty.
    g_pattern = pattern.empty() ? std::string(kDefaultShortDatePattern) : std::move(pattern);
}

std::string ShortDatePattern() {
    std::lock_guard lock(g_mutex);
    return g_pattern;
}

std::string FormatShortDate(const Date& date) {
    return FormatShortDate(date, ShortDatePattern());
}

std::string FormatShortDate(const Date& date, std::string_view pattern) {
    std::string out;
    for (size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        const size_t run = RunOf(pattern, i);
        // A run of three or more d's is copied literally, and y counts only in runs of two or
        // four. M of any length is a number. For example, "d.M.yy" on 5 March 2024 gives "5.3.24".
        if (c == 'd' && run <= 2) {
            out += run == 2 ? fmt::format("{:02}", date.day) : std::to_string(date.day);
        } else if (c == 'M') {
            // Month names (MMM) are not part of this program's short dates: numbers stand in.
            out += run == 1 ? std::to_string(date.month) : fmt::format("{:02}", date.month);
        } else if (c == 'y' && (run == 2 || run == 4)) {
            out +=
                run == 4 ? fmt::format("{:04}", date.year) : fmt::format("{:02}", date.year % 100);
        } else {
            out.append(pattern.substr(i, run));
        }
        i += run;
    }
    return out;
}

std::string PatternFromStrftime(std::string_view format) {
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        char c = format[++i];
        bool unpadded = false;
        // The '-' or '_' flag turns %d and %m into the unpadded d and M; with other conversions
        // the flag has no effect.
        if ((c == '-' || c == '_') && i + 1 < format.size()) {
            unpadded = true;
            c = format[++i];
        }
        switch (c) {
            case 'd':
                out += unpadded ? "d" : "dd";
                break;
            case 'e':
                out += "d";
                break;
            case 'm':
                out += unpadded ? "M" : "MM";
                break;
            case 'Y':
                out += "yyyy";
                break;
            case 'y':
                out += "yy";
                break;
            case 'D':
                out += "MM/dd/yy";
                break;
            case 'F':
                out += "yyyy-MM-dd";
                break;
            case '%':
                out += '%';
                break;
            default:
                break;  // week days, month names: not part of a short date here
        }
    }
    // A format that yields nothing, such as "%A", gives the default pattern; "%d.%m.%Y" gives
    // "dd.MM.yyyy".
    return out.empty() ? std::string(kDefaultShortDatePattern) : out;
}

}  // namespace quill
