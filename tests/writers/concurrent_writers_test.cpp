// Writers of one site in separate processes: imports, a purge, a resolution pass, a repair
// and `settings set` meet each other. Each waits for its turn; every hit is stored once, the
// exit statuses tell the truth, and a killed import or repair never leaves copies behind.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "base/paths.h"
#include "resolve/peers.h"
#include "store/sqlite_db.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each test gets its own temporary workspace holding two sites: demo receives the concurrent
// writers, and ref is filled by one command at a time to give the expected result to compare demo
// against.
class ConcurrentWritersTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_ws = (m_dir / "ws").string();
        // The order matters: ref, added last, is the site a later test relies on as the active
        // one.
        for (const char* site : {"demo", "ref"}) AddSite(site);
    }

    // Every child gets the program path and this test's workspace in front of its own arguments,
    // so no test touches another's data.
    std::vector<std::string> Quill(std::vector<std::string> args) const {
        args.insert(args.begin(), {test::ProgramPath().string(), "--workspace", m_ws});
        return args;
    }
    // Standard output comes before standard error in `out`, and the exit status is returned
    // unchanged.
    int Run(const std::vector<std::string>& args, std::string* out = nullptr) const {
        test::ChildProgram child(Quill(args));
        const int code = child.Wait();
        if (out) *out = child.Out() + child.Err();
        return code;
    }
    void AddSite(const std::string& site) {
        ASSERT_EQ(Run({"sites", "add", site, "--http", "www.site.example", "--ftp",
                       "ftp.site.example", "--user", "u"}),
                  0);
    }
    // A combined-format log from the generator; `twice` writes every line two times, so an
    // import that puts its key's index off stores copies from the first batch on.
    fs::path MakeLog(const std::string& name, int seed, const std::string& start, int lines,
                     bool twice = false) {
        // With `twice`, the generator writes to the ".once" file and each of its lines is then
        // written two times into `path`, e.g. 30000 generated lines give a 60000-line log.
        const fs::path path = m_dir / name;
        const fs::path once = m_dir / (name + ".once");
        test::ChildProgram gen({(test::BinaryDir() / "bin" / "quill_loggen").string(), "--format",
                                "combined", "--lines", std::to_string(lines), "--seed",
                                std::to_string(seed), "--start", start, "--days", "20", "-o",
                                (twice ? once : path).string()});
        EXPECT_EQ(gen.Wait(), 0);
        if (twice) {
            std::ifstream in(once);
            std::ofstream out(path);
            for (std::string line; std::getline(in, line);) out << line << "\n" << line << "\n";
        }
        return path;
    }
    fs::path LogDat(const std::string& site) const {
        // The SQLite file of the site's hits, which the helpers below open directly.
        return fs::path(m_ws) / "Data" / site / "log.dat";
    }
    int64_t Query(const std::string& site, const std::string& sql) const {
        // -1 stands for a database that cannot be opened or a query with no value, so it never
        // equals a real count.
        auto db = store::Database::Open(LogDat(site), true);
        if (!db) return -1;
        return db->QueryInt(sql).value_or(-1);
    }
    int64_t Rows(const std::string& site) const { return Query(site, "SELECT count(*) FROM LOG"); }
    // Counts keys stored more than once, not surplus rows: 30000 hits each stored two times give
    // 30000.
    int64_t DuplicateKeys(const std::string& site) const {
        return Query(site,
                     "SELECT count(*) FROM (SELECT 1 FROM LOG GROUP BY USER_NAME, FILE_NAME, "
                     "LOG_DATE, LOG_TIME HAVING count(*) > 1)");
    }
    // The number of rows the table holds once every copy is removed.
    int64_t DistinctKeys(const std::string& site) const {
        return Query(site,
                     "SELECT count(*) FROM (SELECT DISTINCT USER_NAME, FILE_NAME, LOG_DATE, "
                     "LOG_TIME FROM LOG)");
    }
    // Counts every index of the file; tests compare it with ref's to see that demo ends with the
    // same set.
    int64_t Indexes(const std::string& site) const {
        return Query(site, "SELECT count(*) FROM sqlite_master WHERE type = 'index'");
    }
    bool HasKeyIndex(const std::string& site) const {
        return Query(site,
                     "SELECT count(*) FROM sqlite_master WHERE name = "
                     "'ByDomainDateTimeFileName'") == 1;
    }
    // Every column of every row as text, sorted by all twelve, so two sites compare equal when
    // they hold the same rows whatever order they were inserted in.
    std::vector<std::string> Hits(const std::string& site) const {
        std::vector<std::string> rows;
        auto db = store::Database::Open(LogDat(site), true);
        if (!db) return rows;
        auto st = db->MustPrepare(
            "SELECT USER_NAME, DOMAIN_COUNTRY, COUNTRY_NAME, FILE_NAME, FILE_TYPE, LOG_DATE, "
            "LOG_TIME, RESULT_CODE, BYTES_TRANSFERRED, IS_IPADDRESS, REFERRER, PLATFORM FROM LOG "
            "ORDER BY 1,2,3,4,5,6,7,8,9,10,11,12");
        while (st.Step()) {
            std::string row;
            for (int i = 0; i < 12; ++i) row += st.Text(i) + "|";
            rows.push_back(std::move(row));
        }
        return rows;
    }
    // True while some process holds the site's writer lock.
    bool WriterLockHeld(const std::string& site) const {
        const fs::path lock = fs::path(m_ws) / "Data" / site / "writer.lock";
        // A missing lock file means no writer has taken the lock.
        const int fd = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return false;
        // A non-blocking exclusive lock fails while another process holds one; a lock this probe
        // takes is dropped by the close below.
        const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        ::close(fd);
        return held;
    }
    void WaitForWriter(const std::string& site, test::ChildProgram& child) const {
        // Polls every 5 ms for up to 20 s and stops once the lock is seen or the child has ended;
        // it never fails the test, so later steps still run when the lock is never seen.
        for (int i = 0; i < 4000 && child.Running() && !WriterLockHeld(site); ++i)
            std::this_thread::sleep_for(5ms);
    }
    // An import into `site` killed once it has committed some rows: with `file` written twice
    // per line, the key's index is still put off and copies are stored.
    void KilledImport(const std::string& site, const fs::path& file) {
        // Batches of 2000 rows make the import commit several times, so the first rows appear well
        // before its end.
        test::ChildProgram import(
            Quill({"import", "--site", site, "--batch-rows", "2000", file.string()}));
        bool killed = false;
        // Kills as soon as any row is visible, that is, after the first committed batch; the bound
        // of 12000 polls keeps a stalled import from hanging the test.
        for (int i = 0; i < 12000 && !killed && import.Running(); ++i) {
            if (Rows(site) > 0)
                killed = import.Kill();
            else
                std::this_thread::sleep_for(2ms);
        }
        ASSERT_TRUE(killed) << "the import ended before it could be killed";
    }
    // Adds up the per-file "hits stored" numbers with their thousands separators removed, e.g.
    // "a.log: 30,000 lines read, 29,998 hits stored" adds 29998.
    static int64_t StoredCount(const std::string& output) {
        int64_t sum = 0;
        // The line of each file ("a.log: … hits stored"), not the run's summary after them.
        static const std::regex stored(": [0-9,]+ lines read, ([0-9,]+) hits stored");
        for (std::sregex_iterator it(output.begin(), output.end(), stored), end; it != end; ++it) {
            std::string digits = (*it)[1];
            std::erase(digits, ',');
            sum += std::stoll(digits);
        }
        return sum;
    }

    // Declared before m_ws, and its destructor removes the whole workspace when the test ends.
    test::TempDir m_dir;
    std::string m_ws;
};

// Two imports of disjoint files run at once into demo; ref gets the same files one after the
// other.
TEST_F(ConcurrentWritersTest, TwoImportsOfDifferentFilesStoreEveryHitOnce) {
    const fs::path a = MakeLog("a.log", 1, "2024-01-01", 30000);
    const fs::path b = MakeLog("b.log", 2, "2024-03-01", 30000);
    test::ChildProgram first(Quill({"import", "--site", "demo", a.string()}));
    test::ChildProgram second(Quill({"import", "--site", "demo", b.string()}));
    EXPECT_EQ(first.Wait(), 0) << first.Err();
    EXPECT_EQ(second.Wait(), 0) << second.Err();
    // A "not stored" message would mean hits were dropped while the other import held the site.
    EXPECT_EQ(first.Err().find("not stored"), std::string::npos) << first.Err();
    EXPECT_EQ(second.Err().find("not stored"), std::string::npos) << second.Err();

    ASSERT_EQ(Run({"import", "--site", "ref", a.string()}), 0);
    ASSERT_EQ(Run({"import", "--site", "ref", b.string()}), 0);
    EXPECT_EQ(Hits("demo"), Hits("ref"));
    EXPECT_EQ(DuplicateKeys("demo"), 0);
    EXPECT_EQ(Indexes("demo"), Indexes("ref"));
}

// Both imports carry the same hits: whichever stores a hit, the other must skip it and still exit
// with status 0.
TEST_F(ConcurrentWritersTest, TwoImportsOfOneFileIntoAnEmptySiteBothEndWell) {
    const fs::path a = MakeLog("a.log", 3, "2024-01-01", 30000);
    test::ChildProgram first(Quill({"import", "--site", "demo", a.string()}));
    test::ChildProgram second(Quill({"import", "--site", "demo", a.string()}));
    EXPECT_EQ(first.Wait(), 0) << first.Err();
    EXPECT_EQ(second.Wait(), 0) << second.Err();

    ASSERT_EQ(Run({"import", "--site", "ref", a.string()}), 0);
    EXPECT_EQ(Hits("demo"), Hits("ref"));
    // What the two printed as stored is what the table holds.
    EXPECT_EQ(StoredCount(first.Out()) + StoredCount(second.Out()), Rows("demo"))
        << first.Out() << second.Out();
}

TEST_F(ConcurrentWritersTest, AnImportAndAPurgeTakeTurns) {
    const fs::path a = MakeLog("a.log", 4, "2024-01-01", 30000);
    const fs::path b = MakeLog("b.log", 5, "2024-03-01", 20000);
    ASSERT_EQ(Run({"import", "--site", "demo", a.string()}), 0);
    ASSERT_GT(Rows("demo"), 0);

    // The purge range covers the first file's dates (from 2024-01-01 over 20 days) but not the
    // second file's, which start on 2024-03-01.
    test::ChildProgram purge(
        Quill({"purge", "--site", "demo", "--from", "2024-01-01", "--to", "2024-02-29", "--yes"}));
    // The import starts only once the purge holds the lock, so it is the import that must wait its
    // turn.
    WaitForWriter("demo", purge);
    test::ChildProgram import(Quill({"import", "--site", "demo", b.string()}));
    EXPECT_EQ(purge.Wait(), 0) << purge.Err();
    EXPECT_EQ(import.Wait(), 0) << import.Err();

    // The purge took the first file's dates, the import brought the second file's hits.
    ASSERT_EQ(Run({"import", "--site", "ref", b.string()}), 0);
    // After the purge, demo holds exactly the second file's hits, as ref does.
    EXPECT_EQ(Hits("demo"), Hits("ref"));
}

TEST_F(ConcurrentWritersTest, AnImportDuringAResolutionPassTakesItsTurn) {
    const fs::path a = MakeLog("a.log", 6, "2024-01-01", 30000);
    const fs::path b = MakeLog("b.log", 7, "2024-03-01", 20000);
    // Names for the first hundred visitors of the first file.
    std::string hosts;
    {
        std::ifstream in(a);
        std::set<std::string> seen;
        // The address is the first space-separated field of a combined-format line; each new one
        // is named by its position, giving host1 to host100.
        for (std::string line; std::getline(in, line) && seen.size() < 100;) {
            const std::string address = line.substr(0, line.find(' '));
            if (seen.insert(address).second)
                hosts += address + " host" + std::to_string(seen.size()) + ".example.de\n";
        }
    }
    test::DnsmasqPeer dns(m_dir.path(), hosts);
    // Without resolution at import, names appear in USER_NAME only through the pass below.
    ASSERT_EQ(Run({"import", "--site", "demo", "--no-resolve", a.string()}), 0);
    const int64_t firstRows = Rows("demo");

    test::ChildProgram pass(
        Quill({"resolve", "--site", "demo", "--dns-servers", dns.server(), "--concurrency", "4"}));
    WaitForWriter("demo", pass);
    test::ChildProgram import(Quill({"import", "--site", "demo", "--no-resolve", b.string()}));
    EXPECT_EQ(pass.Wait(), 0) << pass.Err();
    EXPECT_EQ(import.Wait(), 0) << import.Err();

    ASSERT_EQ(Run({"import", "--site", "ref", "--no-resolve", b.string()}), 0);
    // The pass renames hosts, so rows are compared by count: the first file's rows plus what ref
    // stores from the second file.
    EXPECT_EQ(Rows("demo"), firstRows + Rows("ref"));
    EXPECT_EQ(DuplicateKeys("demo"), 0);
    // At least one hit was renamed by the pass, so it really ran while the import waited.
    EXPECT_GT(Query("demo", "SELECT count(*) FROM LOG WHERE USER_NAME LIKE '%.example.de'"), 0);
}

TEST_F(ConcurrentWritersTest, ARepairKilledMidwayThenRunAgainLeavesNoCopies) {
    const fs::path doubled = MakeLog("doubled.log", 8, "2024-01-01", 30000, true);
    // Verify repairs the active site's tables.
    ASSERT_EQ(Run({"sites", "select", "demo"}), 0);
    // The killed import leaves the table with copies and without the key's index, the state the
    // repair has to mend.
    KilledImport("demo", doubled);
    ASSERT_FALSE(HasKeyIndex("demo"));
    ASSERT_GT(DuplicateKeys("demo"), 0) << "the killed import stored no copies to remove";

    // Killed at different moments of the repair: the key's index never stands with copies.
    for (auto delay : {30ms, 120ms, 400ms}) {
        test::ChildProgram verify(Quill({"verify", "--yes"}));
        std::this_thread::sleep_for(delay);
        verify.Kill();
        if (HasKeyIndex("demo")) {
            EXPECT_EQ(DuplicateKeys("demo"), 0) << "after a kill at " << delay.count() << " ms";
        }
    }
    std::string output;
    // A repair run to its end creates the index and removes the remaining copies.
    EXPECT_EQ(Run({"verify", "--yes"}, &output), 0) << output;
    EXPECT_TRUE(HasKeyIndex("demo"));
    EXPECT_EQ(DuplicateKeys("demo"), 0);
    EXPECT_EQ(Indexes("demo"), Indexes("ref"));
}

TEST_F(ConcurrentWritersTest, ASiteReadRightAfterAKilledImportCountsEveryHitOnce) {
    const fs::path doubled = MakeLog("doubled.log", 9, "2024-01-01", 30000, true);
    KilledImport("demo", doubled);
    ASSERT_GT(DuplicateKeys("demo"), 0) << "the killed import stored no copies";
    // Taken before the query runs, this is the count that should be returned once copies are
    // removed.
    const int64_t expected = DistinctKeys("demo");

    std::string output;
    ASSERT_EQ(Run({"query", "--site", "demo", "--format", "csv", "SELECT count(*) AS n FROM LOG"},
                  &output),
              0)
        << output;
    // Reading the hits first rebuilds the indexes the killed import left off, and says so.
    EXPECT_NE(output.find("Building Indexes..."), std::string::npos) << output;
    // The one value of the result comes first (standard output, then standard error).
    std::smatch m;
    // The pattern is anchored at the start of the combined output and allows an opening CSV quote.
    ASSERT_TRUE(std::regex_search(output, m, std::regex("^\"?([0-9]+)"))) << output;
    EXPECT_EQ(std::stoll(m[1]), expected);
    EXPECT_EQ(Indexes("demo"), Indexes("ref"));
    EXPECT_EQ(DuplicateKeys("demo"), 0);
}

TEST_F(ConcurrentWritersTest, SettingsSetMeanwhileAreKept) {
    const fs::path a = MakeLog("a.log", 10, "2024-01-01", 30000);
    test::ChildProgram import(Quill({"import", "--site", "demo", a.string()}));
    // The setters start only once the import holds the site's lock, so they meet a running writer.
    WaitForWriter("demo", import);
    // Two setters at once, and both while the import runs.
    test::ChildProgram dnsTimeout(Quill({"settings", "set", "DnsTimeout", "17"}));
    test::ChildProgram ftpTimeout(Quill({"settings", "set", "FtpTimeout", "33"}));
    EXPECT_EQ(dnsTimeout.Wait(), 0) << dnsTimeout.Err();
    EXPECT_EQ(ftpTimeout.Wait(), 0) << ftpTimeout.Err();
    EXPECT_EQ(import.Wait(), 0) << import.Err();

    std::string shown;
    ASSERT_EQ(Run({"settings", "show"}, &shown), 0);
    // Both values appear: neither setter overwrote the other's change.
    EXPECT_NE(shown.find("DnsTimeout=17\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("FtpTimeout=33\n"), std::string::npos) << shown;
}

TEST_F(ConcurrentWritersTest, CommandsThatReadNoHitsNeverWaitForAnImport) {
    // Into the active site (the one added last), a file much larger than the site: the import
    // puts the indexes off until its end, and readers of the hits wait for them.
    const fs::path big = MakeLog("big.log", 12, "2024-01-01", 150000);
    test::ChildProgram import(Quill({"import", "--site", "ref", big.string()}));
    // Polls every 1 ms for up to 20 s until the import holds the lock and the site has no indexes
    // at all.
    for (int i = 0;
         i < 20000 && import.Running() && !(WriterLockHeld("ref") && Indexes("ref") == 0); ++i)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(WriterLockHeld("ref") && Indexes("ref") == 0)
        << "the import ended before its indexes were seen put off";
    // Held there for as long as the commands below take.
    import.Signal(SIGSTOP);

    const std::vector<std::vector<std::string>> readers = {
        {"sites", "list"},
        {"settings", "show"},
        {"mail", "--site", "ref", "list"},
        // The site's list of document names, not its hits.
        {"docnames", "--site", "ref", "list"},
    };
    std::vector<std::string> unfinished;
    for (const auto& args : readers) {
        test::ChildProgram child(Quill(args));
        // A bound against a hang, not a measurement: the import cannot move meanwhile.
        for (int i = 0; i < 6000 && child.Running(); ++i) std::this_thread::sleep_for(10ms);
        if (child.Running()) {
            unfinished.push_back(args[0]);
            continue;
        }
        EXPECT_EQ(child.Wait(), 0) << args[0] << ": " << child.Err();
        if (args[0] == "sites") {
            // The active site is marked with a star, and ref is active as the site added last.
            EXPECT_NE(child.Out().find("* ref"), std::string::npos) << child.Out();
        }
    }
    // A reader of the hits waits for the import, and says why.
    test::ChildProgram query(
        Quill({"query", "--site", "ref", "--format", "csv", "SELECT count(*) AS n FROM LOG"}));
    // Polls the query's standard error for up to 60 s for its waiting message.
    for (int i = 0; i < 6000 && query.Err().find("Waiting") == std::string::npos; ++i)
        std::this_thread::sleep_for(10ms);
    // The import is stopped, so the query must still be waiting when the import is resumed.
    EXPECT_TRUE(query.Running());
    import.Signal(SIGCONT);

    // The message is only built when the list is not empty, so front() is never called on an empty
    // list.
    EXPECT_TRUE(unfinished.empty()) << "waited for the import: " << unfinished.front();
    EXPECT_EQ(import.Wait(), 0) << import.Err();
    EXPECT_EQ(query.Wait(), 0) << query.Err();
    EXPECT_NE(query.Err().find("Waiting for another import into ref\u2026"), std::string::npos)
        << query.Err();
    // Counted once every copy is gone: the count of the finished import.
    std::smatch m;
    const std::string counted = query.Out();
    ASSERT_TRUE(std::regex_search(counted, m, std::regex("^\"?([0-9]+)"))) << counted;
    // The count equals the rows left by the finished import, with every copy removed.
    EXPECT_EQ(std::stoll(m[1]), Rows("ref"));
    EXPECT_EQ(Indexes("ref"), Indexes("demo"));
}

TEST_F(ConcurrentWritersTest, AReadOnlyWorkspaceIsReadAndWritersSaySo) {
    const fs::path a = MakeLog("a.log", 11, "2024-01-01", 2000);
    ASSERT_EQ(Run({"import", "--site", "demo", a.string()}), 0);
    const int64_t rows = Rows("demo");
    ASSERT_GT(rows, 0);

    // Root may write anywhere: the commands then run as an ordinary user.
    const int uid = ::geteuid() == 0 ? 65534 : -1;
    ::chmod(m_dir.path().c_str(), 0755);
    ::chmod(a.c_str(), 0644);
    for (const auto& entry : fs::recursive_directory_iterator(m_ws)) {
        // Handing the tree to that user as well keeps ownership from granting write access back.
        if (uid >= 0) (void)!::chown(entry.path().c_str(), uid, uid);
        ::chmod(entry.path().c_str(), entry.is_directory() ? 0555 : 0444);
    }
    if (uid >= 0) (void)!::chown(m_ws.c_str(), uid, uid);
    ::chmod(m_ws.c_str(), 0555);

    auto run = [&](const std::vector<std::string>& args) {
        // Each command runs with the uid chosen above, so read-only modes apply to it.
        test::ChildProgram child(Quill(args), uid);
        const int code = child.Wait();
        return std::make_pair(code, child.Out() + child.Err());
    };
    auto [listCode, list] = run({"sites", "list"});
    EXPECT_EQ(listCode, 0) << list;
    EXPECT_NE(list.find("demo"), std::string::npos) << list;
    auto [queryCode, query] =
        run({"query", "--site", "demo", "--format", "csv", "SELECT count(*) AS n FROM LOG"});
    EXPECT_EQ(queryCode, 0) << query;
    // Reading still works: the count stored before the modes changed is printed.
    EXPECT_NE(query.find(std::to_string(rows)), std::string::npos) << query;
    auto [importCode, import] = run({"import", "--site", "demo", a.string()});
    EXPECT_NE(importCode, 0) << import;
    // A writer fails and names the workspace as read-only instead of failing silently.
    EXPECT_NE(import.find("read-only"), std::string::npos) << import;

    ::chmod(m_ws.c_str(), 0755);
    // Write permission is restored so the fixture's folder removal can delete the tree.
    for (const auto& entry : fs::recursive_directory_iterator(m_ws))
        ::chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
}

}  // namespace
}  // namespace quill
