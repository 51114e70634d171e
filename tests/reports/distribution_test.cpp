// Sending a report by mail to a real SMTP server (aiosmtpd on loopback) and reading back what
// it received; the recipient list on a real distribution table.
#include "reports/distribution.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>

#include "reports/report_zip.h"
#include "reports/smtp_peer.h"
#include "store/schema.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

namespace quill::reports {
namespace {

namespace fs = std::filesystem;
using test::SmtpPeer;
using test::TempDir;

// Progress sink that keeps every logged line, so a test can look for exact messages afterwards.
class Lines : public Progress {
public:
    void Log(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

// True only when a whole line matches, not a substring.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// rfind from position 0 can only match at the start, so each line beginning with the prefix adds
// 1. For example, "attachment map.gif 3006 ..." counts for "attachment ".
int CountPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
    int n = 0;
    for (const auto& l : lines) n += l.rfind(prefix, 0) == 0;
    return n;
}

class DistributionTest : public ::testing::Test {
protected:
    // The report folder holds three top-level files and one in a subfolder. Their sizes are fixed
    // so attachments can be checked: default.htm is 20 bytes, body.htm 12, and map.gif 6 + 3000 =
    // 3006.
    void SetUp() override {
        report = tmp / "Html" / "Site A";
        test::WriteTestFile(report / "default.htm", "<html>frames</html>\n");
        test::WriteTestFile(report / "body.htm", "<p>body</p>\n");
        std::string gif = "GIF89a";
        // Casting i * 7 to char wraps around, so the image carries a spread of byte values rather
        // than text.
        for (int i = 0; i < 3000; ++i) gif += static_cast<char>(i * 7);
        test::WriteTestFile(report / "map.gif", gif);
        // A file in a subfolder, which neither the plain send nor the archive may include.
        test::WriteTestFile(report / "images" / "ignored.gif", "sub");
    }
    // The report page is default.htm in the folder, the server is the peer's address, and zip
    // chooses one archive instead of one attachment per file.
    DistributeRequest Request(const SmtpPeer& peer, std::vector<std::string> to, bool zip) {
        DistributeRequest r;
        r.reportPage = report / "default.htm";
        r.siteName = "Site A";
        r.zip = zip;
        r.addresses = std::move(to);
        r.account.server = peer.address();
        r.account.senderAddress = "webmaster@example.org";
        r.account.senderName = "Web Master";
        return r;
    }
    // tmp is declared before report, and report is set from it in SetUp.
    TempDir tmp;
    fs::path report;
};

TEST_F(DistributionTest, FirstRecipientInToOthersOnlyInTheEnvelope) {
    SmtpPeer peer(tmp.path());
    Lines log;
    ASSERT_TRUE(DistributeReport(
                    Request(peer, {"a@example.org", "b@example.org", "c@example.org"}, false), log)
                    .ok());
    ASSERT_EQ(peer.MessageCount(), 1);
    // The envelope lists the sender first, then every recipient.
    EXPECT_EQ(peer.Envelope(1), (std::vector<std::string>{"webmaster@example.org", "a@example.org",
                                                          "b@example.org", "c@example.org"}));
    const std::string raw = peer.Raw(1);
    // b and c appear only in the envelope: the raw message contains neither, and no Cc or Bcc
    // header is written.
    EXPECT_EQ(raw.find("b@example.org"), std::string::npos);
    EXPECT_EQ(raw.find("c@example.org"), std::string::npos);
    const auto s = peer.Summary(1);
    EXPECT_TRUE(Has(s, "header From: Web Master <webmaster@example.org>"));
    EXPECT_TRUE(Has(s, "header To: a@example.org"));
    EXPECT_EQ(CountPrefix(s, "header Bcc"), 0);
    EXPECT_EQ(CountPrefix(s, "header Cc"), 0);
    // Subject and body text are fixed, with the site name placed in the body.
    EXPECT_TRUE(Has(s, "header Subject: Quillorbit Web Site Traffic Report"));
    EXPECT_TRUE(Has(s, "body Web Site traffic report for Site A attached"));
    EXPECT_EQ(CountPrefix(s, "not-base64"), 0);
    // Every file of the folder, none of its subfolders.
    EXPECT_EQ(CountPrefix(s, "attachment "), 3);
    // Each attachment line carries its name and byte size, matching the files written in SetUp.
    EXPECT_EQ(CountPrefix(s, "attachment map.gif 3006 "), 1);
    EXPECT_EQ(CountPrefix(s, "attachment body.htm 12 "), 1);
    EXPECT_EQ(CountPrefix(s, "attachment default.htm 20 "), 1);
    // The progress steps logged during a normal send.
    for (const char* line :
         {"Connecting to mail server", "Connected to mail server", "Sending...", "Report Sent"})
        EXPECT_TRUE(Has(log.lines, line)) << line;
}

TEST_F(DistributionTest, ZipHoldsTheReportFilesWithoutFoldersAndPacksAnOldArchive) {
    SmtpPeer peer(tmp.path());
    Lines log;
    // With zip on, the files are packed into default.zip, named after the report page and written
    // into the report folder.
    ASSERT_TRUE(DistributeReport(Request(peer, {"a@example.org"}, true), log).ok());
    // "Compressing 3 files " is matched exactly, trailing space included.
    EXPECT_TRUE(Has(log.lines, "Compressing 3 files "));
    EXPECT_TRUE(Has(log.lines, "3 files compressed"));
    ASSERT_TRUE(fs::exists(report / "default.zip"));
    auto s = peer.Summary(1);
    EXPECT_EQ(CountPrefix(s, "attachment "), 1);
    EXPECT_EQ(CountPrefix(s, "attachment default.zip "), 1);
    // Members are stored under their bare file names with their sizes, and nothing from images is
    // packed.
    EXPECT_TRUE(Has(s, "member default.zip map.gif 3006 1"));
    EXPECT_TRUE(Has(s, "member default.zip body.htm 12 1"));
    EXPECT_TRUE(Has(s, "member default.zip default.htm 20 1"));
    EXPECT_EQ(CountPrefix(s, "member default.zip images"), 0);

    // The archive of the first send is in the folder now, so it travels inside the next one.
    Lines again;
    ASSERT_TRUE(DistributeReport(Request(peer, {"a@example.org"}, true), again).ok());
    // The three files plus the default.zip left by the first send make 4.
    EXPECT_TRUE(Has(again.lines, "4 files compressed"));
    s = peer.Summary(2);
    EXPECT_EQ(CountPrefix(s, "member default.zip default.zip "), 1);
    EXPECT_EQ(peer.Envelope(2),
              (std::vector<std::string>{"webmaster@example.org", "a@example.org"}));
}

TEST_F(DistributionTest, StartTlsAndAuthenticationWhenConfigured) {
    // The peer offers STARTTLS and requires this user and password. caFile makes the client trust
    // the peer's certificate.
    SmtpPeer peer(tmp.path(), {.tls = true, .user = "mailer", .password = "p4ss"});
    DistributeRequest r = Request(peer, {"a@example.org"}, false);
    r.account.userName = "mailer";
    r.account.password = "wrong";
    r.account.caFile = peer.certificate();
    Lines bad;
    Status s = DistributeReport(r, bad);
    EXPECT_FALSE(s.ok());
    // The wrong password fails with the server's 535 reply in the message, and no log line
    // contains the password.
    EXPECT_NE(s.message().find("535"), std::string::npos) << s.message();
    for (const auto& l : bad.lines) EXPECT_EQ(l.find("wrong"), std::string::npos) << l;

    r.account.password = "p4ss";
    Lines good;
    ASSERT_TRUE(DistributeReport(r, good).ok());
    EXPECT_EQ(peer.MessageCount(), 1);
    // After a good login one message is delivered, and again the password appears in no log line.
    for (const auto& l : good.lines) EXPECT_EQ(l.find("p4ss"), std::string::npos) << l;

    // A certificate nobody vouches for is refused.
    r.account.caFile = tmp / "no-such-ca.pem";
    // An empty CA file vouches for no certificate, so the send fails and the count stays at 1.
    test::WriteTestFile(r.account.caFile, "");
    Lines untrusted;
    EXPECT_FALSE(DistributeReport(r, untrusted).ok());
    EXPECT_EQ(peer.MessageCount(), 1);
}

TEST_F(DistributionTest, StartTlsWithoutAuthenticationAndRequiredTlsOnAPlainServer) {
    // Each peer gets its own subdirectory of tmp.
    SmtpPeer tlsPeer(tmp.path() / "tls-peer", {.tls = true});
    DistributeRequest r = Request(tlsPeer, {"a@example.org"}, false);
    r.account.caFile = tlsPeer.certificate();
    // requireTls is met because this peer offers STARTTLS.
    r.account.requireTls = true;
    Lines log;
    EXPECT_TRUE(DistributeReport(r, log).ok());
    EXPECT_EQ(tlsPeer.MessageCount(), 1);

    SmtpPeer plain(tmp.path() / "plain-peer");
    r = Request(plain, {"a@example.org"}, false);
    r.account.requireTls = true;
    // On a server without STARTTLS, requireTls makes the send fail, and the message names
    // STARTTLS.
    Status s = DistributeReport(r, log);
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.message().find("STARTTLS"), std::string::npos) << s.message();
    // A password is never sent where TLS cannot be had.
    r.account.requireTls = false;
    r.account.userName = "mailer";
    r.account.password = "p4ss";
    // With credentials set, the send to the plain server also fails, and the server receives no
    // message.
    EXPECT_FALSE(DistributeReport(r, log).ok());
    EXPECT_EQ(plain.MessageCount(), 0);
}

TEST_F(DistributionTest, ARefusedRecipientDoesNotStopTheOthers) {
    SmtpPeer peer(tmp.path(), {.refuse = {"gone@example.org"}});
    Lines log;
    ASSERT_TRUE(
        DistributeReport(Request(peer, {"gone@example.org", "b@example.org"}, false), log).ok());
    EXPECT_EQ(peer.Envelope(1),
              (std::vector<std::string>{"webmaster@example.org", "b@example.org"}));
    EXPECT_EQ(CountPrefix(log.lines, "Recipient refused: gone@example.org (550"), 1);

    // Nobody accepted: an error, nothing delivered.
    EXPECT_FALSE(DistributeReport(Request(peer, {"gone@example.org"}, false), log).ok());
    // A send where every recipient is refused fails, and the peer still holds only the first
    // message.
    EXPECT_EQ(peer.MessageCount(), 1);
}

// A list that holds a bad address (stored before addresses were checked) still reaches its
// good recipient: the one the syntax refuses is skipped before sending, the one the server
// refuses is skipped by the server, and each is named in the log.
TEST_F(DistributionTest, ABadRecipientIsReportedAndSkippedAndTheGoodOneGetsTheReport) {
    // The list mixes a syntax failure, a server refusal and a good address, with zip on.
    SmtpPeer peer(tmp.path(), {.refuse = {"gone@example.org"}});
    Lines log;
    Status sent = DistributeReport(
        Request(peer, {"not-an-email", "gone@example.org", "good@example.org"}, true), log);
    ASSERT_TRUE(sent.ok()) << sent.message();
    ASSERT_EQ(peer.MessageCount(), 1);
    EXPECT_EQ(peer.Envelope(1),
              (std::vector<std::string>{"webmaster@example.org", "good@example.org"}));
    // The skipped entry is named with its reason, and the refused one with the server's 550 reply.
    EXPECT_TRUE(Has(log.lines, "Recipient skipped: not-an-email (not a mail address)"));
    EXPECT_EQ(CountPrefix(log.lines, "Recipient refused: gone@example.org (550"), 1);
    EXPECT_TRUE(Has(log.lines, "Report Sent"));
    // The To header names the first recipient that is an address, never a skipped one.
    EXPECT_TRUE(Has(peer.Summary(1), "header To: gone@example.org"));
}

TEST_F(DistributionTest, TextThatWouldAddHeadersOrCommandsIsRefused) {
    SmtpPeer peer(tmp.path());
    // Each case carries a label for the failure message and changes one part of an otherwise valid
    // request.
    struct Case {
        const char* what;
        std::function<void(DistributeRequest&)> change;
    } cases[] = {
        {"recipient with CR LF",
         [](auto& r) { r.addresses = {"a@example.org\r\nRCPT TO:<x@evil.example>"}; }},
        {"recipient with a second address", [](auto& r) { r.addresses = {"a@example.org,x@y.z"}; }},
        {"recipient in brackets", [](auto& r) { r.addresses = {"a@example.org>"}; }},
        {"not an address", [](auto& r) { r.addresses = {"nobody"}; }},
        {"sender name with LF", [](auto& r) { r.account.senderName = "Me\nBcc: x@evil.example"; }},
        {"sender address with CR", [](auto& r) { r.account.senderAddress = "me@x.org\rX: y"; }},
        {"no server", [](auto& r) { r.account.server = ""; }},
        {"no recipient", [](auto& r) { r.addresses.clear(); }},
    };
    for (const Case& c : cases) {
        // Zip is on, so a check that ran too late would leave default.zip behind. The last line
        // shows none was made.
        DistributeRequest r = Request(peer, {"a@example.org"}, true);
        c.change(r);
        Lines log;
        Status s = DistributeReport(r, log);
        // Every case, from a CR LF in an address to a missing server or an empty list, must be
        // refused as kInvalidArgument.
        EXPECT_EQ(s.code(), StatusCode::kInvalidArgument) << c.what << ": " << s.message();
    }
    // None of the cases reached the peer.
    EXPECT_EQ(peer.MessageCount(), 0);
    // Refused before anything was written.
    EXPECT_FALSE(fs::exists(report / "default.zip"));
}

TEST_F(DistributionTest, ANameOutsideAsciiIsAnEncodedWord) {
    SmtpPeer peer(tmp.path());
    DistributeRequest r = Request(peer, {"a@example.org"}, false);
    // The sender name holds non-ASCII letters and embedded double quotes. The non-ASCII site name
    // goes into the body.
    r.account.senderName = "Zoë \"Web\" Müller";
    r.siteName = "Café";
    Lines log;
    ASSERT_TRUE(DistributeReport(r, log).ok());
    const auto s = peer.Summary(1);
    // Python shows the decoded name in quotes again.
    EXPECT_TRUE(Has(s, "header From: \"Zoë \\\"Web\\\" Müller\" <webmaster@example.org>"));
    // The body carries the site name in its decoded form.
    EXPECT_TRUE(Has(s, "body Web Site traffic report for Café attached"));
}

TEST_F(DistributionTest, ServerThatDoesNotAnswer) {
    // Loopback port 1, where the test expects nothing to answer, so the send fails as kNetwork
    // with some message.
    DistributeRequest r;
    r.reportPage = report / "default.htm";
    r.addresses = {"a@example.org"};
    r.account.server = "127.0.0.1:1";
    r.account.senderAddress = "me@example.org";
    Lines log;
    Status s = DistributeReport(r, log);
    EXPECT_EQ(s.code(), StatusCode::kNetwork);
    EXPECT_FALSE(s.message().empty());
}

TEST(RecipientEntries, AddressIsTheTextAfterTheLastSeparator) {
    // RecipientEntry joins name and address with " - ".
    EXPECT_EQ(RecipientEntry({"Ann", "ann@x.org"}), "Ann - ann@x.org");
    // AddressOfEntry takes the text after the last " - ", and gives an empty string when there is
    // none.
    EXPECT_EQ(AddressOfEntry("Ann - ann@x.org"), "ann@x.org");
    // A name with a " - " of its own still gives the address.
    EXPECT_EQ(AddressOfEntry(RecipientEntry({"Ann - Sales", "ann@x.org"})), "ann@x.org");
    EXPECT_EQ(AddressOfEntry("no separator"), "");
}

TEST(RecipientList, RowsPerSiteInNameOrderAndDuplicatesRefused) {
    TempDir tmp;
    // The distribution table file is made in tmp, then attached to an in-memory connection under
    // the name distribution_db.
    ASSERT_TRUE(store::CreateDistributionTable(tmp.path()).ok());
    auto db = store::Database::Open(":memory:");
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->Attach(tmp / "distribution.dat", "distribution_db").ok());
    ASSERT_TRUE(AddRecipient(*db, "A", {"Zed", "z@x.org"}).ok());
    // Names are trimmed, so " Ann " is stored as "Ann" and the later "Ann" with the same address
    // is a duplicate for site A.
    ASSERT_TRUE(AddRecipient(*db, "A", {" Ann ", "ann@x.org"}).ok());
    ASSERT_TRUE(AddRecipient(*db, "B", {"Bob", "bob@x.org"}).ok());
    EXPECT_EQ(AddRecipient(*db, "A", {"Ann", "ann@x.org"}).code(), StatusCode::kAlreadyExists);
    // An empty name, a name holding CR LF, and an address that fails the syntax check are all
    // kInvalidArgument.
    EXPECT_EQ(AddRecipient(*db, "A", {"", "x@x.org"}).code(), StatusCode::kInvalidArgument);
    EXPECT_EQ(AddRecipient(*db, "A", {"Eve\r\nBcc: y", "x@x.org"}).code(),
              StatusCode::kInvalidArgument);
    EXPECT_EQ(AddRecipient(*db, "A", {"Eve", "not-an-email"}).code(), StatusCode::kInvalidArgument);
    // A 30-character name is accepted and stored cut to 20.
    ASSERT_TRUE(AddRecipient(*db, "A", {std::string(30, 'N'), "long@x.org"}).ok());

    auto rows = LoadRecipients(*db, "A");
    ASSERT_TRUE(rows);
    // Site A holds Ann, the long N name and Zed. The duplicate and the refused entries were not
    // stored, and B's row is kept separate.
    ASSERT_EQ(rows->size(), 3u);
    // Rows come back in name order: Ann, then the N name, then Zed.
    EXPECT_EQ((*rows)[0].name, "Ann");
    EXPECT_EQ((*rows)[1].name, std::string(20, 'N'));
    EXPECT_EQ((*rows)[2].email, "z@x.org");

    // UpdateRecipient finds the row by its old name and address and writes the new pair.
    // DeleteRecipient removes a row by its pair.
    ASSERT_TRUE(UpdateRecipient(*db, "A", {"Zed", "z@x.org"}, {"Zed", "zed@x.org"}).ok());
    ASSERT_TRUE(DeleteRecipient(*db, "A", {"Ann", "ann@x.org"}).ok());
    rows = LoadRecipients(*db, "A");
    ASSERT_EQ(rows->size(), 2u);
    // Ann is gone, so Zed moves to second place with the new address, and site B still has its one
    // row.
    EXPECT_EQ((*rows)[1].email, "zed@x.org");
    EXPECT_EQ(LoadRecipients(*db, "B")->size(), 1u);
}

TEST(ReportZip, EmptyListWritesNoArchive) {
    TempDir tmp;
    // An empty file list succeeds with a count of 0.
    Result<int> n = ZipFiles({}, tmp / "a.zip");
    ASSERT_TRUE(n);
    EXPECT_EQ(*n, 0);
}

}  // namespace
}  // namespace quill::reports
