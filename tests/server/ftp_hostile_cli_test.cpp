// `quillorbit ftp` run as the real program against a hostile server on loopback
// (tests/server/hostile_ftp_server.py): what it prints never drives the terminal, a listing
// that never ends is cut with a message, and a climb to "/" that never arrives ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "server/ftp_session.h"
#include "support/installed_share.h"
#include "support/peer_process.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace quill {
namespace {

// ESC, BEL, DEL or a C1 control (U+0080–U+009F as UTF-8): what a terminal would act on.
bool HasRawControl(const std::string& text) {
    // LF, CR and tab are allowed. Any other byte below 0x20, and DEL, counts as a control. A lead
    // byte 0xC2 followed by a byte up to 0x9F is the UTF-8 form of U+0080–U+009F.
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n' || c == '\r' || c == '\t') continue;
        if (c < 0x20 || c == 0x7F) return true;
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F)
            return true;
    }
    return false;
}

size_t CountOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    // The search resumes one byte past each match, so overlapping matches are counted too.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class HostileFtpCli : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(test::InstallShare(share.path()).ok()); }
    void TearDown() override { unsetenv("QUILLORBIT_SHARE"); }
    // Starts the server in `mode` and makes it the site `site` (FtpTimeout 5 seconds).
    void Serve(const std::string& mode, const std::string& site = "evil") {
        // Each Serve starts a new server process and replaces the previous one held in peer.
        peer = std::make_unique<test::PeerProcess>(
            std::vector<std::string>{
                "/usr/bin/python3",
                (test::SourceDir() / "tests/server/hostile_ftp_server.py").string(), "--mode",
                mode},
            "tests/server/hostile_ftp_server.py");
        auto add = Run({"sites", "add", site, "--http", "www.evil.example", "--ftp",
                        peer->address(), "--user", "web", "--password-stdin"},
                       "pw\n");
        ASSERT_EQ(add.exitCode, 0) << add.err;
        ASSERT_EQ(Run({"settings", "set", "FtpTimeout", "5"}).exitCode, 0);
    }
    test::ProgramResult Run(std::vector<std::string> args, const std::string& input = {}) {
        args.insert(args.begin(), {"--workspace", (dir / "ws").string()});
        return test::RunProgram(args, input);
    }
    test::TempDir share;
    test::TempDir dir;
    std::unique_ptr<test::PeerProcess> peer;
};

TEST_F(HostileFtpCli, ServerTextNeverReachesTheTerminalRaw) {
    struct Case {
        const char* mode;
        std::vector<std::string> command;
        int exitCode;
        const char* shown;  // the hostile text as it is printed, visibly
    } cases[] = {
        {"escape-names", {"ls"}, 0, "\\x1B]0;PWNED\\x07\\x1B[2J\\x7F\\u009B[31mtitle.log"},
        {"escape-pwd", {"pwd"}, 0, "/\\x1B]0;PWNED\\x07\\x1B[2J\\x7F\\u009B[31m"},
        {"escape-530", {"ls"}, 1, "Connection Failed with message: 530 \\x1B]0;PWNED\\x07"},
        {"escape-530", {"pwd"}, 1, "530 \\x1B]0;PWNED\\x07\\x1B[2J\\x7F\\u009B[31m Login"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Each case adds its own site pointing at its own newly started server.
        const std::string site = "evil" + std::to_string(++n);
        Serve(c.mode, site);
        // Both runs are checked, because --verbose also prints the transcript, which is one more
        // path for server text to reach the output.
        for (bool verbose : {false, true}) {
            std::vector<std::string> args = {"ftp", "--site", site};
            if (verbose) args.push_back("--verbose");
            args.insert(args.end(), c.command.begin(), c.command.end());
            auto r = Run(args);
            EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
            EXPECT_FALSE(HasRawControl(r.out)) << r.out;
            EXPECT_FALSE(HasRawControl(r.err)) << r.err;
            EXPECT_NE((r.out + r.err).find(c.shown), std::string::npos) << r.out << r.err;
        }
    }
}

// This server never ends the listing. The program keeps kMaxListingEntries entries, prints them,
// and exits with 1 and a message naming the limit.
TEST_F(HostileFtpCli, AListingThatNeverEndsIsCutWithAMessage) {
    Serve("endless-listing");
    auto r = Run({"ftp", "--site", "evil", "ls"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("The listing of / was cut after 100000 entries: the server sent more "
                         "than 100000 lines"),
              std::string::npos)
        << r.err;
    // Each printed entry ends in one newline, so the newline count equals the limit.
    // "access-000099999.log" is the last entry kept.
    EXPECT_EQ(CountOf(r.out, "\n"), server::kMaxListingEntries);
    EXPECT_NE(r.out.find("  access-000099999.log\n"), std::string::npos);
}

// The server's directory never reaches "/". After kMaxClimbLevels CDUP commands the program stops,
// stays in the last directory and still exits with 0.
TEST_F(HostileFtpCli, AClimbThatNeverReachesTheRootStopsAndSaysWhere) {
    Serve("pwd-loop");
    auto r = Run({"ftp", "--site", "evil", "--verbose", "pwd"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "/home/a\n");
    EXPECT_NE(r.err.find("The server's directory did not reach \"/\" after 32 levels; the "
                         "session stays at /home/a"),
              std::string::npos)
        << r.err;
    // In the verbose transcript, sent commands start with "> ", and exactly one CDUP is sent per
    // level.
    EXPECT_EQ(CountOf(r.err, "> CDUP\n"), static_cast<size_t>(server::kMaxClimbLevels));
}

}  // namespace
}  // namespace quill
