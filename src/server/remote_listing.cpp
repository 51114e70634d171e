/*
 * Turns FTP and SFTP listing text into RemoteEntry values. ParseListing cuts the text into lines,
 * and ParseListLine drops blank and "total" lines. It then tries the Unix form, then the Windows
 * form for lines opening with a digit, and keeps anything else whole as an unparsed entry. Both
 * forms split the leading blank-separated words with Words and keep the remainder as the name, so
 * names with inner blanks survive. Unix lines that show a time instead of a year are dated against
 * the caller's `today`.
 */
#include "server/remote_listing.h"

#include <cctype>

#include "base/strings.h"

namespace quill::server {

namespace {

// Splits off `count` blank-separated words; `rest` is what follows the last one with its
// leading blanks removed (a file name may itself hold blanks).
bool Words(std::string_view line, size_t count, std::vector<std::string_view>& words,
           std::string_view& rest) {
    // Returns false when the line runs out before `count` words, leaving `rest` untouched; on
    // success `rest` may be empty when the line ends right after the last word.
    words.clear();
    size_t i = 0;
    while (words.size() < count) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) return false;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        words.push_back(line.substr(start, i - start));
    }
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    rest = line.substr(i);
    return true;
}

// Only unsigned decimal digits pass, so a sign or blank makes a size or date field fail instead of
// parsing loosely.
bool Digits(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

bool ParseSize(std::string_view s, int64_t& size) {
    long long v = 0;
    if (!Digits(s) || !ParseInt(s, v)) return false;
    size = v;
    return true;
}

std::optional<RemoteEntry> ParseUnix(std::string_view line, const Date& today) {
    // The first character must be a Unix file type letter; a 'c', 'b', 'p' or 's' entry is later
    // kept as a plain file.
    if (line.size() < 10 || std::string_view("-dlcbps").find(line[0]) == std::string_view::npos)
        return std::nullopt;
    std::vector<std::string_view> w;
    std::string_view rest;
    // mode, links, owner, group, size, month, day, year-or-time; some servers leave out the
    // group, so the size is found as the number before the month.
    if (!Words(line, 8, w, rest)) return std::nullopt;
    size_t month = 0;
    // The month is the first three-letter month name, from the fourth word on, that follows a
    // number. With a group it lands at index 5 and without one at 4; any other place refuses the
    // line.
    for (size_t i = 3; i < w.size() && month == 0; ++i)
        if (MonthFromAbbrev(w[i]) > 0 && w[i].size() == 3 && Digits(w[i - 1])) month = i;
    if (month == 0) return std::nullopt;
    // Eight words were split but the month sits at 4, so the last split word is really the start
    // of the name. The line is split again into seven words so that `rest` holds the whole name.
    if (month == 4 && w.size() == 8) {
        // No group: the name starts one word earlier.
        std::vector<std::string_view> w7;
        if (!Words(line, 7, w7, rest)) return std::nullopt;
        w = w7;
    } else if (month != 5) {
        return std::nullopt;
    }
    RemoteEntry e;
    if (!ParseSize(w[month - 1], e.size)) return std::nullopt;
    long long day = 0;
    if (!ParseInt(w[month + 1], day)) return std::nullopt;
    int mon = MonthFromAbbrev(w[month]);
    std::string_view yearOrTime = w[month + 2];
    int year = today.year;
    TimeOfDay time;
    if (size_t colon = yearOrTime.find(':'); colon != std::string_view::npos) {
        long long h = 0, m = 0;
        if (!ParseInt(yearOrTime.substr(0, colon), h) || !ParseInt(yearOrTime.substr(colon + 1), m))
            return std::nullopt;
        auto t = TimeOfDay::Make(static_cast<int>(h), static_cast<int>(m), 0);
        if (!t) return std::nullopt;
        time = *t;
        // A date later than tomorrow belongs to last year.
        auto thisYear = Date::Make(today.year, mon, static_cast<int>(day));
        // For example, a few days into January, a line showing Dec 20 lies more than a day ahead
        // of today in the current year, so it gets the year before; if this year's date does not
        // exist, the year stays today's.
        if (thisYear && thisYear->Days() > today.Days() + 1) year = today.year - 1;
    } else {
        long long y = 0;
        if (!ParseInt(yearOrTime, y)) return std::nullopt;
        year = static_cast<int>(y);
    }
    // A date that does not exist leaves `modified` empty, but the entry is still returned.
    if (auto d = Date::Make(year, mon, static_cast<int>(day))) e.modified = DateTime{*d, time};
    e.kind = line[0] == 'd'   ? EntryKind::kDirectory
             : line[0] == 'l' ? EntryKind::kLink
                              : EntryKind::kFile;
    e.name = std::string(rest);
    if (e.kind == EntryKind::kLink)
        if (size_t arrow = e.name.find(" -> "); arrow != std::string::npos) e.name.resize(arrow);
    if (e.name.empty()) return std::nullopt;
    return e;
}

// "03-01-26  10:15AM       <DIR>          logs" or "03-01-2026  10:15AM   1234 access.log"
std::optional<RemoteEntry> ParseWindows(std::string_view line) {
    std::vector<std::string_view> w;
    std::string_view rest;
    if (!Words(line, 3, w, rest) || rest.empty()) return std::nullopt;
    std::vector<std::string> date = Split(w[0], '-');
    if (date.size() != 3) return std::nullopt;
    long long mon = 0, day = 0, year = 0;
    if (!Digits(date[0]) || !Digits(date[1]) || !Digits(date[2]) || !ParseInt(date[0], mon) ||
        !ParseInt(date[1], day) || !ParseInt(date[2], year))
        return std::nullopt;
    // Two-digit years: 26 becomes 2026, and 70 to 99 become 1970 to 1999.
    if (date[2].size() <= 2) year += year < 70 ? 2000 : 1900;
    std::string_view t = w[1];
    bool pm = false, am = false;
    if (t.size() > 2 && (IEndsWith(t, "PM") || IEndsWith(t, "AM"))) {
        pm = IEndsWith(t, "PM");
        am = !pm;
        t.remove_suffix(2);
    }
    size_t colon = t.find(':');
    long long h = 0, m = 0;
    if (colon == std::string_view::npos || !ParseInt(t.substr(0, colon), h) ||
        !ParseInt(t.substr(colon + 1), m))
        return std::nullopt;
    // 12-hour clock: 12:05AM is hour 0, 10:15PM is hour 22, and 12:30PM stays 12.
    if (am && h == 12) h = 0;
    if (pm && h < 12) h += 12;
    auto d = Date::Make(static_cast<int>(year), static_cast<int>(mon), static_cast<int>(day));
    auto tod = TimeOfDay::Make(static_cast<int>(h), static_cast<int>(m), 0);
    if (!d || !tod) return std::nullopt;
    RemoteEntry e;
    e.modified = DateTime{*d, *tod};
    if (IEquals(w[2], "<DIR>")) {
        e.kind = EntryKind::kDirectory;
    } else if (!ParseSize(w[2], e.size)) {
        return std::nullopt;
    }
    e.name = std::string(rest);
    return e;
}

}  // namespace

std::optional<RemoteEntry> ParseListLine(std::string_view line, const Date& today) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (Trim(line).empty()) return std::nullopt;
    // A "total 12" header counts blocks and names nothing; a "total" line followed by other text
    // falls through and is parsed.
    if (line.rfind("total ", 0) == 0 && Digits(Trim(line.substr(6)))) return std::nullopt;
    if (auto e = ParseUnix(line, today)) return e;
    if (std::isdigit(static_cast<unsigned char>(line[0])))
        if (auto e = ParseWindows(line)) return e;
    RemoteEntry unparsed;
    unparsed.kind = EntryKind::kUnparsed;
    unparsed.name = std::string(line);
    return unparsed;
}

bool IsSubdirectory(const RemoteEntry& entry) {
    return entry.kind == EntryKind::kDirectory && entry.name != "." && entry.name != "..";
}

std::vector<RemoteEntry> ParseListing(std::string_view text, const Date& today) {
    std::vector<RemoteEntry> entries;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        if (auto e = ParseListLine(text.substr(start, end - start), today))
            entries.push_back(std::move(*e));
        // A CR LF end leaves an empty piece between CR and LF, which ParseListLine drops as blank.
        start = end + 1;
    }
    return entries;
}

}  // namespace quill::server
