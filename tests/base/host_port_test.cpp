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
    for (const char* text : {"", "host:", "host:0", "host:70000", "host:21x", "[::1", "[::1]x",
                             "user@host", "host/path", ":21"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseHostPort(text).ok());
    }
}

}  // namespace
}  // namespace quill
