// Whois: the rules of the dialog and exchanges with local whois servers.
#include "resolve/whois.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <algorithm>
#include "resolve/peers.h"
#include "resolve/whois_servers.h"
#include "support/test_paths.h"

namespace quill::resolve {
namespace {

using namespace std::chrono_literals;

// FindReferralServer matches the "Whois Server:" label in any letter case, with or without a
// "Registrar" prefix, and trims the blanks and CR around the value. The first matching line wins
// even when its value is empty, so "Registrar WHOIS Server: " followed by a later good line still
// gives no referral. The value keeps its own case, as "First.Example" shows.
TEST(WhoisRulesTest, ReferralLineInAnyLetterCase) {
    struct Case {
        const char* answer;
        std::optional<std::string> referral;
    } cases[] = {
        {"Domain: x.com\r\nWhois Server: whois.registrar.com\r\n", "whois.registrar.com"},
        {"   Registrar WHOIS Server: whois.markmonitor.com  \n", "whois.markmonitor.com"},
        {"whois server:whois.a.net", "whois.a.net"},
        {"WHOIS SERVER: First.Example\nWhois Server: second.example\n", "First.Example"},
        {"Domain: x.com\nRegistrar: someone\n", std::nullopt},
        {"Registrar WHOIS Server: \nWhois Server: late.example\n", std::nullopt},
        {"", std::nullopt},
    };
    // Streaming the answer text names the case that failed.
    for (const Case& c : cases) EXPECT_EQ(FindReferralServer(c.answer), c.referral) << c.answer;
}

// ParseWhoisServer skips leading blanks and tabs, then keeps the text up to the next blank or tab,
// so the description after the host is dropped. A ":port" suffix is split off only when it is
// numeric: "host:notaport" stays whole with port 43. A bracketed "[::1]:4343" gives "::1" and
// 4343, while a bare "::1" is not split and gets the default 43, as an empty field does.
TEST(WhoisRulesTest, ServerFieldUsesTheTextUpToTheFirstBlank) {
    struct Case {
        const char* field;
        const char* host;
        int port;
    } cases[] = {
        {"whois.verisign-grs.com    Verisign - .com and .net (United States)",
         "whois.verisign-grs.com", 43},
        {"  whois.denic.de\tDENIC", "whois.denic.de", 43},
        {"127.0.0.1:4343 local", "127.0.0.1", 4343},
        {"[::1]:4343", "::1", 4343},
        {"::1", "::1", 43},
        {"host:notaport", "host:notaport", 43},
        {"", "", 43},
    };
    for (const Case& c : cases) {
        WhoisServer s = ParseWhoisServer(c.field);
        EXPECT_EQ(s.host, c.host) << c.field;
        EXPECT_EQ(s.port, c.port) << c.field;
    }
}

// WhoisErrorText gives "Error " plus a name for each known number, and an empty text for 0 and for
// unlisted numbers such as 5 and 72.
TEST(WhoisRulesTest, ErrorTexts) {
    struct Case {
        int number;
        const char* text;
    } cases[] = {
        {61, "Error WSAECONNREFUSED"},
        {60, "Error WSAETIMEDOUT"},
        {4, "Error WSAEINTR"},
        {71, "Error WSAEREMOTE"},
        {91, "Error WSASYSNOTREADY"},
        {101, "Error WSAEDISCON"},
        {1001, "Error WSAHOST_NOT_FOUND"},
        {1004, "Error WSANO_DATA"},
        {0, ""},
        {5, ""},
        {72, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(WhoisErrorText(c.number), c.text) << c.number;

    // WhoisErrorNumber turns errno values into the numbers WhoisErrorText knows. For example
    // ECONNREFUSED becomes 61, which prints as "Error WSAECONNREFUSED". A zero stays 0 and so
    // gives no text.
    struct Map {
        int posix;
        int number;
    } maps[] = {{ECONNREFUSED, 61}, {ETIMEDOUT, 60},     {EHOSTUNREACH, 65},
                {ENETUNREACH, 51},  {ECONNRESET, 54},    {EWOULDBLOCK, 35},
                {EINVAL, 22},       {EADDRNOTAVAIL, 49}, {0, 0}};
    for (const Map& m : maps) EXPECT_EQ(WhoisErrorNumber(m.posix), m.number) << m.posix;
}

TEST(WhoisRulesTest, ShippedServerListIsSortedAndHasTheDefault) {
    // The list is read from the source tree's data folder, so the test checks the file that ships
    // with the program.
    auto items = LoadWhoisServers(test::SourceDir() / "data" / "whois" / "servers.txt");
    ASSERT_GT(items.size(), 10u);
    EXPECT_TRUE(std::is_sorted(items.begin(), items.end()));
    bool hasDefault = false;
    for (const auto& i : items) {
        // The loader must drop comment lines, so no entry may start with '#'.
        EXPECT_NE(i[0], '#');
        // Entries carry a description after the host, so only the parsed host is compared with the
        // default.
        if (ParseWhoisServer(i).host == kDefaultWhoisServer) hasDefault = true;
    }
    EXPECT_TRUE(hasDefault);
    // Without a file a short built-in list remains.
    EXPECT_FALSE(LoadWhoisServers("/nonexistent/servers.txt").empty());
}

// Two local peers stand in for the two servers. The registrar's answer holds a referral line
// naming the registrant peer, so RunWhoisQuery must make a second query to that server.
TEST(WhoisExchangeTest, FollowsTheReferralToTheSecondServer) {
    // Each string is one segment that the peer sends in turn.
    test::WhoisPeer registrant({"Registrant: Example Holder\r\n"});
    test::WhoisPeer registrar({"Domain Name: EXAMPLE.COM\r\n",
                               "   Registrar WHOIS Server: " + registrant.server() + "\r\n",
                               "Expiry: 2030\r\n"});
    std::vector<std::string> statuses;
    // The trailing "   Local registry" is cut off by the first-blank rule, leaving host:port.
    WhoisAnswer answer = RunWhoisQuery(registrar.server() + "   Local registry", "example.com", 5s,
                                       [&](const std::string& s) { statuses.push_back(s); });
    // The segments are joined in order.
    EXPECT_EQ(answer.registrar, "Domain Name: EXAMPLE.COM\r\n   Registrar WHOIS Server: " +
                                    registrant.server() + "\r\nExpiry: 2030\r\n");
    EXPECT_EQ(answer.registrant, "Registrant: Example Holder\r\n");
    // Each server receives the bare domain ending in CR LF, exactly once.
    EXPECT_EQ(registrar.requests(), std::vector<std::string>{"example.com\r\n"});
    EXPECT_EQ(registrant.requests(), std::vector<std::string>{"example.com\r\n"});
    // Across both queries the callback gets exactly these three texts, in this order.
    EXPECT_EQ(statuses, (std::vector<std::string>{"Getting Registrar Information...",
                                                  "Performing Query...", "Ready"}));
}

// With no referral line no second query is made: referral stays empty and registrant is an empty
// string. The status callback can be left out.
TEST(WhoisExchangeTest, NoReferralLeavesTheRegistrantEmpty) {
    test::WhoisPeer registrar({"Domain: example.org\n"});
    WhoisAnswer answer = RunWhoisQuery(registrar.server(), "example.org", 5s);
    EXPECT_EQ(answer.registrar, "Domain: example.org\n");
    EXPECT_FALSE(answer.referral);
    EXPECT_EQ(answer.registrant, "");
}

// Each failure of TPgWhois::QueryServer becomes an error Result. Its message is the WhoisErrorText
// of the mapped error number.
TEST(WhoisExchangeTest, FailuresGiveTheErrorText) {
    // Refused.
    TPgWhois whois;
    whois.SetHostIPAddress("127.0.0.1");
    // Nothing listens on this port, so the connect is refused.
    whois.SetPort(test::ClosedTcpPort());
    whois.SetRequest("example.com");
    std::vector<std::string> events;
    // std::to_string of a bool prints 0 or 1, so a refused connect logs "connect 0 61".
    whois.AfterConnect = [&](TPgWhois&, bool ok, int err) {
        events.push_back("connect " + std::to_string(ok) + " " + std::to_string(err));
    };
    Result<std::string> refused = whois.QueryServer();
    EXPECT_EQ(refused.status().code(), StatusCode::kNetwork);
    EXPECT_EQ(refused.status().message(), "Error WSAECONNREFUSED");
    // The refused connect fires AfterConnect once, and no later hook writes to this log.
    EXPECT_EQ(events, std::vector<std::string>{"connect 0 61"});

    // A server that accepts and never answers hits the time limit.
    test::WhoisPeer silent({}, /*silent=*/true);
    // The same object is reused, so the request and the AfterConnect hook carry over from the
    // refused attempt.
    whois.SetHostIPAddress("127.0.0.1");
    whois.SetPort(silent.port());
    whois.SetTimeLimit(200ms);
    Result<std::string> late = whois.QueryServer();
    // A time-out has its own code, kTimeout, not kNetwork.
    EXPECT_EQ(late.status().code(), StatusCode::kTimeout);
    EXPECT_EQ(late.status().message(), "Error WSAETIMEDOUT");

    // A server that closes without answering: an empty answer, no failure.
    test::WhoisPeer mute(std::vector<std::string>{});
    whois.SetHostIPAddress("127.0.0.1");
    whois.SetPort(mute.port());
    // The object keeps the 200 ms limit from before, so a longer one is set back before the next
    // exchange.
    whois.SetTimeLimit(5s);
    Result<std::string> nothing = whois.QueryServer();
    ASSERT_TRUE(nothing.ok());
    // A server that closes without data yields a successful empty answer.
    EXPECT_EQ(*nothing, "");

    // No server name at all.
    whois.SetHostName("");
    // An empty host name cannot be resolved, which maps to WSAHOST_NOT_FOUND.
    EXPECT_EQ(whois.QueryServer().status().message(), "Error WSAHOST_NOT_FOUND");
}

TEST(WhoisExchangeTest, EventsComeInOrder) {
    test::WhoisPeer server({"answer\n"});
    TPgWhois whois;
    // The address is given as a host name, and the log shows the resolve hooks firing before the
    // connect hooks.
    whois.SetHostName("127.0.0.1");
    whois.SetPort(server.port());
    whois.SetRequest("example.com");
    std::vector<std::string> log;
    whois.BeforeResolvingName = [&](TPgWhois&) { log.push_back("before resolve"); };
    whois.AfterResolvingName = [&](TPgWhois&, bool ok, int) {
        log.push_back("after resolve " + std::to_string(ok));
    };
    whois.BeforeConnect = [&](TPgWhois&) { log.push_back("before connect"); };
    whois.AfterConnect = [&](TPgWhois&, bool ok, int) {
        log.push_back("after connect " + std::to_string(ok));
    };
    whois.BeforeSendInformation = [&](TPgWhois&) { log.push_back("before send"); };
    // For a send, the third value is the byte count: "example.com" plus CR LF is 11 + 2 = 13,
    // hence "after send 1 13".
    whois.AfterSendInformation = [&](TPgWhois&, bool ok, int n) {
        log.push_back("after send " + std::to_string(ok) + " " + std::to_string(n));
    };
    whois.BeforeReciveInformation = [&](TPgWhois&) { log.push_back("before receive"); };
    whois.AfterReciveInformation = [&](TPgWhois&, bool ok, int) {
        log.push_back("after receive " + std::to_string(ok));
    };
    // value_or("") makes a failure compare as an empty text instead of stopping the test.
    EXPECT_EQ(whois.QueryServer().value_or(""), "answer\n");
    EXPECT_EQ(log, (std::vector<std::string>{"before resolve", "after resolve 1", "before connect",
                                             "after connect 1", "before send", "after send 1 13",
                                             "before receive", "after receive 1"}));
}

}  // namespace
}  // namespace quill::resolve
