/*
 * Checks the address parsers. ParseHostPort trims spaces, splits off an optional port (0 meaning
 * none was given) and removes IPv6 brackets; UrlAuthority puts the brackets back and adds the port
 * only when it is nonzero. ParseDnsServerList takes IP addresses with optional ports, separated by
 * spaces or commas, and names the first bad entry in its message. CheckMailAddress accepts a
 * single plain address, including non-ASCII ones.
 */
#include "base/host_port.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

TEST(HostPort, ReadsHostAndPort) {
    struct Case {
        const char* text;
        const char* host;
        int port;
        const char* authority;
    } cases[] = {
        {"ftp.example.org", "ftp.example.org", 0, "ftp.example.org"},
        {" ftp.example.org:2121 ", "ftp.example.org", 2121, "ftp.example.org:2121"},
        {"127.0.0.1:21", "127.0.0.1", 21, "127.0.0.1:21"},
        {"[::1]:2121", "::1", 2121, "[::1]:2121"},
        {"[2001:db8::5]", "2001:db8::5", 0, "[2001:db8::5]"},
        {"::1", "::1", 0, "[::1]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto hp = ParseHostPort(c.text);
        ASSERT_TRUE(hp.ok()) << hp.status().message();
        EXPECT_EQ(hp->host, c.host);
        EXPECT_EQ(hp->port, c.port);
        EXPECT_EQ(hp->UrlAuthority(), c.authority);
    }
}

TEST(HostPort, RefusesWhatIsNoAddress) {
    // Refused inputs include an empty, zero, too large or non-numeric port, an unclosed bracket,
    // user or path parts, a missing host, bad label characters, a leading hyphen, an empty label,
    // a host name inside brackets, and a space.
    for (const char* text : {"", "host:", "host:0", "host:70000", "host:21x", "[::1", "[::1]x",
                             "user@host", "host/path", ":21", "dns.bad!name", "-lead.example",
                             "a..b", "[host.example]:21", "bad name"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseHostPort(text).ok());
    }
}

TEST(HostPort, DnsServersAreAddressesWithOptionalPorts) {
    // Spaces and commas both separate entries, and the surrounding spaces are trimmed.
    auto list = ParseDnsServerList(" 192.0.2.53  [2001:db8::53]:5353,127.0.0.1:5300 ");
    ASSERT_TRUE(list.ok()) << list.status().message();
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ((*list)[1].UrlAuthority(), "[2001:db8::53]:5353");
    EXPECT_EQ((*list)[2].port, 5300);
    // Empty text is accepted as an empty list.
    EXPECT_TRUE(ParseDnsServerList("").ok());

    // A host name such as ns1.example.org is refused, because DNS servers must be IP addresses.
    // With two bad entries, the first is named; after a good entry, checking goes on to name the
    // bad one that follows.
    struct Case {
        const char* text;
        const char* named;  // the part the message names
    } refused[] = {
        {"dns.bad!name 127.0.0.1:99999", "dns.bad!name"},
        {"127.0.0.1:99999", "127.0.0.1:99999"},
        {"ns1.example.org", "ns1.example.org"},
        {"192.0.2.1 300.1.1.1", "300.1.1.1"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.text);
        auto r = ParseDnsServerList(c.text);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.status().code(), StatusCode::kInvalidArgument);
        EXPECT_NE(r.status().message().find(c.named), std::string::npos) << r.status().message();
    }
}

TEST(MailAddress, PlainAddressesOnly) {
    for (const char* good : {"ann@example.org", "a.b+tag@mail.example.co.uk", "root@localhost",
                             "zoë@müller.example"}) {
        EXPECT_TRUE(CheckMailAddress(good).ok()) << good;
    }
    // Refused forms include display-name brackets, several addresses in one string, dots at the
    // start or doubled, and trailing line breaks. Each is refused with kInvalidArgument and the
    // message "is not a mail address".
    for (const char* bad :
         {"not-an-email", "@example.org", "ann@", "ann@@example.org", "ann@bad!host",
          "a b@example.org", "<ann@example.org>", "ann@example.org,eve@example.org",
          ".ann@example.org", "ann..b@example.org", "ann@example..org", "ann@example.org\r\n"}) {
        Status s = CheckMailAddress(bad);
        EXPECT_EQ(s.code(), StatusCode::kInvalidArgument) << bad;
        EXPECT_NE(s.message().find("is not a mail address"), std::string::npos) << bad;
    }
}

}  // namespace
}  // namespace quill
