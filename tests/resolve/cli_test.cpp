// The resolve, dns and whois commands, run as the real program against loopback peers.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "base/paths.h"
#include "resolve/peers.h"
#include "store/schema.h"
#include "support/hit_writer.h"
#include "support/installed_share.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace quill {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh share folder and workspace, while one dnsmasq peer, knowing two reverse
// names, serves the whole suite.
class ResolveCli : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = std::make_unique<test::TempDir>();
        s_dns = std::make_unique<test::DnsmasqPeer>(s_dir->path() / "dns",
                                                    "10.0.0.1 host-one.example.de\n"
                                                    "10.0.0.2 gateway\n");
    }
    // The peer is stopped before its folder is removed, because its files live inside s_dir.
    static void TearDownTestSuite() {
        s_dns.reset();
        s_dir.reset();
    }
    void SetUp() override {
        // The share gets a single country row for 'de', which later names the country of hosts
        // ending in '.de'.
        ASSERT_TRUE(test::InstallShare(share.path(), "('de','Germany',NULL)").ok());
        auto add = Run({"sites", "add", "shop", "--http", "h", "--ftp", "f", "--user", "u"});
        ASSERT_EQ(add.exitCode, 0) << add.err;
        // Makes the suite's dnsmasq the default, so a resolve without --dns-servers asks it.
        ASSERT_EQ(Run({"settings", "set", "DnsServers", s_dns->server()}).exitCode, 0);
    }
    // Unsets QUILLORBIT_SHARE so the next test starts without it.
    void TearDown() override { unsetenv("QUILLORBIT_SHARE"); }

    // Prepends --workspace so every command works on this test's own workspace.
    test::ProgramResult Run(std::vector<std::string> args, const std::string& input = {}) {
        args.insert(args.begin(), {"--workspace", ws.path().string()});
        return test::RunProgram(args, input);
    }
    // Opens the log database the program keeps for site 'shop' inside the workspace.
    store::Database Site() {
        auto db = store::Database::Open(ws / "Data" / "shop" / "log.dat");
        EXPECT_TRUE(db.ok());
        return std::move(*db);
    }
    // Opens the DNS cache that resolve fills; it sits in Data and not in a site's folder.
    store::Database Dns() {
        auto db = store::Database::Open(ws / "Data" / "dns.dat");
        EXPECT_TRUE(db.ok());
        return std::move(*db);
    }
    void AddHits(const std::string& address, int count) {
        store::Database db = Site();
        test::HitWriter hits(db);
        for (int i = 0; i < count; ++i)
            hits.Add(test::Hit{}
                         .User(address)
                         .Domain("??")
                         .Country("[Unknown]")
                         .File("/p" + std::to_string(i))
                         .Ip());
    }

    test::TempDir share;
    test::TempDir ws;
    static std::unique_ptr<test::TempDir> s_dir;
    static std::unique_ptr<test::DnsmasqPeer> s_dns;
};
std::unique_ptr<test::TempDir> ResolveCli::s_dir;
std::unique_ptr<test::DnsmasqPeer> ResolveCli::s_dns;

TEST_F(ResolveCli, ResolveRewritesTheSiteAndFillsTheCache) {
    AddHits("10.0.0.1", 3);
    AddHits("10.0.0.2", 1);
    AddHits("10.7.7.7", 2);
    auto r = Run({"resolve", "--site", "shop"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("3 Unresolved addresses"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("2 resolved, 1 not resolved (3 looked up), 4 hits updated"),
              std::string::npos)
        << r.out;
    store::Database site = Site();
    // The '.de' suffix of the name matches the share's 'de' row, so all three hits get that
    // country and lose their address flag.
    EXPECT_EQ(*site.QueryInt("SELECT count(*) FROM LOG WHERE USER_NAME = 'host-one.example.de' "
                             "AND DOMAIN_COUNTRY = 'de' AND COUNTRY_NAME = 'Germany' AND "
                             "IS_IPADDRESS = 0"),
              3);
    // A name with no dot has no country suffix, so the domain stays empty and the country stays
    // '[Unknown]'.
    EXPECT_EQ(*site.QueryInt("SELECT count(*) FROM LOG WHERE USER_NAME = 'gateway' AND "
                             "DOMAIN_COUNTRY = '' AND COUNTRY_NAME = '[Unknown]'"),
              1);
    // A failed look-up is cached with the text 'Not Resolved' instead of being left out.
    EXPECT_EQ(*Dns().QueryString("SELECT HOST_NAME FROM DNS WHERE IP_ADDRESS = '10.7.7.7'"),
              "Not Resolved");

    // A second run finds nothing new to look up: the failure is cached and skipped.
    r = Run({"resolve", "--site", "shop"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("0 resolved, 1 not resolved (0 looked up)"), std::string::npos) << r.out;

    // Bad arguments exit with 2, unlike the 1 of a pass that ran and failed in the next test.
    EXPECT_EQ(Run({"resolve", "--site", "nobody"}).exitCode, 2);
    EXPECT_EQ(Run({"resolve", "--site", "shop", "--concurrency", "0"}).exitCode, 2);
    // The servers given on the command line follow the DnsServers setting's rule.
    for (const char* servers : {"dns.example", "127.0.0.1:0", "127.0.0.1:70000", "1.2.3"}) {
        // Each text breaks the rule in its own way: a name instead of an address, port 0, a port
        // above 65535, and an address with only three parts.
        r = Run({"resolve", "--site", "shop", "--dns-servers", servers});
        EXPECT_EQ(r.exitCode, 2) << servers;
        EXPECT_NE(r.err.find("--dns-servers"), std::string::npos) << r.err;
    }
}

// With no server answering the pass says so, exits non-zero and caches nothing.
TEST_F(ResolveCli, NoServerAnsweringIsAnErrorAndCachesNothing) {
    AddHits("10.7.7.7", 1);
    AddHits("10.7.7.8", 1);
    // A UDP port with nothing listening, so every query sent there goes unanswered.
    const std::string refused = "127.0.0.1:" + std::to_string(test::ClosedUdpPort());
    auto r = Run({"resolve", "--site", "shop", "--dns-servers", refused});
    // The arguments are valid but the pass itself failed, hence 1 and not 2.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("No DNS server answered: " + refused), std::string::npos) << r.err;
    // Failures caused by an unreachable server are not stored as 'Not Resolved', so a later pass
    // does not skip them.
    EXPECT_EQ(*Dns().QueryInt("SELECT count(*) FROM DNS"), 0);

    // The next pass, with a server that answers, looks them up again.
    r = Run({"resolve", "--site", "shop"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The suite's peer knows neither address, so both are looked up and both fail.
    EXPECT_NE(r.out.find("0 resolved, 2 not resolved (2 looked up)"), std::string::npos) << r.out;
}

// A pass killed part-way keeps the answers and hit rewrites it committed; the next pass goes
// on with the addresses that are left.
TEST_F(ResolveCli, KilledPassKeepsCommittedAnswers) {
    test::SilentUdpPeer silent;
    test::TempDir dir;
    std::string upstream = silent.server();
    // dnsmasq's --server option takes the port after '#', so the colon of host:port is replaced.
    upstream.replace(upstream.find(':'), 1, "#");
    // 10.0.0.1 is answered at once; 192.0.2.* goes to an upstream that never answers, so each
    // of those look-ups waits for its one-second time-out.
    test::DnsmasqPeer slow(dir / "dns", "10.0.0.1 host-one.example.de\n",
                           {"--server=/2.0.192.in-addr.arpa/" + upstream});
    AddHits("10.0.0.1", 3);
    // Forty slow addresses behind one quick one: with concurrency 1 and a one-second time-out the
    // pass takes tens of seconds, which leaves time to catch it right after its first commit.
    for (int i = 1; i <= 40; ++i) AddHits("192.0.2." + std::to_string(i), 1);

    const fs::path out = dir / "resolve.txt";
    // Runs the program as a child with its output going to out, so the test can kill it mid-pass.
    int pid =
        test::SpawnProgram({"--workspace", ws.path().string(), "resolve", "--site", "shop",
                            "--dns-servers", slow.server(), "--timeout", "1", "--concurrency", "1"},
                           out);
    ASSERT_GT(pid, 0);
    // Kill it as soon as a batch is committed.
    bool killed = false;
    // Polls every 50 ms for at most 1200 rounds, about a minute; if the child exits on its own
    // first, the loop ends with killed still false.
    for (int i = 0; i < 1200 && !killed; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        // A failed count reads as 0, so polling just goes on.
        if (Dns().QueryInt("SELECT count(*) FROM DNS").value_or(0) > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            // Only a death by signal counts; a child that exited just before the kill fails the
            // assertion below.
            killed = WIFSIGNALED(status);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ASSERT_TRUE(killed) << "the pass ended before it could be killed";
    EXPECT_EQ(*Dns().QueryString("SELECT HOST_NAME FROM DNS WHERE IP_ADDRESS = '10.0.0.1'"),
              "host-one.example.de");
    const int64_t cachedBefore = *Dns().QueryInt("SELECT count(*) FROM DNS");
    // Fewer than all 41 addresses were committed before the kill, so the next pass has work left.
    EXPECT_LT(cachedBefore, 41);

    // The next pass asks a server that knows no name: what the killed pass committed is used
    // (10.0.0.1 gets its name from the cache), only the rest is looked up.
    test::DnsmasqPeer empty(dir / "dns2", "");
    auto r = Run({"resolve", "--site", "shop", "--dns-servers", empty.server()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Worked example: with 5 rows cached before, the second pass must report (36 looked up), which
    // shows the committed rows were reused.
    EXPECT_NE(r.out.find("(" + std::to_string(41 - cachedBefore) + " looked up)"),
              std::string::npos)
        << r.out << "cached before: " << cachedBefore;
    // Every address now has a row; the 40 the empty server could not name are stored as failures.
    EXPECT_EQ(*Dns().QueryInt("SELECT count(*) FROM DNS"), 41);
    EXPECT_EQ(*Site().QueryInt("SELECT count(*) FROM LOG WHERE USER_NAME = 'host-one.example.de'"),
              3);
    // The hits of the 40 unresolved addresses keep their address flag.
    EXPECT_EQ(*Site().QueryInt("SELECT count(*) FROM LOG WHERE IS_IPADDRESS = 1"), 40);
}

TEST_F(ResolveCli, DnsExportImportAndCleaning) {
    AddHits("10.7.7.7", 1);
    AddHits("10.0.0.1", 1);
    ASSERT_EQ(Run({"resolve", "--site", "shop"}).exitCode, 0);

    auto ex = Run({"dns", "export"});
    ASSERT_EQ(ex.exitCode, 0) << ex.err;
    auto file = ws / "Data" / "dns.txt";
    EXPECT_NE(ex.out.find("The export file: " + file.string() + " has been created"),
              std::string::npos);
    std::string text;
    ASSERT_TRUE(ReadFile(file, text));
    // Rows come out sorted by address, as address and name separated by a comma, each line ending
    // in CRLF.
    EXPECT_EQ(text, "10.0.0.1,host-one.example.de\r\n10.7.7.7,Not Resolved\r\n");

    auto im = Run({"dns", "import", file.string()});
    ASSERT_EQ(im.exitCode, 0) << im.err;
    EXPECT_NE(im.out.find("2 records will be processed"), std::string::npos) << im.out;
    // Both lines match rows already cached, so the import adds none.
    EXPECT_NE(im.out.find("Items Added: 0"), std::string::npos) << im.out;

    // With no --yes and no input given, the confirmation is not answered and the command exits
    // non-zero.
    EXPECT_NE(Run({"dns", "delete-unresolved"}).exitCode, 0);  // asks: refused without --yes
    auto del = Run({"dns", "delete-unresolved", "--yes"});
    ASSERT_EQ(del.exitCode, 0) << del.err;
    EXPECT_NE(del.out.find("1 records were deleted"), std::string::npos) << del.out;
    auto list = Run({"dns", "list"});
    // Only the resolved row remains; list prints the address and the name separated by a tab.
    EXPECT_EQ(list.out, "10.0.0.1\thost-one.example.de\n");
}

TEST_F(ResolveCli, WhoisFollowsTheReferral) {
    test::WhoisPeer second({"Registrant Name: Holder\r\n"});
    // The first peer answers only with a referral line naming the second, so the command has to
    // follow it to reach the registrant.
    test::WhoisPeer first({"whois server: " + second.server() + "\r\n"});
    auto r = Run({"whois", "example.com", "--server", first.server()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The referral line is printed under the 'Registrar Information:' heading.
    EXPECT_NE(r.out.find("Registrar Information:\nwhois server: " + second.server()),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Registrant Name: Holder"), std::string::npos) << r.out;

    auto refused = Run(
        {"whois", "example.com", "--server", "127.0.0.1:" + std::to_string(test::ClosedTcpPort())});
    EXPECT_EQ(refused.exitCode, 1);
    // A refused connection is reported on standard output under the WSAECONNREFUSED name, with
    // exit code 1.
    EXPECT_NE(refused.out.find("Error WSAECONNREFUSED"), std::string::npos) << refused.out;
}

}  // namespace
}  // namespace quill
