// The command-line front end, run as the real program on a workspace in a temporary folder.
#include <gtest/gtest.h>

#include "base/ini_file.h"
#include "base/paths.h"
#include "store/schema.h"
#include "support/installed_share.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace quill {
namespace {

class Cli : public ::testing::Test {
protected:
    // An installation with empty installed tables, so start-up finds everything it needs.
    void SetUp() override { ASSERT_TRUE(test::InstallShare(share.path()).ok()); }
    // One test points QUILLORBIT_SHARE at an empty folder. Clearing the variable here keeps that
    // folder from reaching the programs that later tests start.
    void TearDown() override { unsetenv("QUILLORBIT_SHARE"); }
    test::ProgramResult Run(std::vector<std::string> args, const std::string& input = {}) {
        // --workspace goes in front of the command, so each subcommand's own arguments follow
        // unchanged. RunProgram called directly, as in VersionAndHelp, runs without a workspace.
        args.insert(args.begin(), {"--workspace", ws.path().string()});
        return test::RunProgram(args, input);
    }
    std::string SitesFile() {
        std::string content;
        // The read's result is ignored: when the file can't be read the string stays empty, and
        // callers then compare that empty string as the file's content.
        ReadFile(ws / "Data" / "sites.dat", content);
        return content;
    }
    std::string IniText() {
        std::string content;
        ReadFile(ws / "quillorbit.ini", content);
        return content;
    }
    test::TempDir share;
    test::TempDir ws;
};

TEST_F(Cli, VersionAndHelp) {
    auto v = test::RunProgram({"--version"});
    EXPECT_EQ(v.exitCode, 0);
    // rfind from position 0 can only match at the start, so this checks that the output begins
    // with the program name and the expected version prefix.
    EXPECT_EQ(v.out.rfind("quillorbit 0.", 0), 0u) << v.out;
    auto h = test::RunProgram({"--help"});
    EXPECT_EQ(h.exitCode, 0);
    EXPECT_NE(h.out.find("sites"), std::string::npos);
    auto sh = test::RunProgram({"sites", "--help"});
    EXPECT_EQ(sh.exitCode, 0);
    EXPECT_NE(sh.out.find("--password-stdin"), std::string::npos);
}

TEST_F(Cli, SiteLifecycle) {
    // The password comes on standard input, ended by a newline, and never appears among the
    // arguments.
    auto add = Run({"sites", "add", "shop", "--http", "http://www.shop.example", "--ftp",
                    "ftp.shop.example", "--user", "ann", "--password-stdin", "--format", "iis",
                    "--filter-host", "--time-adjust", "-5"},
                   "pw-from-stdin\n");
    ASSERT_EQ(add.exitCode, 0) << add.err;
    auto list = Run({"sites", "list"});
    // The current site is marked with "*", and the first site added becomes current at once. The
    // http value is listed without its scheme.
    EXPECT_NE(list.out.find("* shop  http=www.shop.example"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("time-adjust=-5"), std::string::npos);
    EXPECT_NE(list.out.find("filter-host"), std::string::npos);
    ASSERT_EQ(Run({"sites", "add", "blog", "--http", "b", "--ftp", "f", "--user", "u"}).exitCode,
              0);
    ASSERT_EQ(Run({"sites", "select", "shop"}).exitCode, 0);
    auto edit = Run({"sites", "edit", "shop", "--rename", "store", "--transfer", "binary"});
    ASSERT_EQ(edit.exitCode, 0) << edit.err;
    list = Run({"sites", "list"});
    EXPECT_NE(list.out.find("* store"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("transfer=binary"), std::string::npos);
    ASSERT_EQ(Run({"sites", "delete", "blog", "--yes"}).exitCode, 0);
    // Deleting a site also removes its folder under Data.
    EXPECT_FALSE(DirectoryExists(ws / "Data" / "blog"));
    // The rename took the site's folders along.
    EXPECT_TRUE(DirectoryExists(ws / "Data" / "store"));
    EXPECT_FALSE(DirectoryExists(ws / "Data" / "shop"));
    // A name that differs from another site's only in letter case is refused.
    ASSERT_EQ(Run({"sites", "add", "alpha", "--http", "a", "--ftp", "f", "--user", "u"}).exitCode,
              0);
    // "alpha" already exists, so "Alpha" clashes by letter case alone. The rename is refused with
    // exit code 2, and the message keeps the name as it was typed.
    auto clash = Run({"sites", "edit", "store", "--rename", "Alpha"});
    EXPECT_EQ(clash.exitCode, 2);
    EXPECT_NE(clash.err.find("You already have a site named Alpha"), std::string::npos)
        << clash.err;
    ASSERT_EQ(Run({"sites", "select", "store"}).exitCode, 0);
    IniFile ini(ws / "quillorbit.ini");
    // The selection is stored in quillorbit.ini as LastServer under settings, and is read back
    // here directly rather than through the program.
    EXPECT_EQ(ini.ReadString("settings", "LastServer"), "store");
}

// An installation without its tables (the program built without its installation data):
// start-up says which table is missing and what to do, and the commands that need no
// installed table still work.
TEST_F(Cli, MissingInstalledTablesAreAClearStartupMessage) {
    test::TempDir emptyShare;
    // The final 1 overwrites any earlier value, and TearDown removes it again. A command that
    // needs no installed table still exits 0, while stderr names the absent table and how to
    // install it.
    setenv("QUILLORBIT_SHARE", emptyShare.path().c_str(), 1);
    auto r = Run({"sites", "list"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("The query book (Queries.DAT) is missing"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("installdata"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("No sites."), std::string::npos);
}

TEST_F(Cli, BadInputFailsClearlyAndChangesNothing) {
    ASSERT_EQ(Run({"sites", "add", "shop", "--http", "h", "--ftp", "f", "--user", "u"}).exitCode,
              0);
    // Both snapshots are taken before the bad commands run, so any partial write would show up as
    // a difference afterwards.
    const std::string before = SitesFile();
    const std::string settingsFile = IniText();
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"sites", "select", "nobody"}, "no site named nobody"},
        {{"sites", "edit", "nobody", "--user", "x"}, "no site named nobody"},
        {{"sites", "add", "SHOP", "--http", "h", "--ftp", "f", "--user", "u"},
         "You already have a site named SHOP"},
        {{"sites", "add", "x", "--http", "h", "--ftp", "f"}, "needs --user"},
        {{"sites", "add", "x", "--http", "h", "--ftp", "f", "--user", "u", "--format", "xml"},
         "--format takes one of"},
        {{"sites", "add", "x", "--http", "h", "--ftp", "f", "--user", "u", "--time-adjust", "30"},
         "--time-adjust"},
        {{"sites", "edit", "shop", "--filter-host"}, "windows and iis"},
        {{"sites", "add", "x", "--bogus"}, "unknown option --bogus"},
        {{"sites", "delete", "shop"}, "Nothing deleted"},
        {{"settings", "set", "DnsTimeout", "zero"}, "DnsTimeout takes a whole number"},
        {{"settings", "set", "NoSuchKey", "1"}, "unknown setting"},
        {{"settings", "set", "DialupService", "Provider"},
         "DialupService applies only while UseDialupNetworking is 1"},
        {{"settings", "set", "RealName", "Ann\r\n[FilterOnHostname]\r\nshop=1"},
         "RealName cannot hold a line break or another control character"},
        {{"purge", "--site", "nobody", "--all", "--yes"}, "there is no site named \"nobody\""},
        {{"export", "--site", "nobody", "--out", "hits.csv"}, "there is no site named"},
        {{"resolve", "--site", "nobody"}, "there is no site named"},
        {{"frobnicate"}, "unknown command"},
    };
    // Every case must fail with a non-zero exit and its message on stderr. The RealName case is
    // refused because its line breaks would otherwise write a new section line into the settings
    // file.
    for (const auto& c : cases) {
        auto r = Run(c.args);
        EXPECT_NE(r.exitCode, 0) << c.args[1];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args[1] << ": " << r.err;
    }
    // After all the cases, the sites file and the settings text must be byte for byte as before.
    // DnsTimeout keeps the value 4, which the invalid "zero" did not replace.
    EXPECT_EQ(SitesFile(), before);
    EXPECT_TRUE(DirectoryExists(ws / "Data" / "shop"));
    auto settings = Run({"settings", "show"});
    EXPECT_NE(settings.out.find("DnsTimeout=4"), std::string::npos);
    EXPECT_EQ(settingsFile, IniText());
}

// Every command that takes a period says it with --from and --to; --range FROM..TO, which
// older scripts use, gives the same result, and a command refuses the two forms together.
TEST_F(Cli, PeriodOptionsFromToAndTheRangeAlias) {
    ASSERT_EQ(Run({"sites", "add", "shop", "--http", "h", "--ftp", "f", "--user", "u"}).exitCode,
              0);
    const auto log = ws / "access.log";
    {
        std::string lines;
        // Day d gets d lines, so the four days hold 1, 2, 3 and 4 hits, 10 in all. Each line has
        // its own address and second, so no two lines are alike.
        for (int day = 1; day <= 4; ++day)
            for (int i = 0; i < day; ++i)
                lines += "192.0.2." + std::to_string(i + 1) + " - - [0" + std::to_string(day) +
                         "/Mar/2026:10:00:0" + std::to_string(i) +
                         " +0000] \"GET /p.html HTTP/1.1\" 200 100 \"-\" \"x\"\n";
        ASSERT_TRUE(WriteFile(log, lines));
    }
    auto imported = Run({"import", "--site", "shop", "--format", "common", log.string()});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;

    const std::string count = "SELECT COUNT(*) AS n FROM LOG\nWHERE\n^\n{GETDATERANGE}";
    struct Case {
        std::vector<std::string> fromTo, range;
        std::string expected;  // in the output of both
    } cases[] = {
        {{"query", "--site", "shop", count, "--format", "csv", "--from", "2026-03-02", "--to",
          "2026-03-03"},
         {"query", "--site", "shop", count, "--format", "csv", "--range", "2026-03-02..2026-03-03"},
         "5\r\n"},
        // One date in --range is that day.
        {{"query", "--site", "shop", count, "--format", "csv", "--from", "2026-03-04", "--to",
          "2026-03-04"},
         {"query", "--site", "shop", count, "--format", "csv", "--range", "2026-03-04"},
         "4\r\n"},
        {{"export", "--site", "shop", "--from", "2026-03-01", "--to", "2026-03-02", "--out",
          (ws / "a.csv").string()},
         {"export", "--site", "shop", "--range", "2026-03-01..2026-03-02", "--out",
          (ws / "b.csv").string()},
         "3 Log Records written"},
    };
    // Each pair must succeed and print the same figure. Days 2 and 3 give 2 + 3 = 5, day 4 alone
    // gives 4, and exporting days 1 and 2 writes 1 + 2 = 3 records.
    for (const Case& c : cases) {
        auto a = Run(c.fromTo);
        auto b = Run(c.range);
        EXPECT_EQ(a.exitCode, 0) << a.err;
        EXPECT_EQ(b.exitCode, 0) << b.err;
        EXPECT_NE(a.out.find(c.expected), std::string::npos) << a.out;
        EXPECT_NE(b.out.find(c.expected), std::string::npos) << b.out;
    }
    std::string exportedA, exportedB;
    ASSERT_TRUE(ReadFile(ws / "a.csv", exportedA));
    ASSERT_TRUE(ReadFile(ws / "b.csv", exportedB));
    // Both exports cover the same days, so the whole files must match, not just their record
    // counts.
    EXPECT_EQ(exportedA, exportedB);

    struct Refused {
        std::vector<std::string> args;
        const char* message;
    } refused[] = {
        {{"export", "--site", "shop", "--from", "2026-03-01", "--range", "2026-03-01..2026-03-02",
          "--out", (ws / "c.csv").string()},
         "not both"},
        {{"query", "--site", "shop", count, "--range", "March"}, "--range takes FROM..TO"},
        {{"query", "--site", "shop", count, "--from", "2026-03-01"}, "--from and --to go together"},
        {{"query", "--site", "shop", count, "--from", "1.3.2026", "--to", "2026-03-02"},
         "--from takes a date YYYY-MM-DD"},
        {{"purge", "--site", "shop", "--all", "--range", "2026-03-01..2026-03-02", "--yes"},
         "Usage:"},
    };
    // Each of these is a usage error, which the program marks with exit code 2 rather than any
    // other non-zero code.
    for (const Refused& r : refused) {
        auto result = Run(r.args);
        EXPECT_EQ(result.exitCode, 2) << r.message;
        EXPECT_NE(result.err.find(r.message), std::string::npos) << result.err;
    }

    // Purge by the alias deletes what --from and --to would.
    auto purged = Run({"purge", "--site", "shop", "--range", "2026-03-01..2026-03-02", "--yes"});
    // Purging days 1 and 2 removes 1 + 2 = 3 of the 10 rows, so the unfiltered count below must be
    // 7.
    ASSERT_EQ(purged.exitCode, 0) << purged.err;
    auto left = Run({"query", "--site", "shop", "SELECT COUNT(*) FROM LOG", "--format", "csv"});
    // Comma-separated lines end as RFC 4180 says.
    EXPECT_EQ(left.out, "7\r\n") << left.err;
}

TEST_F(Cli, SettingsSetAndVerify) {
    // The key is matched regardless of letter case, so "dnstimeout" sets DnsTimeout.
    ASSERT_EQ(Run({"settings", "set", "dnstimeout", "12"}).exitCode, 0);
    EXPECT_NE(Run({"settings", "show"}).out.find("DnsTimeout=12"), std::string::npos);
    // On a fresh workspace, verify must succeed and report that it checked Sites.DAT.
    auto v = Run({"verify", "--yes"});
    EXPECT_EQ(v.exitCode, 0) << v.err;
    EXPECT_NE(v.out.find("checked Sites.DAT"), std::string::npos) << v.out;
}

}  // namespace
}  // namespace quill
