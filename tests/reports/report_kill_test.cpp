// The report command killed with SIGKILL in the middle of a build: the previous report must
// stay whole (its frameset's pages all there), and the next build must clear what the killed
// one left.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/paths.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace quill {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
    std::string text;
    ReadFile(p, text);
    return text;
}

// The folder a running build writes into, once it holds the frameset; empty while none.
fs::path BuildingFolder(const fs::path& htmlDir) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(htmlDir, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(".demo.building-", 0) == 0 && fs::exists(e.path() / "default.htm", ec))
            return e.path();
    }
    return {};
}

TEST(ReportKillTest, KilledBuildKeepsThePreviousReport) {
    test::TempDir dir;
    const std::string ws = (dir / "ws").string();
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--workspace", ws});
        return test::RunProgram(args);
    };
    auto add = run({"sites", "add", "demo", "--http", "www.site.example", "--ftp",
                    "ftp.site.example", "--user", "u"});
    ASSERT_EQ(add.exitCode, 0) << add.err;
    const fs::path log = dir / "access.log";
    const std::string loggen = (test::BinaryDir() / "bin" / "quill_loggen").string();
    ASSERT_EQ(std::system((loggen + " --format combined --lines 120000 --seed 7 -o " +
                           log.string() + " >/dev/null")
                              .c_str()),
              0);
    auto imported = run({"import", "--site", "demo", "--no-resolve", log.string()});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;

    // A first, small report: the one that must survive.
    auto first = run({"report", "--site", "demo", "--sections", "0,26"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const fs::path htmlDir = fs::path(ws) / "Html";
    const fs::path report = htmlDir / "demo";
    const std::string frameset = Read(report / "default.htm");
    const std::string contents = Read(report / "contents.htm");
    const std::string body = Read(report / "default1.htm");
    ASSERT_NE(body.find("Section26"), std::string::npos);

    // The whole report, killed while it is being written.
    int pid = test::SpawnProgram(
        {"--workspace", ws, "report", "--site", "demo", "--sections", "all"}, dir / "killed.txt");
    ASSERT_GT(pid, 0);
    bool killed = false;
    for (int i = 0; i < 20000 && !killed; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        if (!BuildingFolder(htmlDir).empty()) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            killed = WIFSIGNALED(status);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    ASSERT_TRUE(killed) << "the build ended before it could be killed: "
                        << Read(dir / "killed.txt");
    EXPECT_EQ(Read(report / "default.htm"), frameset);
    EXPECT_EQ(Read(report / "contents.htm"), contents);
    EXPECT_EQ(Read(report / "default1.htm"), body);
    EXPECT_FALSE(BuildingFolder(htmlDir).empty());  // the killed build's folder is still there

    // The next build replaces the report and clears the killed build's folder.
    auto again = run({"report", "--site", "demo", "--sections", "0,3,26"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_TRUE(BuildingFolder(htmlDir).empty());
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(htmlDir)) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"demo"});
    EXPECT_NE(Read(report / "default1.htm").find("Section3"), std::string::npos);
}

}  // namespace
}  // namespace quill
