// The resolve, dns and whois commands, run as the real program against loopback peers.
#include <gtest/gtest.h>

#include <memory>

#include "base/paths.h"
#include "resolve/peers.h"
#include "store/schema.h"
#include "support/installed_share.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace quill {
namespace {

class ResolveCli : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = std::make_unique<test::TempDir>();
        s_dns = std::make_unique<test::DnsmasqPeer>(s_dir->path() / "dns",
                                                    "10.0.0.1 host-one.example.de\n"
                                                    "10.0.0.2 gateway\n");
    }
    static void TearDownTestSuite() {
        s_dns.reset();
        s_dir.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(test::InstallShare(share.path(), "('de','Germany',NULL)").ok());
        auto add = Run({"sites", "add", "shop", "--http", "h", "--ftp", "f", "--user", "u"});
        ASSERT_EQ(add.exitCode, 0) << add.err;
        ASSERT_EQ(Run({"settings", "set", "DnsServers", s_dns->server()}).exitCode, 0);
    }
    void TearDown() override { unsetenv("QUILLORBIT_SHARE"); }

    test::ProgramResult Run(std::vector<std::string> args, const std::string& input = {}) {
        args.insert(args.begin(), {"--workspace", ws.path().string()});
        return test::RunProgram(args, input);
    }
    store::Database Site() {
        auto db = store::Database::Open(ws / "Data" / "shop" / "log.dat");
        EXPECT_TRUE(db.ok());
        return std::move(*db);
    }
    store::Database Dns() {
        auto db = store::Database::Open(ws / "Data" / "dns.dat");
        EXPECT_TRUE(db.ok());
        return std::move(*db);
    }
    void AddHits(const std::string& address, int count) {
        store::Database db = Site();
        for (int i = 0; i < count; ++i)
            db.MustPrepare(
                  "INSERT INTO LOG (USER_NAME, DOMAIN_COUNTRY, COUNTRY_NAME, FILE_NAME, "
                  "IS_IPADDRESS) VALUES (?1, '?\?', '[Unknown]', ?2, 1)")
                .Bind(1, address)
                .Bind(2, "/p" + std::to_string(i))
                .Run();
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
    EXPECT_EQ(*site.QueryInt("SELECT count(*) FROM LOG WHERE USER_NAME = 'host-one.example.de' "
                             "AND DOMAIN_COUNTRY = 'de' AND COUNTRY_NAME = 'Germany' AND "
                             "IS_IPADDRESS = 0"),
              3);
    EXPECT_EQ(*site.QueryInt("SELECT count(*) FROM LOG WHERE USER_NAME = 'gateway' AND "
                             "DOMAIN_COUNTRY = '' AND COUNTRY_NAME = '[Unknown]'"),
              1);
    EXPECT_EQ(*Dns().QueryString("SELECT HOST_NAME FROM DNS WHERE IP_ADDRESS = '10.7.7.7'"),
              "Not Resolved");

    // A second run finds nothing new to look up: the failure is cached and skipped.
    r = Run({"resolve", "--site", "shop"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("0 resolved, 1 not resolved (0 looked up)"), std::string::npos) << r.out;

    EXPECT_EQ(Run({"resolve", "--site", "nobody"}).exitCode, 2);
    EXPECT_EQ(Run({"resolve", "--site", "shop", "--concurrency", "0"}).exitCode, 2);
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
    EXPECT_EQ(text, "10.0.0.1,host-one.example.de\r\n10.7.7.7,Not Resolved\r\n");

    auto im = Run({"dns", "import", file.string()});
    ASSERT_EQ(im.exitCode, 0) << im.err;
    EXPECT_NE(im.out.find("2 records will be processed"), std::string::npos) << im.out;
    EXPECT_NE(im.out.find("Items Added: 0"), std::string::npos) << im.out;

    EXPECT_NE(Run({"dns", "delete-unresolved"}).exitCode, 0);  // asks: refused without --yes
    auto del = Run({"dns", "delete-unresolved", "--yes"});
    ASSERT_EQ(del.exitCode, 0) << del.err;
    EXPECT_NE(del.out.find("1 records were deleted"), std::string::npos) << del.out;
    auto list = Run({"dns", "list"});
    EXPECT_EQ(list.out, "10.0.0.1\thost-one.example.de\n");
}

TEST_F(ResolveCli, WhoisFollowsTheReferral) {
    test::WhoisPeer second({"Registrant Name: Holder\r\n"});
    test::WhoisPeer first({"whois server: " + second.server() + "\r\n"});
    auto r = Run({"whois", "example.com", "--server", first.server()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Registrar Information:\nwhois server: " + second.server()),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Registrant Name: Holder"), std::string::npos) << r.out;

    auto refused = Run(
        {"whois", "example.com", "--server", "127.0.0.1:" + std::to_string(test::ClosedTcpPort())});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.out.find("Error WSAECONNREFUSED"), std::string::npos) << refused.out;
}

}  // namespace
}  // namespace quill
