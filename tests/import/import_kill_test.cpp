// The import command killed with SIGKILL in the middle of a file: the site's table must be
// sound and a second import must complete it without duplicates.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "store/sqlite_db.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace quill {
namespace {

namespace fs = std::filesystem;

// Builds the path of a program from the test build tree's bin directory, so the test runs the real
// executables as child processes and sees only their exit status and files.
fs::path Program(const char* name) {
    return test::BinaryDir() / "bin" / name;
}

// Forks; the child sends both its standard output and its error output to the given file, then
// runs the program. The parent gets the child's pid back at once and does not wait.
pid_t Spawn(const std::vector<std::string>& args, const fs::path& output) {
    pid_t pid = fork();
    if (pid == 0) {
        FILE* out = std::freopen(output.c_str(), "w", stdout);
        (void)out;
        // Error output is opened in append mode on the same file, so its writes go to the file's
        // end instead of over standard output from offset zero.
        std::freopen(output.c_str(), "a", stderr);
        std::vector<char*> argv;
        // The pointers come from the child's own copy of args, which stays alive until execv
        // replaces the process.
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // execv does no PATH search, so args[0] must be a full path, as Program gives. _exit(127)
        // keeps a child whose exec failed from returning into the test runner.
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

int RunProgram(const std::vector<std::string>& args, const fs::path& output) {
    pid_t pid = Spawn(args, output);
    int status = 0;
    waitpid(pid, &status, 0);
    // A process ended by a signal gives -1, so a killed run never passes an ASSERT_EQ against 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Gives -1 when the file cannot be opened or the count fails, which is the case before the import
// has created the table, so the polling loop's "> 0" treats that like an empty table.
int64_t Rows(const fs::path& logDat) {
    auto db = store::Database::Open(logDat, true);
    if (!db) return -1;
    return db->QueryInt("SELECT count(*) FROM LOG").value_or(-1);
}

// Reads the twelve stored columns of one schema's LOG table, ordered by all of them, so the lists
// from two databases compare equal whenever they hold the same rows in any insertion order.
std::vector<std::string> Hits(store::Database& db, const std::string& schema) {
    std::vector<std::string> rows;
    auto st = db.MustPrepare(
        "SELECT USER_NAME, DOMAIN_COUNTRY, COUNTRY_NAME, FILE_NAME, FILE_TYPE, LOG_DATE, "
        "LOG_TIME, RESULT_CODE, BYTES_TRANSFERRED, IS_IPADDRESS, REFERRER, PLATFORM FROM " +
        schema + ".LOG ORDER BY 1,2,3,4,5,6,7,8,9,10,11,12");
    while (st.Step()) {
        std::string row;
        for (int i = 0; i < 12; ++i) row += st.Text(i) + "|";
        rows.push_back(std::move(row));
    }
    return rows;
}

TEST(ImportKillTest, KilledImportLeavesASoundTableThatAReimportCompletes) {
    test::TempDir dir;
    const std::string quill = Program("quillorbit").string();
    const std::string ws = (dir / "ws").string();
    const fs::path out = dir / "out.txt";
    // Two sites: "demo" gets the interrupted import and the reimport; "ref" gets one plain import
    // of the same log as the reference.
    for (const char* site : {"demo", "ref"})
        ASSERT_EQ(RunProgram({quill, "--workspace", ws, "sites", "add", site, "--http",
                              "www.site.example", "--ftp", "ftp.site.example", "--user", "u"},
                             out),
                  0);
    const fs::path log = dir / "access.log";
    // The fixed seed makes the log the same on every run; 60000 lines in batches of 2000 rows give
    // up to 30 commits, a window for the kill.
    ASSERT_EQ(RunProgram({Program("quill_loggen").string(), "--format", "combined", "--lines",
                          "60000", "--seed", "5", "-o", log.string()},
                         out),
              0);
    const fs::path demoLog = fs::path(ws) / "Data" / "demo" / "log.dat";

    pid_t pid = Spawn({quill, "--workspace", ws, "import", "--site", "demo", "--batch-rows", "2000",
                       log.string()},
                      dir / "killed.txt");
    // Kill it as soon as some batches are committed.
    bool killed = false;
    // At most 6000 rounds of 5 ms, about 30 seconds. If the child ends on its own first, the loop
    // breaks with killed still false.
    for (int i = 0; i < 6000 && !killed; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        if (Rows(demoLog) > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            killed = WIFSIGNALED(status);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ASSERT_TRUE(killed) << "the import ended before it could be killed";
    // Kept to check later that the reimport added rows beyond what the killed run had committed.
    const int64_t afterKill = Rows(demoLog);
    EXPECT_GT(afterKill, 0);
    {
        auto db = store::Database::Open(demoLog);
        ASSERT_TRUE(db.ok());
        EXPECT_EQ(db->QueryString("PRAGMA integrity_check")->value_or(""), "ok");
    }

    // The second demo import reads the same file from the start and must skip what is already
    // stored.
    ASSERT_EQ(RunProgram({quill, "--workspace", ws, "import", "--site", "demo", log.string()}, out),
              0);
    ASSERT_EQ(RunProgram({quill, "--workspace", ws, "import", "--site", "ref", log.string()}, out),
              0);

    auto db = store::Database::Open(demoLog);
    ASSERT_TRUE(db.ok());
    // Attaching the reference database lets both tables be read through one connection.
    ASSERT_TRUE(db->Attach(fs::path(ws) / "Data" / "ref" / "log.dat", "ref").ok());
    EXPECT_EQ(db->QueryString("PRAGMA main.integrity_check")->value_or(""), "ok");
    const auto demoHits = Hits(*db, "main");
    EXPECT_GT(static_cast<int64_t>(demoHits.size()), afterKill);
    EXPECT_EQ(demoHits, Hits(*db, "ref"));
    // Counts key groups that occur more than once in demo; any doubled row from the two imports
    // would make this nonzero.
    EXPECT_EQ(db->QueryInt("SELECT count(*) FROM (SELECT 1 FROM main.LOG GROUP BY USER_NAME, "
                           "FILE_NAME, LOG_DATE, "
                           "LOG_TIME HAVING count(*) > 1)")
                  .value_or(-1),
              0);
    // Every index is back, also when the killed import had put some off.
    EXPECT_EQ(
        db->QueryInt("SELECT count(*) FROM main.sqlite_master WHERE type = 'index'").value_or(-1),
        db->QueryInt("SELECT count(*) FROM ref.sqlite_master WHERE type = 'index'").value_or(-2));
}

}  // namespace
}  // namespace quill
