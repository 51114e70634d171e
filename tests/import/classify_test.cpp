#include "import/classify.h"

#include <gtest/gtest.h>

#include <map>

namespace quill::import {
namespace {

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

TEST(ClassifyTest, SuffixesAndNames) {
    EXPECT_EQ(DomainSuffix("PC1.Provider.DE"), "DE");
    EXPECT_EQ(DomainSuffix("localhost"), "");
    EXPECT_EQ(CachedNameSuffix("localhost"), "localhost");
    struct Case {
        const char* text;
        const char* clean;
    } cases[] = {
        {"/cgi-bin/search.pl?q=a", "/cgi"},
        {"/index.html?x=1", "/index.html"},
        {"/a_b/c~d,e.txt", "/a_b/c~d,e.txt"},
        {"/index.html\"", "/index.html"},
        {"/x#frag", "/x"},
        {"/p;jsessionid=1", "/p"},
        {"/a\\b", "/a"},
        {"/a{b}", "/a"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CleanName(c.text), c.clean) << c.text;
}

TEST(ClassifyTest, Extensions) {
    EXPECT_EQ(Extension("/index.html"), ".html");
    EXPECT_EQ(Extension("/dir.old/page"), ".old/page");
    EXPECT_EQ(Extension("/page.html?id=3.5"), ".5");
    EXPECT_EQ(Extension("/a.b\\c"), "");
    EXPECT_EQ(Extension("/a.b:c"), "");
    EXPECT_EQ(Extension("/readme"), "");
    EXPECT_EQ(FileTypeOf(".HTML"), ".html");
    EXPECT_EQ(FileTypeOf(".html?x=1"), ".html");
    EXPECT_EQ(FileTypeOf(".abcdefghijklmnop"), ".abcdefghi");
}

TEST(ClassifyTest, Platforms) {
    struct Case {
        const char* agent;
        const char* platform;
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
        {"Mozilla/5.0 (Macintosh; Intel Mac OS X 14_1)", "MacIntosh"},
        {"Wget/1.21 Linux", "Other/Unknown"},  // no "(" decides first
        {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X)", "Other/Unknown"},
        {"-", "Other/Unknown"},
        // The families take precedence in their order, not by where they stand.
        {"Mozilla/4.0 (compatible; Windows NT; Win95)", "Windows 95"},
        {"Mozilla/4.0 (Windows 2000; Windows+98)", "Windows 98"},
        {"Mozilla/4.0 (Win+3.1; WinNT 4.0)", "Windows NT"},
        {"Mozilla/4.0 (Windows 3.1; Win2000; Linux)", "Windows NT"},
        {"Mozilla/4.0 (Windows XP; Linux)", "Linux"},
    };
    for (const Case& c : cases) EXPECT_EQ(PlatformOf(c.agent), c.platform) << c.agent;
}

TEST(ClassifyTest, Dates) {
    EXPECT_EQ(ParseSlashDate("10/10/2000")->ToString(), "2000-10-10");
    EXPECT_EQ(ParseSlashDate("3/1/99")->year, 99);  // a two-digit year stays as written
    EXPECT_FALSE(ParseSlashDate("2000"));           // no "/": unreadable, not today
    EXPECT_FALSE(ParseSlashDate("10/2000"));
    EXPECT_FALSE(ParseSlashDate("13/01/2000"));
    EXPECT_FALSE(ParseSlashDate("02/30/2000"));
    EXPECT_FALSE(ParseSlashDate("x/1/2000"));
    EXPECT_EQ(ParseYmdDate("2000-10-10")->ToString(), "2000-10-10");
    EXPECT_FALSE(ParseYmdDate("2000-10"));
    EXPECT_FALSE(ParseYmdDate("2000--10"));
    EXPECT_FALSE(ParseYmdDate("2000-02-31"));
    EXPECT_EQ(ParseTime(" 13:55:36")->ToString(), "13:55:36");
    EXPECT_EQ(ParseTime("13:55:36.250")->ToString(), "13:55:36");
    EXPECT_FALSE(ParseTime("25:00:00"));
    EXPECT_FALSE(ParseTime("noon"));
}

TEST(ClassifyTest, TimeAdjustmentCrossesMidnight) {
    DateTime m{*Date::Make(2000, 3, 1), *TimeOfDay::Make(2, 30, 0)};
    DateTime back = AdjustTime(m, -5);
    EXPECT_EQ(back.date.ToString(), "2000-02-29");
    EXPECT_EQ(back.time.ToString(), "21:30:00");
    DateTime m2{*Date::Make(2001, 3, 1), *TimeOfDay::Make(2, 30, 0)};
    EXPECT_EQ(AdjustTime(m2, -5).date.ToString(), "2001-02-28");
    EXPECT_EQ(AdjustTime(m2, 23).date.ToString(), "2001-03-02");
}

TEST(ClassifyTest, HostFilter) {
    EXPECT_TRUE(HostFilterKeeps(false, "other.com", "WWW.SITE.COM"));
    EXPECT_TRUE(HostFilterKeeps(true, "www.site.com", "WWW.SITE.COM"));
    EXPECT_FALSE(HostFilterKeeps(true, "other.com", "WWW.SITE.COM"));
}

class FakeLookup : public HostLookup {
public:
    std::map<std::string, std::string> dns;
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

}  // namespace
}  // namespace quill::import
