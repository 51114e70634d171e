// The download rules, and downloads from a real pyftpdlib server on loopback.
#include "server/download.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/paths.h"
#include "server/ftp_peer.h"
#include "support/temp_dir.h"

namespace quill::server {
namespace {

// ChooseTransferType: mode 0 gives ASCII and mode 1 gives binary. Mode 2 asks the callback once,
// and a true answer means ASCII. A name ending in ".zip" in any case is binary whatever the mode,
// but in mode 2 the question is still asked once ("logs.zip" gets a true answer, is binary, and
// counts one question). Only the suffix counts, so "zip.log" is ASCII.
TEST(Download, TransferTypeFollowsTheSiteModeAndZipIsBinary) {
    struct Case {
        int mode;
        const char* name;
        bool answer;  // to the question of mode 2
        TransferType expected;
        int questions;
    } cases[] = {
        {0, "access.log", false, TransferType::kAscii, 0},
        {1, "access.log", true, TransferType::kBinary, 0},
        {2, "access.log", true, TransferType::kAscii, 1},
        {2, "access.log", false, TransferType::kBinary, 1},
        {0, "LOG.ZIP", false, TransferType::kBinary, 0},
        {2, "logs.zip", true, TransferType::kBinary, 1},
        {0, "zip.log", false, TransferType::kAscii, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(c.mode));
        int asked = 0;
        // Counting the calls proves the question is asked only in mode 2.
        TransferType t = ChooseTransferType(c.mode, c.name, [&] {
            ++asked;
            return c.answer;
        });
        EXPECT_EQ(t, c.expected);
        EXPECT_EQ(asked, c.questions);
    }
}

// LocalPathFor keeps only the last name part and treats both '/' and '\\' as separators, so parent
// parts and absolute paths end up directly in logDir. For example "..\\..\\win.log" becomes
// logDir/win.log. A name whose last part is ".." or empty, such as "a/", is refused.
TEST(Download, RemoteNamesStayInsideTheLogDirectory) {
    test::TempDir dir;
    const auto logDir = dir / "Logs" / "site";
    struct Case {
        const char* remote;
        const char* local;
    } cases[] = {{"access.log", "access.log"},
                 {"../../evil", "evil"},
                 {"/etc/passwd", "passwd"},
                 {"..\\..\\win.log", "win.log"}};
    for (const Case& c : cases) {
        auto p = LocalPathFor(logDir, c.remote);
        ASSERT_TRUE(p.ok()) << c.remote;
        EXPECT_EQ(*p, logDir / c.local);
    }
    // logDir did not exist before, so LocalPathFor creates it.
    EXPECT_TRUE(std::filesystem::is_directory(logDir));
    EXPECT_FALSE(LocalPathFor(logDir, "..").ok());
    EXPECT_FALSE(LocalPathFor(logDir, "a/").ok());
}

TEST(Download, PercentOfTheExpectedSize) {
    EXPECT_EQ(TransferPercent(0, 100'000'000), 0);
    // Integer percent of done over expected: 50,000,000 of 100,000,000 gives 50.
    EXPECT_EQ(TransferPercent(50'000'000, 100'000'000), 50);
    EXPECT_EQ(TransferPercent(100'000'000, 100'000'000), 100);
    // An unknown size leaves the bar at 0.
    EXPECT_EQ(TransferPercent(12345, 0), 0);
}

// HangUpAfterDownload hangs up, and returns true, only when the program dialled, disconnecting was
// asked for and the line is up. NoDialup always gives false.
TEST(Download, HangsUpOnlyALineThisProgramDialled) {
    // A fake line that reports the flags set by the test and counts HangUp calls.
    struct Line : DialupLine {
        bool installed = true, up = true;
        int hangUps = 0;
        bool Installed() const override { return installed; }
        bool Up() override { return up; }
        void HangUp() override { ++hangUps; }
    } line;
    EXPECT_FALSE(HangUpAfterDownload(line, /*dialled=*/false, /*disconnect=*/true));
    EXPECT_FALSE(HangUpAfterDownload(line, true, false));
    EXPECT_TRUE(HangUpAfterDownload(line, true, true));
    line.up = false;
    EXPECT_FALSE(HangUpAfterDownload(line, true, true));
    // Of the four calls only the third one hung up.
    EXPECT_EQ(line.hangUps, 1);
    NoDialup none;
    EXPECT_FALSE(HangUpAfterDownload(none, true, true));
}

// The fixture serves a temporary folder holding logs/LOG.ZIP, plus a file "evil" at the served
// root beside logs, and logs a session in before each test.
class DownloadFromServer : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir / "served" / "logs");
        // The length 8 is given because the literal contains a NUL byte that would otherwise end
        // the string.
        WriteFile(dir / "served" / "logs" / "LOG.ZIP", std::string("PK\x03\x04\n\r\n\0", 8));
        WriteFile(dir / "served" / "evil", "outside\n");
        // The peer is started before the session options are filled, because they need its
        // address.
        peer = std::make_unique<test::FtpPeer>(dir / "served");
        SessionOptions o;
        o.address = peer->address();
        o.user = peer->options().user;
        o.password = peer->options().password;
        session = std::make_unique<FtpSession>(o);
        ASSERT_TRUE(session->Login().ok());
    }
    test::TempDir dir;
    std::unique_ptr<test::FtpPeer> peer;
    std::unique_ptr<FtpSession> session;
};

TEST_F(DownloadFromServer, ZipIsFetchedInBinaryWhateverTheSiteMode) {
    DownloadRequest r;
    r.remoteDir = "logs";
    r.remoteName = "LOG.ZIP";
    // Mode 0 would choose ASCII, but the name forces binary. The callback may be null because mode
    // 0 never asks.
    r.type = ChooseTransferType(0, r.remoteName, nullptr);
    // The expected size matches the served file, so progress reaches 100.
    r.expectedSize = 8;
    r.logDir = dir / "Logs" / "site";
    // Keeps the last caption, percent and byte count that the download reports.
    struct Recorder : Progress {
        std::string caption;
        int percent = -1;
        int64_t bytes = 0;
        void SetCaption(const std::string& c) override { caption = c; }
        void SetPercent(int p) override { percent = p; }
        void SetCount(int64_t done, int64_t) override { bytes = done; }
    } progress;
    auto local = DownloadFile(*session, r, progress);
    ASSERT_TRUE(local.ok()) << local.status().message();
    std::string bytes;
    ASSERT_TRUE(ReadFile(*local, bytes));
    // A byte-for-byte match: an ASCII transfer could change the line-end bytes in this content.
    EXPECT_EQ(bytes, std::string("PK\x03\x04\n\r\n\0", 8));
    EXPECT_EQ(progress.caption, "Downloading LOG.ZIP");
    EXPECT_EQ(progress.percent, 100);
    EXPECT_EQ(progress.bytes, 8);
}

TEST_F(DownloadFromServer, ARemoteNameWithParentPartsLandsInTheLogDirectory) {
    DownloadRequest r;
    r.remoteDir = "logs";
    r.remoteName = "../../evil";
    r.type = TransferType::kBinary;
    r.logDir = dir / "Logs" / "site";
    NullProgress progress;
    auto local = DownloadFile(*session, r, progress);
    ASSERT_TRUE(local.ok()) << local.status().message();
    // The remote name's parent parts are dropped locally, and the download succeeds.
    EXPECT_EQ(*local, dir / "Logs" / "site" / "evil");
    EXPECT_TRUE(std::filesystem::exists(*local));
    // With the parent parts kept, Logs/site/../../evil would have led to dir/evil.
    EXPECT_FALSE(std::filesystem::exists(dir / "evil"));
}

TEST_F(DownloadFromServer, AnExistingLocalFileIsReplaced) {
    std::filesystem::create_directories(dir / "Logs" / "site");
    // The old content is longer than the 8 served bytes, so any leftover bytes would show in the
    // size.
    WriteFile(dir / "Logs" / "site" / "LOG.ZIP", "old and longer than the new one");
    DownloadRequest r;
    r.remoteDir = "logs";
    r.remoteName = "LOG.ZIP";
    r.type = TransferType::kBinary;
    r.logDir = dir / "Logs" / "site";
    NullProgress progress;
    ASSERT_TRUE(DownloadFile(*session, r, progress).ok());
    // The file is fully replaced: 8 bytes, not 31 with old bytes left at the end.
    EXPECT_EQ(std::filesystem::file_size(dir / "Logs" / "site" / "LOG.ZIP"), 8u);
}

// Every entry of `dir` by name.
std::vector<std::string> Entries(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // directory_iterator has no fixed order, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(DownloadFromServer, NamesUpToTheFileSystemLimitDownloadAndNothingIsLeftBeside) {
    // 255 bytes is the longest name the file system takes; the temporary name must not grow it.
    const std::string longest = std::string(251, 'a') + ".log";
    ASSERT_EQ(longest.size(), 255u);
    ASSERT_TRUE(WriteFile(dir / "served" / "logs" / longest, "a long name\n"));
    const std::filesystem::path logDir = dir / "Logs" / "site";
    // The good name runs first, then the missing one, both into the same logDir.
    for (const std::string& name : {longest, std::string(250, 'b') + ".log"}) {
        DownloadRequest r;
        r.remoteDir = "logs";
        r.remoteName = name;
        r.type = TransferType::kBinary;
        r.logDir = logDir;
        NullProgress progress;
        auto local = DownloadFile(*session, r, progress);
        if (name == longest) {
            ASSERT_TRUE(local.ok()) << local.status().message();
            EXPECT_EQ(*local, logDir / longest);
        } else {
            EXPECT_FALSE(local.ok()) << "a file the server does not have";
        }
    }
    std::string text;
    ASSERT_TRUE(ReadFile(logDir / longest, text));
    EXPECT_EQ(text, "a long name\n");
    // Neither the good nor the failed transfer leaves its temporary file behind.
    EXPECT_EQ(Entries(logDir), std::vector<std::string>{longest});
}

}  // namespace
}  // namespace quill::server
