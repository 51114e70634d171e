#include "import/classify.h"

#include <arpa/inet.h>

#include <array>
#include <bit>

#include "base/strings.h"
#include "import/text_field.h"

namespace quill::import {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Characters that end a stored file name: the query or fragment starts, or the path cannot
// go on (a quote, a blank, a control character). Everything else is legal in a URL path.
bool EndsName(unsigned char c) {
    return c == '?' || c == '#' || c == '"' || c == ' ' || c < 32 || c == 127;
}

bool Contains(std::string_view text, std::string_view what) {
    return text.find(what) != std::string_view::npos;
}

std::optional<int> WholeNumber(std::string_view text) {
    long long v = 0;
    if (!ParseInt(text, v) || v < -1000000 || v > 1000000) return std::nullopt;
    return static_cast<int>(v);
}

}  // namespace

bool IsDottedAddress(std::string_view host) {
    for (char c : host)
        if (!IsDigit(c) && c != '.') return false;
    return true;
}

bool IsIPv6Address(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (host.find(':') == std::string_view::npos || host.size() > 45) return false;
    std::string text(host);
    // A zone index ("fe80::1%eth0") is part of a literal but not of the address.
    if (auto pct = text.find('%'); pct != std::string::npos) text.resize(pct);
    std::array<unsigned char, 16> buf{};
    return inet_pton(AF_INET6, text.c_str(), buf.data()) == 1;
}

bool IsIpAddress(std::string_view host) {
    return IsDottedAddress(host) || IsIPv6Address(host);
}

std::string DomainSuffix(std::string_view host) {
    auto dot = host.rfind('.');
    if (dot == std::string_view::npos) return {};
    return std::string(host.substr(dot + 1));
}

std::string CachedNameSuffix(std::string_view hostName) {
    auto dot = hostName.rfind('.');
    if (dot == std::string_view::npos) return std::string(hostName);
    return std::string(hostName.substr(dot + 1));
}

std::string CleanName(std::string_view text) {
    size_t n = 0;
    while (n < text.size() && !EndsName(static_cast<unsigned char>(text[n]))) ++n;
    return std::string(text.substr(0, n));
}

std::string Extension(std::string_view path) {
    auto dot = path.rfind('.');
    if (dot == std::string_view::npos) return {};
    // Only the last path segment names the type ("/dir.old/page" has none).
    if (auto slash = path.rfind('/'); slash != std::string_view::npos && slash > dot) return {};
    std::string_view tail = path.substr(dot);
    if (tail.find('\\') != std::string_view::npos || tail.find(':') != std::string_view::npos)
        return {};
    return std::string(tail);
}

std::string FileTypeOf(std::string_view extension) {
    return CutToChars(ToLower(extension), kFileTypeSize);
}

namespace {

// Today's platforms, before the older families; the first entry found decides, wherever in
// the text it stands. The words of an entry begin with its anchor.
struct ModernPlatform {
    std::string_view anchor;
    std::initializer_list<std::string_view> words;
    const char* name;
};
const ModernPlatform kModernPlatforms[] = {
    {"windows ", {"windows nt 10."}, "Windows 10/11"},
    {"windows ", {"windows nt 6.3", "windows nt 6.2"}, "Windows 8"},
    {"windows ", {"windows nt 6.1"}, "Windows 7"},
    {"windows ", {"windows nt 6.0"}, "Windows Vista"},
    {"windows ", {"windows nt 5.1", "windows nt 5.2"}, "Windows XP"},
    {"windows ", {"windows phone"}, "Windows Phone"},
    {"android", {"android"}, "Android"},
    {"ip", {"iphone", "ipad", "ipod"}, "iOS"},
    {"cros ", {"cros "}, "ChromeOS"},  // the blank keeps "microsoft" out
    {"mac", {"mac os x", "macintosh"}, "macOS"},
};

// Whether `text` begins with `word`, reading "+" in the text as a blank: W3C logs write the
// blanks inside a field so.
bool StartsWithWord(std::string_view text, std::string_view word) {
    if (text.size() < word.size()) return false;
    for (size_t k = 0; k < word.size(); ++k) {
        const char c = text[k] == '+' ? ' ' : text[k];
        if (c != word[k]) return false;
    }
    return true;
}

// Bits of PlatformSigns::bits after the modern entries' (bit e: entry e of kModernPlatforms).
enum SignBit : unsigned {
    kParen = 1u << 16,
    kWin95 = 1u << 17,
    kWin98 = 1u << 18,
    kWinNt = 1u << 19,
    kWin31 = 1u << 20,
    kWin2000 = 1u << 21,
    kFiveZero = 1u << 22,  // "5.0" tells Windows 2000 from NT
    kLinux = 1u << 23,
    kUnix = 1u << 24,
    kMacintosh = 1u << 25,
};
static_assert(std::size(kModernPlatforms) <= 16);

// `lower` is lower case. Each anchor is looked for by its letters before any blank (those
// stand in the text as they are; a blank may be written "+"), and where it stands, the words of
// its entries are tried.
unsigned ModernSigns(std::string_view lower) {
    unsigned found = 0;
    const size_t count = std::size(kModernPlatforms);
    for (size_t first = 0; first < count;) {
        const std::string_view anchor = kModernPlatforms[first].anchor;
        size_t last = first + 1;  // the entries of one anchor stand together
        while (last < count && kModernPlatforms[last].anchor == anchor) ++last;
        const std::string_view letters = anchor.substr(0, anchor.find(' '));
        for (size_t p = lower.find(letters); p != std::string_view::npos;
             p = lower.find(letters, p + 1)) {
            const std::string_view at = lower.substr(p);
            if (!StartsWithWord(at, anchor)) continue;
            for (size_t e = first; e < last; ++e)
                for (std::string_view w : kModernPlatforms[e].words)
                    if (StartsWithWord(at, w)) found |= 1u << e;
        }
        first = last;
    }
    return found;
}

}  // namespace

PlatformSigns PlatformSignsOf(std::string_view text) {
    // One lower-case copy per call, in a buffer that keeps its capacity between lines.
    thread_local std::string t;
    t.assign(text);
    for (char& c : t)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const std::string_view lower(t);
    unsigned bits = ModernSigns(lower);
    if (Contains(lower, "(")) bits |= kParen;
    // Every Windows pattern begins with "win": look at each "win" once and note which
    // families start there.
    for (size_t p = lower.find("win"); p != std::string_view::npos; p = lower.find("win", p + 1)) {
        std::string_view at = lower.substr(p);
        auto any = [&](std::initializer_list<std::string_view> words) {
            for (std::string_view w : words)
                if (at.substr(0, w.size()) == w) return true;
            return false;
        };
        if (any({"win95", "windows 95", "windows+95", "win+95"})) bits |= kWin95;
        if (any({"win98", "windows 98", "windows+98", "win+98"})) bits |= kWin98;
        if (any({"winnt", "windows nt", "windows+nt", "win+nt"})) bits |= kWinNt;
        if (any({"win31", "win3.1", "windows 3.1", "windows+3.1", "win+31", "win+3.1"}))
            bits |= kWin31;
        if (any({"win2000", "windows 2000", "windows+2000", "win+2000"})) bits |= kWin2000;
    }
    if (Contains(lower, "5.0")) bits |= kFiveZero;
    if (Contains(lower, "linux")) bits |= kLinux;
    if (Contains(lower, "unix")) bits |= kUnix;
    if (Contains(lower, "macintosh")) bits |= kMacintosh;
    return {bits};
}

std::string PlatformNamed(PlatformSigns signs, bool modernPlatforms) {
    const unsigned bits = signs.bits;
    if (!(bits & kParen)) return "Other/Unknown";
    // The first modern entry found decides, wherever in the text it stands.
    if (const unsigned modern = bits & 0xFFFFu; modernPlatforms && modern)
        return kModernPlatforms[std::countr_zero(modern)].name;
    // The families in their order of precedence, wherever in the text they were found.
    if (bits & kWin95) return "Windows 95";
    if (bits & kWin98) return "Windows 98";
    if (bits & kWinNt) return (bits & kFiveZero) ? "Windows 2000" : "Windows NT";
    if (bits & kWin31) return "Windows NT";
    if (bits & kWin2000) return "Windows 2000";
    if (bits & kLinux) return "Linux";
    if (bits & kUnix) return "Unix";
    if (bits & kMacintosh) return "MacIntosh";
    return "Other/Unknown";
}

std::string PlatformOf(std::string_view agentOrLine, bool modernPlatforms) {
    return PlatformNamed(PlatformSignsOf(agentOrLine), modernPlatforms);
}

std::optional<Date> ParseSlashDate(std::string_view text) {
    auto first = text.find('/');
    if (first == std::string_view::npos) return std::nullopt;
    auto second = text.find('/', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    auto m = WholeNumber(text.substr(0, first));
    auto d = WholeNumber(text.substr(first + 1, second - first - 1));
    auto y = WholeNumber(text.substr(second + 1));
    if (!m || !d || !y || *y < 0) return std::nullopt;
    // mm/dd/yy, as IIS and Windows logs write it: 70..99 are the 1900s, 00..69 the 2000s.
    int year = *y;
    if (year < 100) year += year < 70 ? 2000 : 1900;
    return Date::Make(year, *m, *d);
}

std::optional<Date> ParseYmdDate(std::string_view text) {
    auto first = text.find('-');
    if (first == std::string_view::npos) return std::nullopt;
    auto second = text.find('-', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    std::string_view ys = text.substr(0, first), ms = text.substr(first + 1, second - first - 1),
                     ds = text.substr(second + 1);
    if (ys.empty() || ms.empty() || ds.empty()) return std::nullopt;
    auto y = WholeNumber(ys), m = WholeNumber(ms), d = WholeNumber(ds);
    if (!m || !d || !y || *y < 1) return std::nullopt;
    return Date::Make(*y, *m, *d);
}

std::optional<TimeOfDay> ParseTime(std::string_view text) {
    std::string t = Trim(text);
    auto c1 = t.find(':');
    if (c1 == std::string::npos) return std::nullopt;
    auto c2 = t.find(':', c1 + 1);
    std::string_view v(t);
    auto h = WholeNumber(v.substr(0, c1));
    std::optional<int> m, s = 0;
    if (c2 == std::string::npos) {
        m = WholeNumber(v.substr(c1 + 1));
    } else {
        m = WholeNumber(v.substr(c1 + 1, c2 - c1 - 1));
        std::string_view sec = v.substr(c2 + 1);
        // Fractions of a second ("12:00:01.250") are dropped.
        if (auto dot = sec.find('.'); dot != std::string_view::npos) sec = sec.substr(0, dot);
        s = WholeNumber(sec);
    }
    if (!h || !m || !s) return std::nullopt;
    return TimeOfDay::Make(*h, *m, *s);
}

DateTime AdjustTime(const DateTime& moment, int hours) {
    if (hours == 0) return moment;
    return moment.AddSeconds(static_cast<int64_t>(hours) * 3600);
}

HostClass ClassifyHost(std::string_view host, HostLookup& lookup, bool dontDoUnresolved,
                       bool dotlessNumbersAreAddresses, std::string_view addressDomain) {
    HostClass c;
    if (!dotlessNumbersAreAddresses && host.find('.') == std::string_view::npos &&
        IsDottedAddress(host)) {
        // Written as an address, but nothing to look up: an empty suffix, no candidate.
        c.userName = std::string(host);
        c.isIpAddress = true;
    } else if (IsIpAddress(host)) {
        c.userName = std::string(host);
        c.isIpAddress = true;
        std::optional<std::string> cached;
        if (!host.empty()) cached = lookup.CachedHostName(c.userName);
        std::string byAddress;
        if (!addressDomain.empty()) byAddress = lookup.CountryName(std::string(addressDomain));
        if (!byAddress.empty()) {
            c.domainCountry = ToLower(addressDomain);
            c.countryName = std::move(byAddress);
        }
        if (cached && *cached != kNotResolved) {
            c.userName = *cached;
            c.isIpAddress = false;
            if (c.countryName.empty()) {
                const std::string suffix = CachedNameSuffix(*cached);
                c.domainCountry = ToLower(suffix);
                c.countryName = lookup.CountryName(suffix);
            }
        } else {
            if (c.countryName.empty()) c.domainCountry = kUnresolvedDomain;
            // An empty host has nothing to look up.
            c.candidate = !host.empty() && (!cached || !dontDoUnresolved);
        }
    } else {
        c.userName = std::string(host);
        const std::string suffix = DomainSuffix(host);
        c.domainCountry = ToLower(suffix);
        c.countryName = lookup.CountryName(suffix);
    }
    if (c.countryName.empty()) c.countryName = kUnknownCountry;
    c.userName = CutToChars(c.userName, kUserNameSize);
    c.domainCountry = CutToChars(c.domainCountry, kDomainCountrySize);
    c.countryName = CutToChars(c.countryName, kCountryNameSize);
    return c;
}

bool HostFilterKeeps(bool filterOn, std::string_view serverField,
                     std::string_view siteHttpAddress) {
    return !filterOn || ToLower(serverField) == ToLower(siteHttpAddress);
}

}  // namespace quill::import
