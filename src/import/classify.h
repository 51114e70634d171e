// The rules that turn the raw values of a log line into the derived fields of a hit: the
// address test, domain suffix, country, file name cutting, file type, platform, dates and
// the site's time shift. Pure functions; the resolution pass applies the same host rules
// when it writes resolved names back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/date_time.h"

namespace quill::import {

// Marker values stored in hits.
inline constexpr const char* kUnresolvedDomain = "??";
inline constexpr const char* kUnknownCountry = "[Unknown]";
inline constexpr const char* kNotResolved = "Not Resolved";

// Field sizes of LOG; values are cut to them before the duplicate test and the insert.
inline constexpr size_t kUserNameSize = 60;
inline constexpr size_t kDomainCountrySize = 7;
inline constexpr size_t kCountryNameSize = 40;
inline constexpr size_t kFileNameSize = 144;
inline constexpr size_t kFileTypeSize = 10;
inline constexpr size_t kResultCodeSize = 3;
inline constexpr size_t kReferrerSize = 144;
inline constexpr size_t kPlatformSize = 20;

// The IPv4 rule: every character a digit or "." (so an empty host counts too).
bool IsDottedAddress(std::string_view host);
// An IPv6 literal, with or without surrounding brackets ("2001:db8::1", "[::1]").
bool IsIPv6Address(std::string_view host);
// A visitor written as an address: the IPv4 rule or an IPv6 literal.
bool IsIpAddress(std::string_view host);

// Text after the last "." (without the dot); empty when there is none.
std::string DomainSuffix(std::string_view host);
// Suffix of a name found in the DNS cache: as DomainSuffix, but the whole name when it
// holds no ".".
std::string CachedNameSuffix(std::string_view hostName);

// The request path up to, not including, the first "?", "#", double quote, blank or control
// character; the rest of the path is kept as written (no percent-decoding).
std::string CleanName(std::string_view text);
// The extension of the last path segment: the text from the last "." after the last "/",
// unless a backslash or colon follows that "."; "" if none.
std::string Extension(std::string_view path);
// The stored file type of an extension: lower case, at most 10 characters.
std::string FileTypeOf(std::string_view extension);

// With modernPlatforms off: one of "Windows 95", "Windows 98", "Windows NT", "Windows 2000",
// "Linux", "Unix", "MacIntosh", "Other/Unknown". On, today's platforms are named first:
// "Windows 10/11", "Windows 8", "Windows 7", "Windows Vista", "Windows XP", "Windows Phone",
// "Android", "iOS", "ChromeOS", "macOS".
std::string PlatformOf(std::string_view agentOrLine, bool modernPlatforms = true);

// PlatformOf in two steps. Every sign is a word found somewhere in the text, and no word holds
// a double quote: the signs of a text split at its quotes are the union of its parts' signs.
struct PlatformSigns {
    unsigned bits = 0;
    PlatformSigns operator|(PlatformSigns o) const { return {bits | o.bits}; }
};
PlatformSigns PlatformSignsOf(std::string_view text);
std::string PlatformNamed(PlatformSigns signs, bool modernPlatforms);

// "month/day/year"; a year below 100 is 2000 + yy below 70, else 1900 + yy. nullopt when the
// text has fewer than two "/", a part is not a number or the date is impossible.
std::optional<Date> ParseSlashDate(std::string_view text);
// "year-month-day"; nullopt when a part is missing, not a number or the date impossible.
std::optional<Date> ParseYmdDate(std::string_view text);
// "hh:mm:ss" (surrounding blanks allowed).
std::optional<TimeOfDay> ParseTime(std::string_view text);

// Shifts date and time by whole hours, across midnight when needed.
DateTime AdjustTime(const DateTime& moment, int hours);

// What the host rules need from the tables: the DNS cache and the country names.
class HostLookup {
public:
    virtual ~HostLookup() = default;
    // HOST_NAME cached for the address, nullopt when the cache has no row for it.
    virtual std::optional<std::string> CachedHostName(const std::string& address) = 0;
    // COUNTRY_NAME of a top-level label (any letter case); "" when unknown.
    virtual std::string CountryName(const std::string& suffix) = 0;
};

struct HostClass {
    std::string userName;
    std::string domainCountry;  // lower case
    std::string countryName;    // "[Unknown]" when no country is known
    bool isIpAddress = false;
    bool candidate = false;  // hand the address to the resolution pass
};

// The visitor's fields: a cached name replaces an address; an address without one gets
// "??" and "[Unknown]" and becomes a candidate for reverse look-up (an address cached as
// "Not Resolved" only when dontDoUnresolved is off).
// With dotlessNumbersAreAddresses off (W3C logs), a visitor made of digits without "." keeps
// an empty suffix and is not looked up.
// `addressDomain` is the country-by-address database's label for an address visitor ("" when
// it does not know the address or the database is off): where the countries table knows the
// label, it is the visitor's country, with or without a cached name; the name's suffix (or
// "??") decides only otherwise.
HostClass ClassifyHost(std::string_view host, HostLookup& lookup, bool dontDoUnresolved,
                       bool dotlessNumbersAreAddresses = true, std::string_view addressDomain = {});

// The host-name filter of the Windows and IIS formats: true when the line is kept.
bool HostFilterKeeps(bool filterOn, std::string_view serverField, std::string_view siteHttpAddress);

}  // namespace quill::import
