/*
 * Checks the per-hit classification helpers with tables of inputs and expected answers:
 * recognising addresses, domain suffixes and cleaned paths, extensions and stored file types,
 * platforms from user agents under both rule sets, date and time parsing, hour shifts across days,
 * the host filter, and host classification through a HostLookup. Host classification is driven by
 * FakeLookup, whose in-memory maps give the only cached names and country names, so each case's
 * expected user name, suffix and country follow from the table alone. Every check streams its
 * input into the failure message, so a failing row names itself.
 */
#include "import/classify.h"

#include <gtest/gtest.h>

#include <map>

namespace quill::import {
namespace {

// Each host goes through all three predicates, and IsIpAddress must equal the OR of the dotted and
// IPv6 answers; "abc:def" and "2001:db8::1::2" (two "::") must be rejected by all three, while a
// bracketed, zone-suffixed or IPv4-mapped IPv6 form is accepted.
TEST(ClassifyTest, AddressTests) {
    struct Case {
        const char* host;
        bool dotted, v6;
    } cases[] = {
        {"192.168.1.20", true, false},
        {"", true, false},  // the IPv4 rule takes an empty host as an address
        {"www.example.com", false, false},
        {"2001:db8::1", false, true},
        {"[2001:db8::1]", false, true},
        {"::ffff:10.0.0.1", false, true},
        {"fe80::1%eth0", false, true},
        {"abc:def", false, false},
        {"2001:db8::1::2", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsDottedAddress(c.host), c.dotted) << c.host;
        EXPECT_EQ(IsIPv6Address(c.host), c.v6) << c.host;
        EXPECT_EQ(IsIpAddress(c.host), c.dotted || c.v6) << c.host;
    }
}

// For the dotless "localhost" DomainSuffix gives nothing while CachedNameSuffix gives back the
// whole name; a dotted name yields the text after its last dot with case kept.
TEST(ClassifyTest, SuffixesAndNames) {
    EXPECT_EQ(DomainSuffix("PC1.Provider.DE"), "DE");
    EXPECT_EQ(DomainSuffix("localhost"), "");
    EXPECT_EQ(CachedNameSuffix("localhost"), "localhost");
    struct Case {
        const char* text;
        const char* clean;
    } cases[] = {
        // The path as written up to the query, the fragment, a quote, a blank or a control
        // character: every other character is legal in a URL path and kept.
        {"/cgi-bin/search.pl?q=a", "/cgi-bin/search.pl"},
        {"/index.html?x=1", "/index.html"},
        {"/a_b/c~d,e.txt", "/a_b/c~d,e.txt"},
        {"/index.html\"", "/index.html"},
        {"/x#frag", "/x"},
        {"/p;jsessionid=1", "/p;jsessionid=1"},
        {"/a\\b", "/a\\b"},
        {"/a{b}", "/a{b}"},
        {"/my-page(2).html", "/my-page(2).html"},
        {"/50%25-off/!$&'*+,=:@", "/50%25-off/!$&'*+,=:@"},
        {"/a b", "/a"},
        {"/a\tb", "/a"},
        {"/a\x7f", "/a"},
        {"/caf\xC3\xA9.html", "/caf\xC3\xA9.html"},
        {"", ""},
    };
    // CleanName cuts at the first stop character, so "/a b" and "/a\tb" keep only "/a" and the DEL
    // byte 0x7F ends the path, while two-byte UTF-8 sequences pass through and an empty path stays
    // empty.
    for (const Case& c : cases) EXPECT_EQ(CleanName(c.text), c.clean) << c.text;
}

// Extension reads the last dot of the last segment with case kept, so "/a.tar.gz" gives ".gz"; a
// backslash or colon after the dot ends the segment here, so "/a.b\c" and "/a.b:c" have none, and
// a path without a leading slash is read the same way.
TEST(ClassifyTest, Extensions) {
    const struct {
        const char* path;
        const char* extension;
    } cases[] = {
        {"/index.html", ".html"},
        {"/dir.old/page", ""},  // only the last segment names a type
        {"/dir.old/page.PHP", ".PHP"},
        {"/a.tar.gz", ".gz"},
        {"/a.b\\c", ""},
        {"/a.b:c", ""},
        {"/readme", ""},
        {"/", ""},
        {"page.html", ".html"},
    };
    for (const auto& c : cases) EXPECT_EQ(Extension(c.path), c.extension) << c.path;
    // FileTypeOf lowercases and keeps at most ten characters counting the dot: ".abcdefghijklmnop"
    // (17) becomes ".abcdefghi".
    EXPECT_EQ(FileTypeOf(".HTML"), ".html");
    EXPECT_EQ(FileTypeOf(".abcdefghijklmnop"), ".abcdefghi");
    // Ten characters, not ten bytes.
    EXPECT_EQ(FileTypeOf(".\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"),
              ".\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
    // A dot and ten two-byte sequences (11 characters, 21 bytes) are cut to the dot and nine
    // sequences, 19 bytes; a cut at ten bytes would split the fifth sequence.
    EXPECT_EQ(
        FileTypeOf(
            ".\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"),
        ".\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
}

// Each agent is classified twice, with the older rule and with ModernPlatforms, so one table
// covers both answers and shows where they part.
TEST(ClassifyTest, Platforms) {
    // `modern` is the answer with ModernPlatforms on; nullptr where it is the older rule's.
    struct Case {
        const char* agent;
        const char* platform;
        // Left null in two-field rows, which then expect the older answer under both rules.
        const char* modern = nullptr;
    } cases[] = {
        {"Mozilla/4.0 (compatible; MSIE 5.0; Windows NT)", "Windows 2000"},
        {"Mozilla/4.0 (compatible; MSIE 4.01; Windows NT)", "Windows NT"},
        {"Mozilla/4.0 (compatible; MSIE 4.01; Windows 98)", "Windows 98"},
        {"Mozilla/4.0+(compatible;+MSIE+4.01;+Windows+98)", "Windows 98"},
        {"Mozilla/3.0 (Win95; I)", "Windows 95"},
        {"Mozilla/2.0 (compatible; MSIE 3.0; Windows 3.1)", "Windows NT"},
        {"Mozilla/4.0 (compatible; Win2000)", "Windows 2000"},
        {"Mozilla/5.0 (X11; Linux x86_64) Firefox/120.0", "Linux"},
        {"Mozilla/4.0 (X11; Unix)", "Unix"},
        {"Mozilla/5.0 (Macintosh; Intel Mac OS X 14_1)", "MacIntosh", "macOS"},
        {"Wget/1.21 Linux", "Other/Unknown"},  // no "(" decides first
        {"Windows NT 10.0 Android iPhone", "Other/Unknown"},
        {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X)", "Other/Unknown", "iOS"},
        {"Mozilla/5.0 (iPad; CPU OS 17_0 like Mac OS X)", "Other/Unknown", "iOS"},
        {"Mozilla/5.0 (iPod touch; CPU iPhone OS 12_0)", "Other/Unknown", "iOS"},
        // The older rule reads the "5.0" of "Mozilla/5.0" as Windows 2000.
        {"Mozilla/5.0 (Windows NT 10.0; Win64; x64)", "Windows 2000", "Windows 10/11"},
        {"Mozilla/5.0+(Windows+NT+10.0;+Win64;+x64)", "Windows 2000", "Windows 10/11"},
        {"Mozilla/5.0 (Windows NT 6.3; WOW64)", "Windows 2000", "Windows 8"},
        {"Mozilla/5.0 (Windows NT 6.2)", "Windows 2000", "Windows 8"},
        {"Mozilla/5.0 (Windows NT 6.1; rv:50.0)", "Windows 2000", "Windows 7"},
        {"Mozilla/5.0 (Windows NT 6.0)", "Windows 2000", "Windows Vista"},
        {"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)", "Windows NT", "Windows XP"},
        {"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.2)", "Windows NT", "Windows XP"},
        {"Mozilla/5.0 (compatible; MSIE 5.0; Windows NT 5.0)", "Windows 2000"},
        {"Mozilla/5.0 (Windows Phone 10.0; Android 6.0.1)", "Other/Unknown", "Windows Phone"},
        {"Mozilla/5.0 (Linux; Android 14; Pixel 8)", "Linux", "Android"},
        {"Mozilla/5.0 (X11; CrOS x86_64 14541.0.0)", "Other/Unknown", "ChromeOS"},
        {"Mozilla/5.0 (compatible; Microsoft Office)", "Other/Unknown"},  // no "cros "
        {"Mozilla/5.0 (Intel Mac OS X 10_15)", "Other/Unknown", "macOS"},
        {"-", "Other/Unknown"},
        // The families take precedence in their order, not by where they stand.
        {"Mozilla/4.0 (compatible; Windows NT; Win95)", "Windows 95"},
        {"Mozilla/4.0 (Windows 2000; Windows+98)", "Windows 98"},
        {"Mozilla/4.0 (Win+3.1; WinNT 4.0)", "Windows NT"},
        {"Mozilla/4.0 (Windows 3.1; Win2000; Linux)", "Windows NT"},
        {"Mozilla/4.0 (Windows XP; Linux)", "Linux"},
    };
    // Rows without a modern answer require both rules to agree, so any change that makes the
    // modern rule diverge on an older agent fails here.
    for (const Case& c : cases) {
        EXPECT_EQ(PlatformOf(c.agent, false), c.platform) << c.agent;
        EXPECT_EQ(PlatformOf(c.agent, true), c.modern ? c.modern : c.platform) << c.agent;
    }
}

TEST(ClassifyTest, Dates) {
    EXPECT_EQ(ParseSlashDate("10/10/2000")->ToString(), "2000-10-10");
    // mm/dd/yy: 70..99 in the 1900s, 00..69 in the 2000s.
    const struct {
        const char* text;
        const char* date;
    } years[] = {{"03/20/01", "2001-03-20"}, {"12/31/99", "1999-12-31"}, {"1/1/69", "2069-01-01"},
                 {"1/1/70", "1970-01-01"},   {"1/1/00", "2000-01-01"},   {"1/1/100", "0100-01-01"}};
    // Two-digit years pivot at 70 (69 gives 2069, 70 gives 1970); a three-digit year is used as
    // written, giving 0100-01-01, and single-digit months and days are accepted.
    for (const auto& y : years) EXPECT_EQ(ParseSlashDate(y.text)->ToString(), y.date) << y.text;
    EXPECT_FALSE(ParseSlashDate("2000"));  // no "/": unreadable, not today
    // Only two fields: rejected rather than filled in.
    EXPECT_FALSE(ParseSlashDate("10/2000"));
    // Month 13, then 30 February, then a non-digit month: each is refused, not rolled over.
    EXPECT_FALSE(ParseSlashDate("13/01/2000"));
    EXPECT_FALSE(ParseSlashDate("02/30/2000"));
    EXPECT_FALSE(ParseSlashDate("x/1/2000"));
    EXPECT_EQ(ParseYmdDate("2000-10-10")->ToString(), "2000-10-10");
    EXPECT_FALSE(ParseYmdDate("2000-10"));
    // An empty middle field and 31 February are refused like the slash form's bad dates.
    EXPECT_FALSE(ParseYmdDate("2000--10"));
    EXPECT_FALSE(ParseYmdDate("2000-02-31"));
    EXPECT_EQ(ParseTime(" 13:55:36")->ToString(), "13:55:36");
    // A leading blank is skipped and fractional seconds are dropped, not rejected.
    EXPECT_EQ(ParseTime("13:55:36.250")->ToString(), "13:55:36");
    // Hour 25 is out of range and a word has no digits; both give no time.
    EXPECT_FALSE(ParseTime("25:00:00"));
    EXPECT_FALSE(ParseTime("noon"));
}

// AdjustTime shifts by whole hours and carries into the date: 02:30 on 1 March 2000 minus 5 h is
// 21:30 on 29 February, a leap year, while the same shift in 2001 lands on 28 February; plus 23 h
// reaches 2 March.
TEST(ClassifyTest, TimeAdjustmentCrossesMidnight) {
    DateTime m{*Date::Make(2000, 3, 1), *TimeOfDay::Make(2, 30, 0)};
    DateTime back = AdjustTime(m, -5);
    EXPECT_EQ(back.date.ToString(), "2000-02-29");
    EXPECT_EQ(back.time.ToString(), "21:30:00");
    DateTime m2{*Date::Make(2001, 3, 1), *TimeOfDay::Make(2, 30, 0)};
    EXPECT_EQ(AdjustTime(m2, -5).date.ToString(), "2001-02-28");
    EXPECT_EQ(AdjustTime(m2, 23).date.ToString(), "2001-03-02");
}

// With the first argument false every host is kept; with it true only a host equal to the site
// name, compared without case, is kept.
TEST(ClassifyTest, HostFilter) {
    EXPECT_TRUE(HostFilterKeeps(false, "other.com", "WWW.SITE.COM"));
    EXPECT_TRUE(HostFilterKeeps(true, "www.site.com", "WWW.SITE.COM"));
    EXPECT_FALSE(HostFilterKeeps(true, "other.com", "WWW.SITE.COM"));
}

// Answers lookups from two maps: an address missing from dns gives nullopt, and CountryName
// lowercases the suffix before looking it up, giving an empty string for one it lacks, such as
// "zz".
class FakeLookup : public HostLookup {
public:
    std::map<std::string, std::string> dns;
    // Only "de" and "com" have names, so every other suffix must come out as "[Unknown]".
    std::map<std::string, std::string> countries{{"de", "Germany"}, {"com", "Commercial"}};
    std::optional<std::string> CachedHostName(const std::string& a) override {
        auto it = dns.find(a);
        if (it == dns.end()) return std::nullopt;
        return it->second;
    }
    std::string CountryName(const std::string& s) override {
        std::string l;
        for (char c : s) l += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        auto it = countries.find(l);
        return it == countries.end() ? "" : it->second;
    }
};

TEST(ClassifyTest, HostClassification) {
    FakeLookup lookup;
    lookup.dns["10.0.0.7"] = "Not Resolved";
    lookup.dns["10.0.0.8"] = "dialup7.provider.de";
    lookup.dns["10.0.0.9"] = "gateway.example.zz";
    lookup.dns["2001:db8::8"] = "v6host.provider.de";
    struct Case {
        const char* host;
        bool dontDoUnresolved;
        const char* user;
        const char* domain;
        const char* country;
        bool ip, candidate;
    } cases[] = {
        {"192.168.1.20", true, "192.168.1.20", "??", "[Unknown]", true, true},
        {"10.0.0.7", true, "10.0.0.7", "??", "[Unknown]", true, false},
        {"10.0.0.7", false, "10.0.0.7", "??", "[Unknown]", true, true},
        {"10.0.0.8", true, "dialup7.provider.de", "de", "Germany", false, false},
        {"10.0.0.9", true, "gateway.example.zz", "zz", "[Unknown]", false, false},
        {"PC1.Provider.DE", true, "PC1.Provider.DE", "de", "Germany", false, false},
        {"host.example.zz", true, "host.example.zz", "zz", "[Unknown]", false, false},
        {"2001:db8::1", true, "2001:db8::1", "??", "[Unknown]", true, true},
        {"2001:db8::8", true, "v6host.provider.de", "de", "Germany", false, false},
        {"", true, "", "??", "[Unknown]", true, false},
    };
    for (const Case& c : cases) {
        HostClass h = ClassifyHost(c.host, lookup, c.dontDoUnresolved);
        EXPECT_EQ(h.userName, c.user) << c.host;
        EXPECT_EQ(h.domainCountry, c.domain) << c.host;
        EXPECT_EQ(h.countryName, c.country) << c.host;
        EXPECT_EQ(h.isIpAddress, c.ip) << c.host;
        EXPECT_EQ(h.candidate, c.candidate) << c.host;
    }
}

// With the fourth argument false a dotless number is still marked as an address but gets an empty
// suffix and is not made a candidate.
TEST(ClassifyTest, DotlessNumbersWhereTheyAreNoAddresses) {
    FakeLookup lookup;
    // If "1234" were looked up, this cached name would become the user name and the checks below
    // would fail.
    lookup.dns["1234"] = "should.not.be.asked.de";
    for (const char* host : {"1234", ""}) {
        HostClass h = ClassifyHost(host, lookup, false, false);
        EXPECT_EQ(h.userName, host);
        EXPECT_EQ(h.domainCountry, "");
        EXPECT_EQ(h.countryName, "[Unknown]");
        EXPECT_TRUE(h.isIpAddress);
        EXPECT_FALSE(h.candidate);
    }
    // A dotted address is looked up as ever.
    EXPECT_TRUE(ClassifyHost("10.1.2.3", lookup, false, false).candidate);
}

// 70 two-byte characters plus ".de" are 73 characters; the stored user name is cut to 60
// characters, which is 120 bytes, so the limit counts characters.
TEST(ClassifyTest, StoredSizesCountCharacters) {
    FakeLookup lookup;
    std::string name;
    for (int i = 0; i < 70; ++i) name += "\xD0\x96";  // Cyrillic Zhe, two bytes each
    name += ".de";
    HostClass h = ClassifyHost(name, lookup, true);
    EXPECT_EQ(h.userName.size(), 120u);  // 60 characters
}

}  // namespace
}  // namespace quill::import
