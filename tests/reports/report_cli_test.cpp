// `quillorbit mail`, `quillorbit publish` and `quillorbit docnames` run as the real program
// against real peers on loopback: aiosmtpd, pyftpdlib and python3 -m http.server.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "reports/smtp_peer.h"
#include "server/ftp_peer.h"
#include "support/installed_share.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

namespace quill {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh share install, an FTP peer serving dir/served and an HTTP server serving
// dir/web. It then registers the site shop through the program itself, pointing at both peers, and
// writes a two-file report into the workspace.
class ReportCli : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::InstallShare(share.path()).ok());
        fs::create_directories(dir / "served" / "www");
        ftp = std::make_unique<test::FtpPeer>(dir / "served");
        // Port 0 lets the system pick a free port, and -u keeps Python's output unbuffered so the
        // startup banner is not held back.
        web = std::make_unique<test::PeerProcess>(
            std::vector<std::string>{"/usr/bin/python3", "-u", "-m", "http.server", "0", "--bind",
                                     "127.0.0.1", "--directory", (dir / "web").string()},
            "python3 -m http.server", "Serving HTTP on %*s port %d");
        // This page title is what the docnames test expects autoname to fetch.
        test::WriteTestFile(dir / "web" / "index.html", "<TITLE>Shop Home</TITLE>\n");
        // The password goes in on standard input, not the command line; the trailing newline ends
        // it.
        auto add = Run({"sites", "add", "shop", "--http", web->address(), "--ftp", ftp->address(),
                        "--user", ftp->options().user, "--password-stdin"},
                       ftp->options().password + "\n");
        ASSERT_EQ(add.exitCode, 0) << add.err;
        report = dir / "ws" / "Html" / "shop";
        test::WriteTestFile(report / "default.htm", "<html>report</html>\n");
        test::WriteTestFile(report / "map.gif", std::string("GIF89a\r\n\0", 9));
    }
    // Clears QUILLORBIT_SHARE so the setting does not outlive this test.
    void TearDown() override { unsetenv("QUILLORBIT_SHARE"); }
    test::ProgramResult Run(std::vector<std::string> args, const std::string& input = {}) {
        // Every run is pointed at this test's workspace.
        args.insert(args.begin(), {"--workspace", (dir / "ws").string()});
        return test::RunProgram(args, input);
    }
    test::TempDir share;
    test::TempDir dir;
    fs::path report;
    std::unique_ptr<test::FtpPeer> ftp;
    std::unique_ptr<test::PeerProcess> web;
};

// The mail settings are set first. Mailing with an empty list exits 2, adding a duplicate exits 1
// with a database error, and the list prints name - address, even when the name itself holds a
// dash.
TEST_F(ReportCli, MailsTheReportToTheListOrToTheGivenAddresses) {
    test::SmtpPeer smtp(dir / "smtp");
    for (const auto& [key, value] :
         {std::pair<std::string, std::string>{"OutgoingMailServer", smtp.address()},
          {"ReplyToAddress", "me@shop.example"},
          {"RealName", "Shop Master"}})
        ASSERT_EQ(Run({"settings", "set", key, value}).exitCode, 0);
    auto none = Run({"mail", "--site", "shop"});
    EXPECT_EQ(none.exitCode, 2);
    ASSERT_EQ(Run({"mail", "--site", "shop", "add", "Ann", "ann@x.example"}).exitCode, 0);
    ASSERT_EQ(Run({"mail", "--site", "shop", "add", "Bob - Sales", "bob@x.example"}).exitCode, 0);
    auto dup = Run({"mail", "--site", "shop", "add", "Ann", "ann@x.example"});
    EXPECT_EQ(dup.exitCode, 1);
    EXPECT_NE(dup.err.find("Database Error: "), std::string::npos) << dup.err;
    auto list = Run({"mail", "--site", "shop", "list"});
    EXPECT_EQ(list.out, "Ann - ann@x.example\nBob - Sales - bob@x.example\n");

    auto sent = Run({"mail", "--site", "shop", "--zip"});
    ASSERT_EQ(sent.exitCode, 0) << sent.err;
    EXPECT_NE(sent.err.find("Report Sent"), std::string::npos) << sent.err;
    // The envelope lists the reply-to address first, then the recipients in the order they were
    // added.
    EXPECT_EQ(smtp.Envelope(1),
              (std::vector<std::string>{"me@shop.example", "ann@x.example", "bob@x.example"}));
    auto summary = smtp.Summary(1);
    // With --zip, the first message must hold this exact summary line naming default.zip and
    // map.gif.
    EXPECT_NE(std::find(summary.begin(), summary.end(), "member default.zip map.gif 9 1"),
              summary.end());

    // --to replaces the stored list for this message.
    ASSERT_EQ(Run({"mail", "--site", "shop", "--to", "c@x.example"}).exitCode, 0);
    EXPECT_EQ(smtp.Envelope(2), (std::vector<std::string>{"me@shop.example", "c@x.example"}));

    // An address carrying CR LF is refused with exit 2 before anything is sent, so the message
    // count stays at two.
    auto bad = Run({"mail", "--site", "shop", "--to", "c@x.example\r\nDATA"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("Mail error: "), std::string::npos) << bad.err;
    EXPECT_EQ(smtp.MessageCount(), 2);
}

// A 60-character address is stored and sent whole; a 300-character one is refused with its length
// in the message and leaves the list unchanged.
TEST_F(ReportCli, ALongAddressIsStoredAndMailedWholeAndATooLongOneRefused) {
    test::SmtpPeer smtp(dir / "smtp");
    ASSERT_EQ(Run({"settings", "set", "OutgoingMailServer", smtp.address()}).exitCode, 0);
    ASSERT_EQ(Run({"settings", "set", "ReplyToAddress", "me@shop.example"}).exitCode, 0);
    // 60 characters: a 40-character cut would end in "@example.com", another domain.
    const std::string longAddress = std::string(42, 'l') + "@example.community";
    ASSERT_EQ(longAddress.size(), 60u);
    auto add = Run({"mail", "--site", "shop", "add", "Long", longAddress});
    ASSERT_EQ(add.exitCode, 0) << add.err;
    EXPECT_EQ(Run({"mail", "--site", "shop", "list"}).out, "Long - " + longAddress + "\n");

    const std::string tooLong = std::string(282, 'x') + "@example.community";
    ASSERT_EQ(tooLong.size(), 300u);
    auto refused = Run({"mail", "--site", "shop", "add", "Wide", tooLong});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("The email address has 300 characters; at most 254 are allowed"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(Run({"mail", "--site", "shop", "list"}).out, "Long - " + longAddress + "\n");

    auto sent = Run({"mail", "--site", "shop"});
    ASSERT_EQ(sent.exitCode, 0) << sent.err;
    // The envelope and the To header both carry the whole address.
    EXPECT_EQ(smtp.Envelope(1), (std::vector<std::string>{"me@shop.example", longAddress}));
    auto summary = smtp.Summary(1);
    EXPECT_NE(std::find(summary.begin(), summary.end(), "header To: " + longAddress),
              summary.end());
}

// Publishing without a stored folder exits 2. --set-only stores /www without uploading, and a
// later publish without --dir uses that folder, skips the zip and keeps map.gif byte for byte.
TEST_F(ReportCli, PublishesIntoTheDirectoryItRemembers) {
    auto unset = Run({"publish", "--site", "shop"});
    EXPECT_EQ(unset.exitCode, 2);
    EXPECT_NE(unset.err.find("Not Set (Cannot Publish)"), std::string::npos) << unset.err;
    ASSERT_EQ(Run({"publish", "--site", "shop", "--dir", "/www", "--set-only"}).exitCode, 0);
    EXPECT_FALSE(fs::exists(dir / "served" / "www" / "default.htm"));
    test::WriteTestFile(report / "default.zip", "zip");
    auto pub = Run({"publish", "--site", "shop"});
    ASSERT_EQ(pub.exitCode, 0) << pub.err;
    EXPECT_NE(pub.out.find("Uploading map.gif\n"), std::string::npos) << pub.out;
    EXPECT_NE(pub.out.find("Publish Completed\n"), std::string::npos) << pub.out;
    EXPECT_EQ(test::ReadTestFile(dir / "served" / "www" / "map.gif"),
              std::string("GIF89a\r\n\0", 9));
    EXPECT_EQ(test::ReadTestFile(dir / "served" / "www" / "default.htm"), "<html>report</html>\n");
    EXPECT_FALSE(fs::exists(dir / "served" / "www" / "default.zip"));

    // A folder the server lacks exits 1, with the plain message and the server's 550 reply each on
    // standard error, prefixed with the program name.
    auto missing = Run({"publish", "--site", "shop", "--dir", "/nowhere"});
    EXPECT_EQ(missing.exitCode, 1);
    // Plain words, and the server's reply beside them.
    EXPECT_NE(missing.err.find("The connection failed: The server has no such file or folder"),
              std::string::npos)
        << missing.err;
    EXPECT_NE(missing.err.find("quillorbit: Server reply: 550"), std::string::npos) << missing.err;
}

// Two imported requests give two documents. autoname fetches only the page, titling it from its
// TITLE tag, and names the image by its path. empty needs --yes, and without it exits 1.
TEST_F(ReportCli, NamesDocumentsFromTheSitesServer) {
    const fs::path log = dir / "access.log";
    test::WriteTestFile(
        log,
        "192.0.2.1 - - [01/Mar/2026:10:15:32 +0000] \"GET /index.html HTTP/1.1\" 200 512 "
        "\"-\" \"Mozilla/5.0\"\n"
        "192.0.2.1 - - [01/Mar/2026:10:15:33 +0000] \"GET /logo.gif HTTP/1.1\" 200 99 "
        "\"-\" \"Mozilla/5.0\"\n");
    auto imported = Run({"import", "--site", "shop", log.string()});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    auto build = Run({"docnames", "--site", "shop", "build"});
    ASSERT_EQ(build.exitCode, 0) << build.err;
    EXPECT_EQ(build.out, "2 documents added\n");
    auto named = Run({"docnames", "--site", "shop", "autoname"});
    ASSERT_EQ(named.exitCode, 0) << named.err;
    EXPECT_EQ(named.out, "2 of 2 documents named; 1 pages fetched, 0 did not answer\n");
    EXPECT_EQ(Run({"docnames", "--site", "shop", "list"}).out,
              "/index.html\tShop Home\n/logo.gif\t/logo.gif\n");
    EXPECT_EQ(Run({"docnames", "--site", "shop", "empty"}).exitCode, 1);
    ASSERT_EQ(Run({"docnames", "--site", "shop", "empty", "--yes"}).exitCode, 0);
    EXPECT_EQ(Run({"docnames", "--site", "shop", "list"}).out, "");
}

}  // namespace
}  // namespace quill
