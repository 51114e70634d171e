// Publishing a report to a real FTP server (pyftpdlib on loopback), plain and with TLS, and
// `quillorbit mail` / `quillorbit publish` run as the real program.
#include "reports/report_publish.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "server/ftp_peer.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

namespace quill::reports {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Progress sink that records every log line and each overall and per-file percentage in the order
// they arrive. With cancelAfterUploads at N above zero, it calls Cancel from inside Log when the
// Nth line starting with "Uploading " arrives, so the cancel lands while that file is being sent.
class Recorder : public PublishProgress {
public:
    // The rfind test at position 0 is a prefix match; because of short-circuit evaluation, uploads
    // only counts while cancelling is armed, and the equality test means Cancel is called at most
    // once.
    void Log(const std::string& line) override {
        lines.push_back(line);
        if (cancelAfterUploads > 0 && line.rfind("Uploading ", 0) == 0 &&
            ++uploads == cancelAfterUploads)
            Cancel();
    }
    void SetPercent(int p) override { all.push_back(p); }
    void SetFilePercent(int p) override { file.push_back(p); }
    std::vector<std::string> lines;
    std::vector<int> all, file;
    int cancelAfterUploads = 0;
    int uploads = 0;
};

// Matches whole lines only, not substrings.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Each test gets a fresh temporary report folder of seven files: three text files, two identical
// GIFs differing only in name case, a zip, and one file in a subfolder, plus the
// served/www/reports folder the FTP peer exposes.
class Publish : public ::testing::Test {
protected:
    void SetUp() override {
        report = tmp / "Html" / "shop";
        test::WriteTestFile(report / "default.htm", "<html>\nframes\n</html>\n");
        test::WriteTestFile(report / "body.htm", "<p>one</p>\n<p>two</p>\n");
        test::WriteTestFile(report / "summary.txt", "hits 3\n");
        // Bytes an ASCII transfer would change.
        gif = std::string("GIF89a\r\n\n\r\0\x01", 12);
        // Appends 20000 bytes cycling through the values 0 to 250, so gif is 20012 bytes in all.
        for (int i = 0; i < 20000; ++i) gif += static_cast<char>(i % 251);
        test::WriteTestFile(report / "map.gif", gif);
        // The upper-case copy shows that the binary rule ignores the case of the extension.
        test::WriteTestFile(report / "MAP2.GIF", gif);
        // The zip exists to show that it is counted but never sent.
        test::WriteTestFile(report / "default.zip", std::string(5000, 'z'));
        // A file in a subfolder, which publishing must not descend into.
        test::WriteTestFile(report / "images" / "inner.gif", "sub");
        // The target folder must exist beforehand: the failure test shows that a missing remote
        // folder ends in a 550 error.
        fs::create_directories(served / "www" / "reports");
    }
    PublishRequest Request(const test::FtpPeer& peer) {
        PublishRequest r;
        r.reportDir = report;
        // The blanks around the path check that it is trimmed; the failure test shows that a path
        // of blanks alone counts as not set.
        r.publishDir = " /www/reports ";
        r.session.address = peer.address();
        r.session.user = peer.options().user;
        r.session.password = peer.options().password;
        // The FTP exchange is written here; Modes and the password check read it back.
        r.session.transcriptFile = tmp / "ftplog.log";
        return r;
    }
    // The TYPE in force at each STOR of the transcript: name -> "A" or "I".
    std::map<std::string, std::string> Modes() {
        std::map<std::string, std::string> modes;
        std::istringstream in(test::ReadTestFile(tmp / "ftplog.log"));
        // Binary until a TYPE line says otherwise; a later STOR of the same name overwrites the
        // earlier entry.
        std::string type = "I";
        for (std::string l; std::getline(in, l);) {
            if (l.rfind("TYPE ", 0) == 0) type = l.substr(5);
            if (l.rfind("STOR ", 0) == 0) modes[l.substr(l.find_last_of('/') + 1)] = type;
        }
        return modes;
    }
    TempDir tmp;
    fs::path report;
    // Initialised from tmp, which works because tmp is declared first and so is constructed first.
    fs::path served = tmp / "served";
    std::string gif;
};

TEST_F(Publish, GifInBinaryOthersInAsciiZipAndFoldersStayHome) {
    test::FtpPeerOptions po;
    po.home = "/www";
    test::FtpPeer peer(served, po);
    Recorder progress;
    Result<PublishOutcome> r = PublishReport(Request(peer), progress);
    ASSERT_TRUE(r) << r.status().message();
    // Five of the seven files: the zip and images/inner.gif are not sent.
    EXPECT_EQ(r->filesSent, 5);
    EXPECT_FALSE(r->cancelled);
    const fs::path remote = served / "www" / "reports";
    EXPECT_EQ(test::ReadTestFile(remote / "map.gif"), gif);
    EXPECT_EQ(test::ReadTestFile(remote / "MAP2.GIF"), gif);
    EXPECT_EQ(test::ReadTestFile(remote / "body.htm"), "<p>one</p>\n<p>two</p>\n");
    EXPECT_EQ(test::ReadTestFile(remote / "summary.txt"), "hits 3\n");
    EXPECT_FALSE(fs::exists(remote / "default.zip"));
    EXPECT_FALSE(fs::exists(remote / "images"));
    // GIFs must go in image mode and everything else in ASCII mode.
    EXPECT_EQ(Modes(), (std::map<std::string, std::string>{{"MAP2.GIF", "I"},
                                                           {"body.htm", "A"},
                                                           {"default.htm", "A"},
                                                           {"map.gif", "I"},
                                                           {"summary.txt", "A"}}));
    for (const char* line : {"Connecting to Ftp Server", "Connected.", "Uploading map.gif",
                             "Uploading MAP2.GIF", "Publish Completed"})
        EXPECT_TRUE(Has(progress.lines, line)) << line;
    EXPECT_FALSE(Has(progress.lines, "Uploading default.zip"));
    // Plain words in the log; the server's own lines only in ftplog.log.
    EXPECT_TRUE(Has(progress.lines, "Connected to 127.0.0.1: /www/reports"));
    // No progress line may look like a raw server reply, that is, three digits followed by a
    // space.
    for (const std::string& line : progress.lines)
        EXPECT_FALSE(line.size() > 3 && std::isdigit(line[0]) && std::isdigit(line[1]) &&
                     std::isdigit(line[2]) && line[3] == ' ')
            << line;
    const std::string transcript = test::ReadTestFile(tmp / "ftplog.log");
    EXPECT_NE(transcript.find("257 \"/www/reports\" is the current directory."), std::string::npos);
    EXPECT_NE(transcript.find("220 Quillorbit test server ready."), std::string::npos);
    // The zip counts in the total but is not sent: the bars still end full.
    ASSERT_FALSE(progress.all.empty());
    EXPECT_EQ(progress.all.back(), 100);
    EXPECT_EQ(progress.file.back(), 100);
    // The password never appears in the transcript.
    EXPECT_EQ(test::ReadTestFile(tmp / "ftplog.log").find(peer.options().password),
              std::string::npos);

    // A second run without the zip, over files already on the server, also ends the overall bar at
    // 100.
    fs::remove(report / "default.zip");
    Recorder again;
    ASSERT_TRUE(PublishReport(Request(peer), again));
    EXPECT_EQ(again.all.back(), 100);
}

TEST_F(Publish, CancelLetsTheFileInProgressFinish) {
    test::FtpPeer peer(served);
    Recorder progress;
    // Cancel fires when the second upload is announced; that file still completes, so two files
    // arrive and no more.
    progress.cancelAfterUploads = 2;
    Result<PublishOutcome> r = PublishReport(Request(peer), progress);
    ASSERT_TRUE(r) << r.status().message();
    EXPECT_TRUE(r->cancelled);
    EXPECT_EQ(r->filesSent, 2);
    EXPECT_TRUE(Has(progress.lines, "User Cancel"));
    EXPECT_FALSE(Has(progress.lines, "Publish Completed"));
    int files = 0;
    for (const auto& e : fs::directory_iterator(served / "www" / "reports"))
        files += e.is_regular_file();
    EXPECT_EQ(files, 2);
}

TEST_F(Publish, FailuresAreErrorsInPlainWordsWithTheServersReplyAsDetail) {
    test::FtpPeer peer(served);
    // Each case breaks one part of a good request. A null reply means the failure comes before
    // anything is logged, so the log checks are skipped; an empty reply means the plain message is
    // logged but no server answered.
    struct Case {
        const char* what;
        std::function<void(PublishRequest&)> change;
        const char* plain;
        const char* reply;  // the start of the "Server reply: " line; empty: none
    } cases[] = {
        {"missing directory", [](auto& r) { r.publishDir = "/www/none"; },
         "The server has no such file or folder, or does not let this user use it.", "550 "},
        {"wrong password", [](auto& r) { r.session.password = "nope"; },
         "The server refused the user name or password.", "530 "},
        {"nobody listening", [](auto& r) { r.session.address = "127.0.0.1:1"; },
         "Could not connect to the server 127.0.0.1.", ""},
        {"not set", [](auto& r) { r.publishDir = "  "; }, kPublishNotSet, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PublishRequest r = Request(peer);
        c.change(r);
        Recorder progress;
        Result<PublishOutcome> outcome = PublishReport(r, progress);
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.status().message(), c.plain);
        EXPECT_FALSE(Has(progress.lines, "Publish Completed"));
        if (!c.reply) continue;
        EXPECT_TRUE(Has(progress.lines, c.plain));
        if (*c.reply == 0) continue;
        const std::string prefix = std::string("Server reply: ") + c.reply;
        // Some progress line must start with "Server reply: " followed by the expected reply code.
        EXPECT_TRUE(std::any_of(progress.lines.begin(), progress.lines.end(),
                                [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }))
            << prefix;
    }
    // None of the failing runs left a file behind.
    EXPECT_TRUE(fs::is_empty(served / "www" / "reports"));
}

// Over FTPS, the first attempt without a CA file must fail because the server's certificate is not
// trusted; naming the peer's certificate as caFile then lets the same request send all five files.
TEST_F(Publish, OverTlsWithTheServersCertificateChecked) {
    test::FtpPeerOptions po;
    po.tls = true;
    test::FtpPeer peer(served, po);
    PublishRequest r = Request(peer);
    r.session.security = server::Security::kFtps;
    Recorder untrusted;
    EXPECT_FALSE(PublishReport(r, untrusted));
    r.session.caFile = peer.certificate();
    Recorder progress;
    Result<PublishOutcome> out = PublishReport(r, progress);
    ASSERT_TRUE(out) << out.status().message();
    EXPECT_EQ(out->filesSent, 5);
    EXPECT_EQ(test::ReadTestFile(served / "www" / "reports" / "map.gif"), gif);
}

// Publish folders are kept per site in one settings file, and an absent file gives an empty
// string.
TEST(PublishDirectories, OnePerSiteInTheSettingsFile) {
    TempDir tmp;
    const fs::path ini = tmp / "quillorbit.ini";
    EXPECT_EQ(PublishDirectory(ini, "a"), "");
    ASSERT_TRUE(SetPublishDirectory(ini, "a", "/www/a").ok());
    ASSERT_TRUE(SetPublishDirectory(ini, "b", "/pub/b").ok());
    EXPECT_EQ(PublishDirectory(ini, "a"), "/www/a");
    EXPECT_EQ(PublishDirectory(ini, "b"), "/pub/b");
    // A value with a line break, which would add an extra key to the file, is refused and the
    // stored value stays.
    EXPECT_FALSE(SetPublishDirectory(ini, "a", "/x\nOther=1").ok());
    EXPECT_EQ(PublishDirectory(ini, "a"), "/www/a");
}

// The extension rule ignores case and needs a dot: a file named just gif is sent as ASCII, and
// zips of either case are skipped.
TEST(PublishRules, TransferTypeAndSkippedFiles) {
    struct Case {
        const char* name;
        server::TransferType type;
        bool published;
    } cases[] = {
        {"map.gif", server::TransferType::kBinary, true},
        {"MAP.GIF", server::TransferType::kBinary, true},
        {"default.htm", server::TransferType::kAscii, true},
        {"notes.txt", server::TransferType::kAscii, true},
        {"gif", server::TransferType::kAscii, true},
        {"default.zip", server::TransferType::kAscii, false},
        {"OLD.ZIP", server::TransferType::kAscii, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PublishTransferType(c.name), c.type) << c.name;
        EXPECT_EQ(IsPublished(c.name), c.published) << c.name;
    }
}

}  // namespace
}  // namespace quill::reports
