// FtpSession against a real pyftpdlib server on loopback (plain FTP and explicit FTPS).
#include "server/ftp_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "base/paths.h"
#include "server/ftp_peer.h"
#include "support/temp_dir.h"

namespace quill::server {
namespace {

using test::FtpPeer;
using test::FtpPeerOptions;

// The served tree has users/alice, logs/2026 and logs/access.log. Each test starts its own peer,
// plain or TLS.
class FtpSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir / "served";
        std::filesystem::create_directories(root / "users" / "alice");
        std::filesystem::create_directories(root / "logs" / "2026");
        // The first line ends in LF and the second in CR LF, so binary and ASCII downloads give
        // different results.
        WriteFile(root / "logs" / "access.log", "line one\nline two\r\n");
    }

    // Builds session options from the peer, with a transcript file in the temporary folder. A TLS
    // peer gets kFtps and its own certificate as the trusted CA file.
    SessionOptions OptionsFor(const FtpPeer& peer) {
        SessionOptions o;
        o.address = peer.address();
        o.user = peer.options().user;
        o.password = peer.options().password;
        o.timeoutSeconds = 10;
        o.transcriptFile = dir / "ftplog.log";
        if (peer.options().tls) {
            o.security = Security::kFtps;
            o.caFile = peer.certificate();
        }
        return o;
    }

    // Keeps the names of one kind only, sorted so the server's listing order does not matter.
    static std::vector<std::string> Names(const std::vector<RemoteEntry>& entries, EntryKind kind) {
        std::vector<std::string> names;
        for (const auto& e : entries)
            if (e.kind == kind) names.push_back(e.name);
        std::sort(names.begin(), names.end());
        return names;
    }

    test::TempDir dir;
    std::filesystem::path root;
};

// The home /users/alice is two levels below the root, so Login climbs with two CDUP commands until
// it reaches "/".
TEST_F(FtpSessionTest, ClimbsFromAHomeBelowTheRootAndListsTheRoot) {
    FtpPeerOptions po;
    po.home = "/users/alice";
    FtpPeer peer(root, po);
    FtpSession session(OptionsFor(peer));
    std::vector<std::string> transcript;
    session.SetTranscript([&](const std::string& line, bool sent) {
        transcript.push_back((sent ? "> " : "< ") + line);
    });
    ASSERT_TRUE(session.Login().ok());
    EXPECT_EQ(session.HomeDirectory(), "/");
    EXPECT_EQ(std::count(transcript.begin(), transcript.end(), "> CDUP"), 2);

    std::vector<RemoteEntry> entries;
    // An empty path lists the current directory, which is the root after the climb.
    ASSERT_TRUE(session.List("", entries).ok());
    EXPECT_EQ(Names(entries, EntryKind::kDirectory), (std::vector<std::string>{"logs", "users"}));
    ASSERT_TRUE(session.List("logs", entries).ok());
    EXPECT_EQ(Names(entries, EntryKind::kFile), std::vector<std::string>{"access.log"});
    // After listing "logs", the session's current reply names /logs as its directory.
    EXPECT_EQ(DirectoryFromPwdReply(session.CurrentReply()), "/logs");
}

TEST_F(FtpSessionTest, MakesAndRemovesDirectories) {
    FtpPeer peer(root);
    FtpSession session(OptionsFor(peer));
    ASSERT_TRUE(session.Login().ok());
    // MakeDirectory takes the parent and the new name separately; this name contains a blank.
    ASSERT_TRUE(session.MakeDirectory("logs", "new dir").ok());
    EXPECT_TRUE(std::filesystem::is_directory(root / "logs" / "new dir"));
    ASSERT_TRUE(session.RemoveDirectory("logs", "new dir").ok());
    EXPECT_FALSE(std::filesystem::exists(root / "logs" / "new dir"));
}

// A refusal's message is the server's reply, starting with the three-digit code and a blank.
TEST_F(FtpSessionTest, RefusedCommandsCarryTheServerReply) {
    FtpPeer peer(root);
    FtpSession session(OptionsFor(peer));
    ASSERT_TRUE(session.Login().ok());
    Status s = session.MakeDirectory("no such dir", "x");
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.message().substr(0, 4), "550 ") << s.message();
    s = session.RemoveDirectory("logs", "missing");
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.message().substr(0, 4), "550 ") << s.message();
    std::vector<RemoteEntry> entries;
    EXPECT_FALSE(session.List("nowhere", entries).ok());
    // The session goes on after a refusal.
    EXPECT_TRUE(session.List("logs", entries).ok());
}

TEST_F(FtpSessionTest, NamesWithLineBreaksAreNeverSent) {
    FtpPeer peer(root);
    FtpSession session(OptionsFor(peer));
    ASSERT_TRUE(session.Login().ok());
    // A name with CR LF would carry a second command on the control line. It is rejected with
    // kInvalidArgument and never sent, so access.log is still there afterwards.
    Status s = session.MakeDirectory("logs", "x\r\nDELE access.log");
    EXPECT_EQ(s.code(), StatusCode::kInvalidArgument);
    EXPECT_TRUE(std::filesystem::exists(root / "logs" / "access.log"));
}

TEST_F(FtpSessionTest, WrongPasswordFailsWithTheServerReply) {
    FtpPeer peer(root);
    SessionOptions o = OptionsFor(peer);
    o.password = "wrong";
    FtpSession session(o);
    Status s = session.Login();
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.message().substr(0, 4), "530 ") << s.message();
    // A failed log-in leaves the session unconnected.
    EXPECT_FALSE(session.Connected());
}

TEST_F(FtpSessionTest, TranscriptNeverHoldsThePassword) {
    FtpPeer peer(root);
    std::vector<std::string> lines;
    FtpSession session(OptionsFor(peer));
    session.SetTranscript([&](const std::string& line, bool) { lines.push_back(line); });
    ASSERT_TRUE(session.Login().ok());
    // The PASS line is written as "PASS (Hidden)", both to the callback and to the transcript
    // file.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "PASS (Hidden)"), lines.end());
    std::string file;
    ASSERT_TRUE(ReadFile(dir / "ftplog.log", file));
    EXPECT_NE(file.find("PASS (Hidden)"), std::string::npos);
    EXPECT_EQ(file.find(peer.options().password), std::string::npos);
    for (const auto& l : lines) EXPECT_EQ(l.find(peer.options().password), std::string::npos);
}

TEST_F(FtpSessionTest, DownloadsInAsciiOrBinary) {
    FtpPeer peer(root);
    FtpSession session(OptionsFor(peer));
    std::vector<std::string> sent;
    session.SetTranscript([&](const std::string& line, bool s) {
        if (s) sent.push_back(line);
    });
    ASSERT_TRUE(session.Login().ok());
    NullProgress progress;
    std::string text;
    // Binary keeps every byte; ASCII gives this system's line ends.
    ASSERT_TRUE(
        session.Download("logs", "access.log", dir / "bin.log", TransferType::kBinary, progress)
            .ok());
    ASSERT_TRUE(ReadFile(dir / "bin.log", text));
    EXPECT_EQ(text, "line one\nline two\r\n");
    EXPECT_NE(std::find(sent.begin(), sent.end(), "TYPE I"), sent.end());
    ASSERT_TRUE(
        session.Download("logs", "access.log", dir / "ascii.log", TransferType::kAscii, progress)
            .ok());
    ASSERT_TRUE(ReadFile(dir / "ascii.log", text));
    // In ASCII mode the CR LF of the second line comes back as LF.
    EXPECT_EQ(text, "line one\nline two\n");
    EXPECT_NE(std::find(sent.begin(), sent.end(), "TYPE A"), sent.end());
}

TEST_F(FtpSessionTest, FailedDownloadLeavesTheLocalFileAlone) {
    FtpPeer peer(root);
    FtpSession session(OptionsFor(peer));
    ASSERT_TRUE(session.Login().ok());
    WriteFile(dir / "kept.log", "older copy");
    NullProgress progress;
    Status s =
        session.Download("logs", "missing.log", dir / "kept.log", TransferType::kBinary, progress);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.message().substr(0, 4), "550 ") << s.message();
    std::string text;
    ASSERT_TRUE(ReadFile(dir / "kept.log", text));
    EXPECT_EQ(text, "older copy");
    // The older copy is untouched, and no "kept.log.part" file is left beside it.
    EXPECT_FALSE(std::filesystem::exists(dir / "kept.log.part"));
}

TEST_F(FtpSessionTest, CancelEndsATransfer) {
    // 8 << 20 is 8,388,608 bytes, enough that the transfer is still running when the first count
    // arrives.
    WriteFile(root / "logs" / "big.log", std::string(8 << 20, 'x'));
    FtpPeer peer(root);
    FtpSession session(OptionsFor(peer));
    ASSERT_TRUE(session.Login().ok());
    struct CancelAtOnce : Progress {
        void SetCount(int64_t done, int64_t) override {
            // Cancels from inside the progress callback at the first count above zero.
            if (done > 0) Cancel();
        }
    } progress;
    Status s =
        session.Download("logs", "big.log", dir / "big.log", TransferType::kBinary, progress);
    EXPECT_EQ(s.code(), StatusCode::kCancelled);
    // A cancelled download leaves no local file.
    EXPECT_FALSE(std::filesystem::exists(dir / "big.log"));
    // The next command still works.
    std::vector<RemoteEntry> entries;
    EXPECT_TRUE(session.List("logs", entries).ok());
}

TEST_F(FtpSessionTest, UploadsInAsciiOrBinary) {
    FtpPeer peer(root);
    FtpSession session(OptionsFor(peer));
    ASSERT_TRUE(session.Login().ok());
    WriteFile(dir / "page.html", "<p>\n</p>\n");
    // The 10 bytes, holding CR LF, a NUL and LF, must be stored unchanged by a binary upload.
    WriteFile(dir / "logo.gif", std::string("GIF89a\r\n\0\n", 10));
    NullProgress progress;
    ASSERT_TRUE(
        session.Upload(dir / "page.html", "logs", "page.html", TransferType::kAscii, progress)
            .ok());
    ASSERT_TRUE(
        session.Upload(dir / "logo.gif", "logs", "logo.gif", TransferType::kBinary, progress).ok());
    std::string text;
    ASSERT_TRUE(ReadFile(root / "logs" / "page.html", text));
    EXPECT_EQ(text, "<p>\n</p>\n");  // sent as CR LF, stored in the server's line ends
    ASSERT_TRUE(ReadFile(root / "logs" / "logo.gif", text));
    EXPECT_EQ(text, std::string("GIF89a\r\n\0\n", 10));
}

TEST_F(FtpSessionTest, ExplicitTlsChecksTheCertificate) {
    FtpPeerOptions po;
    po.tls = true;
    FtpPeer peer(root, po);
    std::vector<std::string> sent;
    FtpSession session(OptionsFor(peer));
    session.SetTranscript([&](const std::string& line, bool s) {
        if (s) sent.push_back(line);
    });
    ASSERT_TRUE(session.Login().ok());
    // Against a TLS peer the first command sent is AUTH TLS, and the certificate is checked
    // against caFile.
    EXPECT_EQ(sent.front(), "AUTH TLS");
    std::vector<RemoteEntry> entries;
    Status listed = session.List("logs", entries);
    ASSERT_TRUE(listed.ok()) << listed.message();
    EXPECT_EQ(Names(entries, EntryKind::kFile), std::vector<std::string>{"access.log"});

    // Without the test certificate as trusted, the server is refused.
    SessionOptions untrusted = OptionsFor(peer);
    // A file that holds no certificate is given as the CA bundle, so the server's certificate
    // cannot be verified and the log-in fails.
    untrusted.caFile = dir / "served" / "logs" / "access.log";
    FtpSession other(untrusted);
    EXPECT_FALSE(other.Login().ok());
}

TEST_F(FtpSessionTest, PlainSessionAgainstATlsOnlyServerFails) {
    FtpPeerOptions po;
    po.tls = true;
    FtpPeer peer(root, po);
    SessionOptions o = OptionsFor(peer);
    o.security = Security::kPlain;
    FtpSession session(o);
    // A server that requires TLS refuses a plain log-in.
    EXPECT_FALSE(session.Login().ok());
}

TEST(PwdReply, DirectoryIsTheQuotedPart) {
    // The result is the text between the quotes. A reply without quotes gives everything after the
    // code and the blank, as the "C:/logs is current" case shows.
    EXPECT_EQ(DirectoryFromPwdReply("257 \"/a b\" is the current directory."), "/a b");
    EXPECT_EQ(DirectoryFromPwdReply("257 \"/\""), "/");
    EXPECT_EQ(DirectoryFromPwdReply("257 C:/logs is current"), "C:/logs is current");
}

}  // namespace
}  // namespace quill::server
