// `quillorbit ftp` run as the real program against a pyftpdlib server on loopback.
#include <gtest/gtest.h>

#include "base/paths.h"
#include "server/ftp_peer.h"
#include "support/installed_share.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace quill {
namespace {

// The fixture installs the share, serves a folder whose log-in home is /logs/2026, and adds site
// "shop" with its password read from stdin. TearDown clears QUILLORBIT_SHARE so it does not carry
// over to the next test.
class FtpCli : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::InstallShare(share.path()).ok());
        std::filesystem::create_directories(dir / "served" / "logs" / "2026");
        WriteFile(dir / "served" / "logs" / "day.log",
                  "192.0.2.1 - - [01/Mar/2026:10:15:32 +0000] \"GET /index.html HTTP/1.1\" 200 "
                  "512 \"-\" \"Mozilla/5.0\"\r\n");
        test::FtpPeerOptions po;
        // The home is below the root, so the "/" that pwd prints later shows the program climbing
        // to the root at log-in.
        po.home = "/logs/2026";
        peer = std::make_unique<test::FtpPeer>(dir / "served", po);
        auto add = Run({"sites", "add", "shop", "--http", "www.shop.example", "--ftp",
                        peer->address(), "--user", peer->options().user, "--password-stdin"},
                       peer->options().password + "\n");
        ASSERT_EQ(add.exitCode, 0) << add.err;
    }
    void TearDown() override { unsetenv("QUILLORBIT_SHARE"); }
    test::ProgramResult Run(std::vector<std::string> args, const std::string& input = {}) {
        // Every run uses the same workspace, so the site added in SetUp is seen by every later
        // command.
        args.insert(args.begin(), {"--workspace", (dir / "ws").string()});
        return test::RunProgram(args, input);
    }
    test::TempDir share;
    test::TempDir dir;
    std::unique_ptr<test::FtpPeer> peer;
};

TEST_F(FtpCli, BrowsesMakesAndRemovesDirectories) {
    auto pwd = Run({"ftp", "--site", "shop", "pwd"});
    ASSERT_EQ(pwd.exitCode, 0) << pwd.err;
    EXPECT_EQ(pwd.out, "/\n");
    // Listings mark directories with "d " and indent each name by two blanks.
    auto ls = Run({"ftp", "--site", "shop", "ls", "logs"});
    ASSERT_EQ(ls.exitCode, 0) << ls.err;
    EXPECT_NE(ls.out.find("d "), std::string::npos) << ls.out;
    EXPECT_NE(ls.out.find("  2026\n"), std::string::npos) << ls.out;
    EXPECT_NE(ls.out.find("  day.log\n"), std::string::npos) << ls.out;

    ASSERT_EQ(Run({"ftp", "--site", "shop", "mkdir", "logs/new"}).exitCode, 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "served" / "logs" / "new"));
    ASSERT_EQ(Run({"ftp", "--site", "shop", "rmdir", "logs/new"}).exitCode, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "served" / "logs" / "new"));

    // Removing a missing directory exits with 1 and prints the server's 550 reply.
    auto refused = Run({"ftp", "--site", "shop", "rmdir", "logs/none"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("Ftp Error: 550 "), std::string::npos) << refused.err;
}

TEST_F(FtpCli, GetsAndImportsTheDaysLog) {
    // --import stores the one log line as one hit. The file is saved under the workspace's
    // Logs/shop folder.
    auto get = Run({"ftp", "--site", "shop", "get", "logs/day.log", "--import"});
    ASSERT_EQ(get.exitCode, 0) << get.err;
    EXPECT_TRUE(std::filesystem::exists(dir / "ws" / "Logs" / "shop" / "day.log"));
    EXPECT_NE(get.out.find("1 hits stored"), std::string::npos) << get.out;
    // Importing the same line again counts it as a duplicate.
    auto again = Run({"ftp", "--site", "shop", "get", "logs/day.log", "--import"});
    EXPECT_NE(again.out.find("1 duplicates"), std::string::npos) << again.out;
}

TEST_F(FtpCli, AWrongPasswordIsAConnectionFailure) {
    // The stored password is replaced through stdin. The server's 530 refusal is then reported as
    // a connection failure with exit code 1.
    auto edit = Run({"sites", "edit", "shop", "--password-stdin"}, "wrong\n");
    ASSERT_EQ(edit.exitCode, 0) << edit.err;
    auto ls = Run({"ftp", "--site", "shop", "ls"});
    EXPECT_EQ(ls.exitCode, 1);
    EXPECT_NE(ls.err.find("Connection Failed with message: 530 "), std::string::npos) << ls.err;
}

TEST_F(FtpCli, TheSecurityOptionIsKeptPerSite) {
    // A new site starts with plain security.
    auto list = Run({"sites", "list"});
    EXPECT_NE(list.out.find("security=plain"), std::string::npos) << list.out;
    ASSERT_EQ(Run({"sites", "edit", "shop", "--security", "ftps"}).exitCode, 0);
    list = Run({"sites", "list"});
    EXPECT_NE(list.out.find("security=ftps"), std::string::npos) << list.out;
    // The plain server refuses AUTH TLS, so the session does not go on in the clear.
    auto ls = Run({"ftp", "--site", "shop", "ls"});
    EXPECT_EQ(ls.exitCode, 1);
    EXPECT_NE(ls.err.find("Connection Failed with message: "), std::string::npos) << ls.err;
    // An unknown security value is refused with exit code 2, unlike the 1 of commands that fail.
    EXPECT_EQ(Run({"sites", "edit", "shop", "--security", "telnet"}).exitCode, 2);
}

}  // namespace
}  // namespace quill
