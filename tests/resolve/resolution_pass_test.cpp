// The resolution pass on real table files, with dnsmasq (and a silent UDP socket) on loopback.
#include "resolve/resolution_pass.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "resolve/host_rules.h"
#include "resolve/peers.h"
#include "store/schema.h"
#include "support/temp_dir.h"

namespace quill::resolve {
namespace {

using store::Database;

// One group of log rows as Hits() reads them back; isIp is the IS_IPADDRESS column, which is 1
// while the row still holds an address.
struct Hit {
    std::string userName, domain, country;
    int isIp;
};

// Every test gets its own log and DNS tables in m_tmp, while one dnsmasq with a fixed hosts file
// serves the whole suite.
class ResolutionPassTest : public ::testing::Test {
protected:
    // dnsmasq is started once per suite, because each start means a fork and up to 5 s of
    // readiness probes. The five hosts lines are the only names it knows; every other reverse
    // query gets NXDOMAIN.
    static void SetUpTestSuite() {
        s_dir = std::make_unique<test::TempDir>();
        s_dns = std::make_unique<test::DnsmasqPeer>(s_dir->path() / "dns",
                                                    "10.0.0.1 host-one.example.de\n"
                                                    "10.0.0.2 gateway\n"
                                                    "10.0.0.3 mail.example.xy\n"
                                                    "10.0.0.4 late.example.fr\n"
                                                    "10.0.0.5 shop.example.com\n");
    }
    static void TearDownTestSuite() {
        // dnsmasq is stopped first, because its working directory and log are inside s_dir.
        s_dns.reset();
        s_dir.reset();
    }

    void SetUp() override {
        // ASSERT ends the test when the table files cannot be created, before any pass touches
        // them.
        ASSERT_TRUE(store::CreateLogTable(m_tmp.path() / "site").ok());
        ASSERT_TRUE(store::CreateDnsTable(m_tmp.path()).ok());
        m_db = Open();
        options.dnsServers = s_dns->server();
        // Codes and names are paired by position: "de" with "Germany" and "com" with "Commercial".
        // A suffix missing from the list, such as xy, ends up as "[Unknown]".
        options.countryCodes = {"de", "fr", "com"};
        options.countryNames = {"Germany", "France", "Commercial"};
    }

    // Opens a memory database with the site's log table attached as log_db and the DNS table as
    // dns_db. It uses EXPECT rather than ASSERT, since gtest's ASSERT cannot be used in a function
    // that returns a value.
    Database Open() {
        auto db = Database::Open(":memory:");
        EXPECT_TRUE(db.ok());
        EXPECT_TRUE(store::OpenOrUpgradeTable(*db, store::Table::Log, m_tmp.path() / "site").ok());
        EXPECT_TRUE(store::OpenOrUpgradeTable(*db, store::Table::Dns, m_tmp.path()).ok());
        return std::move(*db);
    }

    // Address hits as the import stores them: "??" unless the country-by-address database
    // gave them a country.
    void AddHits(const std::string& address, int count, const std::string& domain = "??",
                 const std::string& country = "[Unknown]") {
        // The parameters are ?1 address, ?2 file name, ?3 domain and ?4 country. Each hit gets its
        // own file name, e.g. count 3 gives /page0, /page1 and /page2.
        auto st = m_db.MustPrepare(
            "INSERT INTO log_db.LOG (USER_NAME, DOMAIN_COUNTRY, COUNTRY_NAME, FILE_NAME, "
            "IS_IPADDRESS) VALUES (?1, ?3, ?4, ?2, 1)");
        for (int i = 0; i < count; ++i) {
            st.Reset();
            st.Bind(1, address)
                .Bind(2, "/page" + std::to_string(i))
                .Bind(3, domain)
                .Bind(4, country)
                .Run();
        }
    }
    void Cache(const std::string& address, const std::string& host) {
        // The cache row is written directly, as an earlier pass would leave it.
        m_db.MustPrepare("INSERT INTO dns_db.DNS VALUES (?1, ?2)")
            .Bind(1, address)
            .Bind(2, host)
            .Run();
    }

    // Hits by their current USER_NAME, read on a fresh connection (so only committed rows).
    std::map<std::string, Hit> Hits() {
        // A second connection sees only committed data. Each key is name#count, e.g. three rows of
        // host-one.example.de give "host-one.example.de#3".
        Database db = Open();
        std::map<std::string, Hit> out;
        auto st = db.MustPrepare(
            "SELECT USER_NAME, DOMAIN_COUNTRY, COUNTRY_NAME, IS_IPADDRESS, count(*) FROM "
            "log_db.LOG "
            "GROUP BY 1, 2, 3, 4");
        while (st.Step())
            out[st.Text(0) + "#" + std::to_string(st.Int64(4))] = {
                st.Text(0), st.Text(1), st.Text(2), static_cast<int>(st.Int64(3))};
        return out;
    }
    std::map<std::string, std::string> CacheRows() {
        // Cache rows are read by address on a fresh connection, so only committed rows appear.
        Database db = Open();
        std::map<std::string, std::string> out;
        auto st = db.MustPrepare("SELECT IP_ADDRESS, HOST_NAME FROM dns_db.DNS");
        while (st.Step()) out[st.Text(0)] = st.Text(1);
        return out;
    }

    // Keeps the last outcome for each address. The onDone and onLookup hooks let a test cancel
    // from inside the pass, and resolver keeps the text given to ResolverInUse.
    struct Recorder : ResolveSink {
        std::map<std::string, RowOutcome> rows;
        std::function<void(const RowOutcome&)> onDone;
        std::function<void(size_t)> onLookup;
        void RowDone(const RowOutcome& o) override {
            rows[o.address] = o;
            if (onDone) onDone(o);
        }
        void LookupStarted(size_t index, const std::string&) override {
            if (onLookup) onLookup(index);
        }
        void ResolverInUse(const std::string& text) override { resolver = text; }
        std::string resolver;
    };

    test::TempDir m_tmp;
    Database m_db;
    ResolveOptions options;
    static std::unique_ptr<test::TempDir> s_dir;
    static std::unique_ptr<test::DnsmasqPeer> s_dns;
};
// The static members need a definition outside the class.
std::unique_ptr<test::TempDir> ResolutionPassTest::s_dir;
std::unique_ptr<test::DnsmasqPeer> ResolutionPassTest::s_dns;

TEST_F(ResolutionPassTest, ResolvesCachesAndRewritesEveryHit) {
    AddHits("10.0.0.1", 3);  // resolved, country from the list
    AddHits("10.0.0.2", 2);  // name without a dot
    AddHits("10.0.0.3", 1);  // domain not in the list
    AddHits("10.9.9.9", 2);  // NXDOMAIN
    AddHits("10.0.0.7", 2);  // cached with a name: no look-up
    AddHits("10.0.0.8", 1);  // cached "Not Resolved", skipped
    Cache("10.0.0.7", "cached.example.COM");
    Cache("10.0.0.8", kNotResolved);

    // The cached addresses are loaded too, so the count is 6, not 4.
    auto addresses = LoadUnresolvedAddresses(m_db);
    ASSERT_TRUE(addresses.ok());
    ASSERT_EQ(addresses->size(), 6u);

    Recorder sink;
    NullProgress progress;
    auto result = RunResolutionPass(m_db, *addresses, options, progress, &sink);
    ASSERT_TRUE(result.ok()) << result.status().message();
    EXPECT_EQ(result->rows, 6);
    EXPECT_EQ(result->resolved, 4);
    EXPECT_EQ(result->notResolved, 2);
    EXPECT_EQ(result->lookedUp, 4);
    EXPECT_EQ(result->hitsUpdated, 8);

    std::map<std::string, Hit> want = {
        {"host-one.example.de#3", {"host-one.example.de", "de", "Germany", 0}},
        {"gateway#2", {"gateway", "", "[Unknown]", 0}},
        {"mail.example.xy#1", {"mail.example.xy", "xy", "[Unknown]", 0}},
        {"10.9.9.9#2", {"10.9.9.9", "??", "[Unknown]", 1}},
        {"cached.example.COM#2", {"cached.example.COM", "com", "Commercial", 0}},
        {"10.0.0.8#1", {"10.0.0.8", "??", "[Unknown]", 1}},
    };
    auto hits = Hits();
    ASSERT_EQ(hits.size(), want.size());
    for (auto& [key, hit] : want) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(hits.count(key));
        EXPECT_EQ(hits[key].domain, hit.domain);
        EXPECT_EQ(hits[key].country, hit.country);
        EXPECT_EQ(hits[key].isIp, hit.isIp);
    }
    std::map<std::string, std::string> cache = {
        {"10.0.0.1", "host-one.example.de"}, {"10.0.0.2", "gateway"},
        {"10.0.0.3", "mail.example.xy"},     {"10.9.9.9", "Not Resolved"},
        {"10.0.0.7", "cached.example.COM"},  {"10.0.0.8", "Not Resolved"}};
    EXPECT_EQ(CacheRows(), cache);

    EXPECT_EQ(sink.rows["10.0.0.8"].hostName, "Not Resolved");
    EXPECT_FALSE(sink.rows["10.0.0.8"].lookedUp);
    EXPECT_EQ(sink.rows["10.0.0.8"].mark, RowMark::kNotResolved);
    EXPECT_FALSE(sink.rows["10.0.0.7"].lookedUp);
    EXPECT_EQ(sink.rows["10.0.0.7"].updated, 2);
    EXPECT_EQ(sink.rows["10.0.0.1"].mark, RowMark::kResolved);
    EXPECT_EQ(sink.rows["10.9.9.9"].mark, RowMark::kNotResolved);
}

// A name found for an address keeps the country the database gave the address; the name's
// suffix decides for addresses the database did not know, and for all with the setting off.
TEST_F(ResolutionPassTest, FoundNamesKeepTheAddressCountry) {
    for (bool byAddress : {true, false}) {
        SCOPED_TRACE(byAddress ? "on" : "off");
        // Both tables are emptied, so the second round starts like the first, with no cache row to
        // skip the look-up.
        ASSERT_TRUE(m_db.Exec("DELETE FROM log_db.LOG; DELETE FROM dns_db.DNS").ok());
        AddHits("10.0.0.5", 2, "uk", "United Kingdom");  // shop.example.com
        AddHits("10.0.0.1", 1);                          // host-one.example.de
        options.countryByAddress = byAddress;
        NullProgress progress;
        auto result = RunResolutionPass(m_db, {"10.0.0.5", "10.0.0.1"}, options, progress);
        ASSERT_TRUE(result.ok()) << result.status().message();
        auto hits = Hits();
        ASSERT_TRUE(hits.count("shop.example.com#2"));
        const Hit& shop = hits["shop.example.com#2"];
        // With the setting on, the stored "uk" stays; with it off, the com suffix of
        // shop.example.com decides.
        EXPECT_EQ(shop.domain, byAddress ? "uk" : "com");
        EXPECT_EQ(shop.country, byAddress ? "United Kingdom" : "Commercial");
        EXPECT_EQ(shop.isIp, 0);
        ASSERT_TRUE(hits.count("host-one.example.de#1"));
        EXPECT_EQ(hits["host-one.example.de#1"].domain, "de");
        EXPECT_EQ(hits["host-one.example.de#1"].country, "Germany");
    }
}

TEST_F(ResolutionPassTest, WithoutSkippingCachedFailuresAreTriedAgain) {
    options.dontDoUnresolved = false;
    AddHits("10.0.0.4", 2);
    AddHits("10.9.9.8", 1);
    Cache("10.0.0.4", kNotResolved);
    Cache("10.9.9.8", kNotResolved);
    Recorder sink;
    NullProgress progress;
    auto result = RunResolutionPass(m_db, {"10.0.0.4", "10.9.9.8"}, options, progress, &sink);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->lookedUp, 2);
    auto cache = CacheRows();
    EXPECT_EQ(cache["10.0.0.4"], "late.example.fr");
    EXPECT_EQ(cache["10.9.9.8"], "Not Resolved");
    EXPECT_TRUE(Hits().count("late.example.fr#2"));
}

TEST_F(ResolutionPassTest, TextsThatAreNoAddressCountAsNotResolved) {
    AddHits("010.0.0.1", 1);
    AddHits("1.2.3", 1);
    NullProgress progress;
    auto result = RunResolutionPass(m_db, {"010.0.0.1", "1.2.3"}, options, progress);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->notResolved, 2);
    EXPECT_EQ(result->lookedUp, 0);
    EXPECT_EQ(CacheRows()["1.2.3"], "Not Resolved");
}

// With no server answering, nothing is learnt about the addresses: no cache row is written
// (a later pass asks again), no hit changes, and the pass stops early with a message that
// names the servers.
TEST_F(ResolutionPassTest, NoServerAnsweringCachesNothingAndStops) {
    // These are three servers that give no usable answer: a closed port, a socket that never
    // replies, and one that replies only with SERVFAIL.
    test::SilentUdpPeer silent;
    // A resolver whose own upstream is down answers, but only with SERVFAIL: that is no
    // answer about any address.
    test::ServfailUdpPeer servfail;
    struct Case {
        const char* what;
        std::string servers;
    } cases[] = {
        {"refused", "127.0.0.1:" + std::to_string(test::ClosedUdpPort())},
        {"silent", silent.server()},
        {"server failure", servfail.server()},
    };
    // Twenty addresses make stopping early visible, since started must stay under 20.
    std::vector<std::string> list;
    for (int i = 1; i <= 20; ++i) {
        list.push_back("10.1.0." + std::to_string(i));
        AddHits(list.back(), 1);
    }
    // The same 20 hits are reused for every case, which the checks below require to be unchanged
    // after each failed pass.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        options.dnsServers = c.servers;
        // A 1 s time-out and two parallel look-ups keep the silent case short.
        options.dnsTimeoutSeconds = 1;
        options.concurrency = 2;
        Recorder sink;
        int started = 0;
        sink.onLookup = [&](size_t) { ++started; };
        NullProgress progress;
        auto result = RunResolutionPass(m_db, list, options, progress, &sink);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.status().code(), StatusCode::kNetwork);
        // rfind(..., 0) == 0 checks that the message starts with this text.
        EXPECT_EQ(result.status().message().rfind("No DNS server answered: " + c.servers, 0), 0u)
            << result.status().message();
        EXPECT_LT(started, 20);  // it gave up instead of trying every address
        EXPECT_TRUE(CacheRows().empty());
        EXPECT_EQ(Hits().size(), 20u);  // every hit still under its address
        EXPECT_EQ(sink.resolver, c.servers);
    }
    // This shows the SERVFAIL peer really replied, so its case differs from the silent one.
    EXPECT_GT(servfail.answered(), 0);
}

// A SERVFAIL says the server could not ask, not that the address has no name: even while the
// server answers others, nothing is cached for it and the next pass asks again.
TEST_F(ResolutionPassTest, AServerFailureIsNeverCached) {
    test::ServfailUdpPeer dns("250");  // NXDOMAIN for 10.0.0.250, SERVFAIL for the rest
    options.dnsServers = dns.server();
    options.concurrency = 1;
    AddHits("10.0.0.250", 1);
    AddHits("192.0.2.5", 1);
    NullProgress progress;
    auto result = RunResolutionPass(m_db, {"10.0.0.250", "192.0.2.5"}, options, progress);
    ASSERT_TRUE(result.ok()) << result.status().message();
    EXPECT_EQ(result->notResolved, 1);
    EXPECT_EQ(result->unreached, 1);
    EXPECT_EQ(CacheRows(), (std::map<std::string, std::string>{{"10.0.0.250", "Not Resolved"}}));
}

// Without servers of its own the pass names the system's resolver and the servers it reads.
TEST(ResolverText, NamesTheConfiguredServersOrTheSystemsResolver) {
    // Surrounding spaces are trimmed. An empty setting names the system's resolver, with the
    // servers it reads in parentheses when given.
    EXPECT_EQ(ResolverText(" 127.0.0.1:53 "), "127.0.0.1:53");
    EXPECT_EQ(ResolverText("", "127.0.0.53:53"), "the system's resolver (127.0.0.53:53)");
    EXPECT_EQ(ResolverText(""), "the system's resolver");
    EXPECT_EQ(NoServerAnsweredMessage("", "10.0.0.1:53")
                  .rfind("No DNS server answered: the system's resolver (10.0.0.1:53). ", 0),
              0u);
}

// A time-out while the server answers other queries is the address's own failure: cached.
TEST_F(ResolutionPassTest, TimeOutWhileTheServerAnswersOthersIsCached) {
    test::SilentUdpPeer silent;
    test::TempDir dir;
    // dnsmasq answers from its hosts file and sends 192.0.2.* to an upstream that never
    // answers.
    test::DnsmasqPeer dns(dir / "dns", "10.0.0.1 host-one.example.de\n",
                          {"--server=/2.0.192.in-addr.arpa/" +
                           silent.server().replace(silent.server().find(':'), 1, "#")});
    options.dnsServers = dns.server();
    options.dnsTimeoutSeconds = 1;
    options.concurrency = 1;
    AddHits("10.0.0.1", 1);
    AddHits("192.0.2.5", 2);
    AddHits("10.9.9.9", 1);
    NullProgress progress;
    auto result = RunResolutionPass(m_db, {"10.0.0.1", "192.0.2.5", "10.9.9.9"}, options, progress);
    ASSERT_TRUE(result.ok()) << result.status().message();
    EXPECT_EQ(result->resolved, 1);
    EXPECT_EQ(result->notResolved, 2);
    EXPECT_EQ(result->unreached, 0);
    EXPECT_EQ(CacheRows(),
              (std::map<std::string, std::string>{{"10.0.0.1", "host-one.example.de"},
                                                  {"192.0.2.5", "Not Resolved"},
                                                  {"10.9.9.9", "Not Resolved"}}));  // NXDOMAIN
}

TEST_F(ResolutionPassTest, CancelCommitsWhatWasDone) {
    AddHits("10.0.0.7", 2);
    AddHits("10.0.0.1", 2);
    AddHits("10.0.0.2", 2);
    Cache("10.0.0.7", "cached.example.com");
    Recorder sink;
    NullProgress progress;
    // Cancel is requested when the first row finishes, which with concurrency 1 is the cached
    // 10.0.0.7. Its rewrite is committed, the other two keep their addresses, and no cache row is
    // added.
    sink.onDone = [&](const RowOutcome&) { progress.Cancel(); };
    options.concurrency = 1;
    auto result =
        RunResolutionPass(m_db, {"10.0.0.7", "10.0.0.1", "10.0.0.2"}, options, progress, &sink);
    ASSERT_TRUE(result.ok());
    EXPECT_TRUE(result->cancelled);
    auto hits = Hits();
    EXPECT_TRUE(hits.count("cached.example.com#2"));  // committed
    EXPECT_TRUE(hits.count("10.0.0.1#2"));
    EXPECT_TRUE(hits.count("10.0.0.2#2"));
    EXPECT_EQ(CacheRows().size(), 1u);
}

TEST_F(ResolutionPassTest, CancelledLookUpsLeaveNoCacheRow) {
    test::SilentUdpPeer silent;
    options.dnsServers = silent.server();
    // The 30 s time-out on a silent server keeps the look-ups pending, so they end by cancellation
    // rather than by time-out.
    options.dnsTimeoutSeconds = 30;
    AddHits("10.0.0.7", 1);
    AddHits("10.2.0.1", 1);
    AddHits("10.2.0.2", 1);
    Cache("10.0.0.7", "cached.example.com");
    Recorder sink;
    NullProgress progress;
    // Cancels when the look-up with index 2 starts.
    sink.onLookup = [&](size_t index) {
        if (index == 2) progress.Cancel();
    };
    auto result =
        RunResolutionPass(m_db, {"10.0.0.7", "10.2.0.1", "10.2.0.2"}, options, progress, &sink);
    ASSERT_TRUE(result.ok());
    EXPECT_TRUE(result->cancelled);
    EXPECT_TRUE(sink.rows["10.2.0.1"].cancelled);
    EXPECT_TRUE(sink.rows["10.2.0.2"].cancelled);
    // Cancelled addresses stay uncached, so the next pass tries them again.
    EXPECT_EQ(CacheRows(),
              (std::map<std::string, std::string>{{"10.0.0.7", "cached.example.com"}}));
    EXPECT_TRUE(Hits().count("cached.example.com#1"));
}

TEST_F(ResolutionPassTest, EmptyListCommitsNothing) {
    NullProgress progress;
    auto result = RunResolutionPass(m_db, {}, options, progress);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->rows, 0);
    // SQLite refuses BEGIN inside an open transaction, so its success shows the pass left none
    // open.
    EXPECT_TRUE(m_db.Exec("BEGIN").ok());  // no transaction left open
    EXPECT_TRUE(m_db.Exec("COMMIT").ok());
}

TEST(HostRulesTest, DomainAndCountry) {
    // Codes match regardless of case ("DE" for .de), a trailing dot leaves an empty domain, and
    // museum is a domain with no country in the lists.
    std::vector<std::string> codes = {"DE", "fr"}, names = {"Germany", "France"};
    struct Case {
        const char* host;
        const char* domain;
        const char* country;
    } cases[] = {
        {"pc1.provider.DE", "de", "Germany"}, {"a.b.fr", "fr", "France"},
        {"gateway", "", "[Unknown]"},         {"host.example.museum", "museum", "[Unknown]"},
        {"trailing.", "", "[Unknown]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DomainOfHostName(c.host), c.domain) << c.host;
        EXPECT_EQ(CountryOfDomain(DomainOfHostName(c.host), codes, names), c.country) << c.host;
    }
}

}  // namespace
}  // namespace quill::resolve
