// The look-up component against dnsmasq on loopback.
#include "resolve/host_lookup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "resolve/peers.h"
#include "support/temp_dir.h"

namespace quill::resolve {
namespace {

using namespace std::chrono_literals;

// A dnsmasq peer with two IPv4 names and one IPv6 name serves the suite, and SetUp empties the
// TDDUOSDNS cache shared by every instance, so answers left by one test never arrive early in
// another.
class HostLookupTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = std::make_unique<test::TempDir>();
        s_dns = std::make_unique<test::DnsmasqPeer>(s_dir->path() / "dns",
                                                    "10.0.0.1 host-one.example.com\n"
                                                    "10.0.0.2 gateway\n"
                                                    "fd00::5 six.example.net\n");
    }
    static void TearDownTestSuite() {
        s_dns.reset();
        s_dir.reset();
    }
    void SetUp() override { TDDUOSDNS::ClearCache(); }

    // Each handler appends a tagged string to events, so tests compare the exact order in which
    // events fired.
    std::unique_ptr<TDDUOSDNS> Make() {
        DnsChannelOptions o;
        o.servers = s_dns->server();
        auto c = std::make_unique<TDDUOSDNS>(o);
        c->OnCancel = [this](TDDUOSDNS&) { events.push_back("cancel"); };
        c->OnFoundHost = [this](TDDUOSDNS& s) { events.push_back("host:" + s.Host()); };
        c->OnFoundAddress = [this](TDDUOSDNS& s) { events.push_back("address:" + s.Address()); };
        c->OnTimeout = [this](TDDUOSDNS&) { events.push_back("timeout"); };
        return c;
    }
    // Pumps the component like its owner would until it is idle.
    static void Wait(TDDUOSDNS& c) {
        // Pumps in 100 ms slices for at most 10 seconds, then fails if the component is still
        // busy.
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while (c.Busy() && std::chrono::steady_clock::now() < deadline) c.ProcessEvents(100ms);
        ASSERT_FALSE(c.Busy()) << "no outcome";
    }

    std::vector<std::string> events;
    static std::unique_ptr<test::TempDir> s_dir;
    static std::unique_ptr<test::DnsmasqPeer> s_dns;
};
std::unique_ptr<test::TempDir> HostLookupTest::s_dir;
std::unique_ptr<test::DnsmasqPeer> HostLookupTest::s_dns;

TEST_F(HostLookupTest, ReverseLookUpGivesTheNameOrNothing) {
    struct Case {
        const char* address;
        const char* host;
    } cases[] = {
        {"10.0.0.1", "host-one.example.com"},
        {"10.0.0.2", "gateway"},
        {"10.9.9.9", ""},  // NXDOMAIN
        {"fd00::5", "six.example.net"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        auto dns = Make();
        events.clear();
        dns->SetAddress(c.address);
        EXPECT_TRUE(dns->Busy());
        Wait(*dns);
        // Exactly one event per look-up: a miss still fires the host event, with an empty name.
        EXPECT_EQ(events, std::vector<std::string>{std::string("host:") + c.host});
        // Found is true only when a name came back.
        EXPECT_EQ(dns->Found(), *c.host != '\0');
        EXPECT_EQ(dns->Address(), c.address);
    }
}

TEST_F(HostLookupTest, AddressTextsThatStartNothing) {
    auto dns = Make();
    dns->SetAddress("10.0.0.1");
    Wait(*dns);
    events.clear();
    // Each text is refused before any query: too few parts, a leading zero, a part over 255, a
    // name, and too many parts; the last good address stays set.
    for (const char* text : {"10.1", "010.0.0.1", "10.0.0.256", "host.example.com", "1.2.3.4.5"}) {
        dns->SetAddress(text);
        EXPECT_FALSE(dns->Busy()) << text;
        EXPECT_EQ(dns->Address(), "10.0.0.1") << text;
    }
    EXPECT_TRUE(events.empty());

    // Empty: clears the host, fires nothing.
    dns->SetAddress("");
    EXPECT_EQ(dns->Host(), "");
    EXPECT_EQ(dns->Address(), "");
    EXPECT_TRUE(events.empty());
}

TEST_F(HostLookupTest, BlanksAroundAnAddressAreTrimmed) {
    auto dns = Make();
    dns->SetAddress("  10.0.0.1 ");
    Wait(*dns);
    EXPECT_EQ(dns->Host(), "host-one.example.com");
}

TEST_F(HostLookupTest, BroadcastAddressIsTheNullAddressAndAnswersAtOnce) {
    auto dns = Make();
    dns->SetAddress("255.255.255.255");
    // Inside the write, without any pumping.
    EXPECT_EQ(events, std::vector<std::string>{"host:"});
    EXPECT_FALSE(dns->Busy());
    // The broadcast address answers at once with an empty host and leaves the address empty.
    EXPECT_EQ(dns->Address(), "");
}

TEST_F(HostLookupTest, NegativeTimeoutIsRefused) {
    auto dns = Make();
    // A valid value is set first to show that a refused value changes nothing.
    dns->SetTimeout(250);
    try {
        dns->SetTimeout(-1);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Timeout must be a positive value.");
    }
    EXPECT_EQ(dns->Timeout(), 250);
    // Zero is accepted and stored.
    dns->SetTimeout(0);
    EXPECT_EQ(dns->Timeout(), 0);
}

TEST_F(HostLookupTest, TimeoutFiresRepeatedlyUntilCancelled) {
    test::SilentUdpPeer silent;
    DnsChannelOptions o;
    o.servers = silent.server();
    TDDUOSDNS dns(o);
    int timeouts = 0, cancels = 0, found = 0;
    dns.OnTimeout = [&](TDDUOSDNS&) { ++timeouts; };
    dns.OnCancel = [&](TDDUOSDNS&) { ++cancels; };
    dns.OnFoundHost = [&](TDDUOSDNS&) { ++found; };
    dns.SetTimeout(50);
    // Time-outs fire only once enabled; 50 ms lets several of them fit in the wait.
    dns.SetTimeoutEnabled(true);
    dns.SetAddress("10.0.0.1");
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (timeouts < 3 && std::chrono::steady_clock::now() < deadline) dns.ProcessEvents(100ms);
    EXPECT_GE(timeouts, 3);
    EXPECT_TRUE(dns.Busy());  // a time-out does not end the look-up
    // The cancel fires OnCancel once, inside the call, and ends the look-up without any pumping.
    dns.CancelRequest();
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(found, 0);
    EXPECT_FALSE(dns.Busy());
    dns.CancelRequest();  // idle: nothing more
    EXPECT_EQ(cancels, 1);
}

TEST_F(HostLookupTest, SecondLookUpCancelsTheFirstBeforeItStarts) {
    auto dns = Make();
    dns->SetAddress("10.0.0.1");
    dns->SetAddress("10.0.0.2");
    // The cancel of the first look-up fires inside the second SetAddress, before any pumping.
    EXPECT_EQ(events, std::vector<std::string>{"cancel"});
    Wait(*dns);
    EXPECT_EQ(events, (std::vector<std::string>{"cancel", "host:gateway"}));
}

TEST_F(HostLookupTest, CancelWhileIdleFiresNothing) {
    auto dns = Make();
    dns->CancelRequest();
    EXPECT_TRUE(events.empty());
}

TEST_F(HostLookupTest, CachedAnswerArrivesInsideTheWrite) {
    auto dns = Make();
    // Both components use the shared cache, so the second gets the first's answer without sending
    // a query.
    dns->SetUseIPCache(true);
    dns->SetAddress("10.0.0.1");
    Wait(*dns);
    events.clear();
    auto other = Make();
    other->SetUseIPCache(true);
    other->SetAddress("10.0.0.1");
    EXPECT_EQ(events, std::vector<std::string>{"host:host-one.example.com"});
    EXPECT_FALSE(other->Busy());

    // The forward cache was filled by the same answer, names compared in any letter case.
    events.clear();
    other->SetHost("HOST-ONE.example.com");
    // The answer arrives inside SetHost, with no Wait needed.
    EXPECT_EQ(events, std::vector<std::string>{"address:10.0.0.1"});
}

TEST_F(HostLookupTest, ForwardLookUp) {
    auto dns = Make();
    dns->SetHost("host-one.example.com");
    Wait(*dns);
    EXPECT_EQ(events, std::vector<std::string>{"address:10.0.0.1"});

    events.clear();
    dns->SetHost("10.1.2.3");  // a dotted host is its own address
    EXPECT_EQ(events, std::vector<std::string>{"address:10.1.2.3"});

    events.clear();
    // An empty host fires an empty address at once.
    dns->SetHost("");
    EXPECT_EQ(events, std::vector<std::string>{"address:"});

    events.clear();
    dns->SetHost("missing.invalid");
    Wait(*dns);
    // A name the peer does not know gives an empty address, like a reverse miss.
    EXPECT_EQ(events, std::vector<std::string>{"address:"});
    EXPECT_FALSE(dns->Found());
}

TEST_F(HostLookupTest, ExceptionFromFoundHostIsSwallowed) {
    auto dns = Make();
    // The handler throws both for an answer given inside SetAddress and for one delivered by
    // ProcessEvents, and neither exception gets out.
    dns->OnFoundHost = [](TDDUOSDNS&) { throw std::runtime_error("handler"); };
    EXPECT_NO_THROW(dns->SetAddress("255.255.255.255"));
    dns->SetAddress("10.0.0.1");
    EXPECT_NO_THROW(Wait(*dns));
}

}  // namespace
}  // namespace quill::resolve
