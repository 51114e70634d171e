// Several files in one run: totals, the addresses gathered over all files, and which failure
// ends the run.
#include "import/import_files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/number_format.h"
#include "import/import_summary.h"
#include "site_fixture.h"

namespace quill::import {
namespace {

namespace fs = std::filesystem;

// `lines` hits from the addresses 10.<net>.0.0 … on; each line's page is unique to `net`.
fs::path WriteLog(const fs::path& path, int lines, int net) {
    // The last octet cycles through 0, 1 and 2, so each file has three visitors; minute and second
    // come from i (i = 75 gives 10:1:15), and the page /n<net>/p<i> makes each line unique for its
    // net, so two files of the same net hold the same lines.
    std::ofstream out(path);
    for (int i = 0; i < lines; ++i)
        out << "10." << net << ".0." << (i % 3) << " - - [04/Mar/2024:10:" << (i / 60) % 60 << ":"
            << i % 60 << " +0000] \"GET /n" << net << "/p" << i << ".html HTTP/1.1\" 200 100 "
            << "\"-\" \"Mozilla/5.0 (Windows NT 10.0)\"\n";
    return path;
}

// A missing path and a directory each get their own failure kind while the readable files before
// and after them are still imported, and both hooks are called for all four indexes, the failed
// ones included.
TEST(ImportFiles, FailuresOfOneFileLetTheOthersGoOn) {
    test::SiteFixture f;
    fs::create_directory(f.root() / "folder");
    const std::vector<fs::path> files = {WriteLog(f.root() / "a.log", 30, 1),
                                         f.root() / "missing.log", f.root() / "folder",
                                         WriteLog(f.root() / "b.log", 20, 2)};
    std::vector<size_t> started, done;
    ImportFilesHooks hooks;
    hooks.fileStarting = [&](size_t i) { started.push_back(i); };
    hooks.fileDone = [&](size_t i, const ImportResult&) { done.push_back(i); };
    test::RecordingProgress progress;
    ImportFilesResult run = ImportFiles(f.db(), f.Settings(), files, progress, hooks);

    ASSERT_EQ(run.results.size(), 4u);
    const ImportFailure expected[] = {ImportFailure::kNone, ImportFailure::kMissingFile,
                                      ImportFailure::kNotALogFile, ImportFailure::kNone};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(run.results[i].failure, expected[i]) << i;
    // Only a.log and b.log count as read, and their 30 + 20 lines are all stored.
    EXPECT_EQ(run.filesRead, 2);
    EXPECT_EQ(run.hitsStored, 50);
    EXPECT_FALSE(run.stopped);
    EXPECT_EQ(started, (std::vector<size_t>{0, 1, 2, 3}));
    EXPECT_EQ(done, started);
    EXPECT_EQ(f.Count(), 50);

    // The same files again: every line a duplicate.
    run = ImportFiles(f.db(), f.Settings(), files, progress);
    // On the second run every line matches a stored key, so all 50 are counted as duplicates.
    EXPECT_EQ(run.hitsStored, 0);
    EXPECT_EQ(run.duplicates, 50);
}

// The one summary the window and the command line show: totals, the commonest reasons of the
// dropped lines, and after a Cancel what was kept.
TEST(ImportFiles, TheSummarySaysWhatTheRunDid) {
    test::SiteFixture f;
    const fs::path a = WriteLog(f.root() / "a.log", 30, 1);
    {
        // Appended to a.log: three lines whose date has day 45 and month Foo, and one with hour
        // 99, giving the 4 dropped lines and the two reasons on the summary's second line.
        std::ofstream out(a, std::ios::app);
        for (int i = 0; i < 3; ++i)
            out << "10.1.0.9 - - [45/Foo/2024:10:00:00 +0000] \"GET /x HTTP/1.0\" 200 1\n";
        out << "10.1.0.9 - - [04/Mar/2024:99:00:00 +0000] \"GET /y HTTP/1.0\" 200 1\n";
    }
    const fs::path b = WriteLog(f.root() / "b.log", 5000, 2);
    test::RecordingProgress progress;
    progress.cancelAtLine = 1024;
    progress.cancelInFile = 1;
    ImportFilesResult run = ImportFiles(f.db(), f.Settings(), {a, b}, progress);
    ASSERT_EQ(run.results.size(), 2u);
    ASSERT_TRUE(run.results[1].files.at(0).cancelled);
    // The number of hits kept before the Cancel is read from the result rather than assumed, and
    // both summary lines are checked against it.
    const int64_t kept = run.results[1].files[0].hitsStored;
    const std::string text = ImportSummaryText(run);
    std::vector<std::string> lines;
    // Splits the text on "\n"; because the loop also runs when at equals the size, a text ending
    // in "\n" yields a fourth, empty piece, so the count of 3 also rules out a trailing line end.
    for (size_t at = 0, end; at <= text.size(); at = end + 1) {
        end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
    }
    ASSERT_EQ(lines.size(), 3u) << text;
    // rfind at position 0 checks only the prefix; the duration after "in " varies between runs.
    EXPECT_EQ(lines[0].rfind(FormatCount(run.results[0].files[0].linesRead +
                                         run.results[1].files[0].linesRead) +
                                 " lines read, " + FormatCount(30 + kept) +
                                 " hits stored, 0 duplicates skipped, 4 lines dropped, in ",
                             0),
              0u)
        << lines[0];
    EXPECT_EQ(lines[1], "Dropped: 3 date not readable, 1 time not readable.");
    EXPECT_EQ(lines[2], "Cancelled: the " + FormatCount(kept) +
                            " hits read from b.log before the Cancel were kept. Importing the "
                            "file again completes the rest without storing any hit twice.");

    // Nothing read: no summary.
    EXPECT_EQ(
        ImportSummaryText(ImportFiles(f.db(), f.Settings(), {f.root() / "none.log"}, progress)),
        "");
}

// The addresses are gathered over all three files, sorted and without repeats: c.log repeats net
// 1, so 10.1.0.x appear once; a resolution pass is asked for only when auto resolve is on.
TEST(ImportFiles, AddressesOfEveryFileAndTheResolveDecision) {
    test::SiteFixture f;
    const std::vector<fs::path> files = {WriteLog(f.root() / "a.log", 6, 1),
                                         WriteLog(f.root() / "b.log", 6, 2),
                                         WriteLog(f.root() / "c.log", 6, 1)};
    struct Case {
        bool autoResolve;
        bool runResolution;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.autoResolve);
        // Emptying LOG before each case lets both runs store hits, so only the setting changes the
        // decision.
        ASSERT_TRUE(f.db().Exec("DELETE FROM LOG").ok());
        ImportSettings settings = f.Settings();
        settings.autoResolveIP = c.autoResolve;
        test::RecordingProgress progress;
        ImportFilesResult run = ImportFiles(f.db(), settings, files, progress);
        EXPECT_EQ(run.candidates, (std::vector<std::string>{"10.1.0.0", "10.1.0.1", "10.1.0.2",
                                                            "10.2.0.0", "10.2.0.1", "10.2.0.2"}));
        EXPECT_EQ(run.runResolution, c.runResolution);
    }
    // Nothing stored (all duplicates): no pass.
    ImportSettings settings = f.Settings();
    // The rows of the last case remain, so every line of this run is a duplicate; with nothing
    // stored there is no pass even with auto resolve on.
    settings.autoResolveIP = true;
    test::RecordingProgress progress;
    EXPECT_FALSE(ImportFiles(f.db(), settings, files, progress).runResolution);
}

// With the log database held back from growing, storing big.log fails, the run stops there, and
// next.log is never tried: one result only.
TEST(ImportFiles, TheStorageFailingEndsTheRun) {
    test::SiteFixture f;
    const std::vector<fs::path> files = {WriteLog(f.root() / "big.log", 4000, 1),
                                         WriteLog(f.root() / "next.log", 10, 2)};
    ImportSettings settings = f.Settings();
    settings.allowDeferredIndexes = false;
    settings.batchRows = 500;
    f.LimitLogGrowth(true);
    test::RecordingProgress progress;
    ImportFilesResult run = ImportFiles(f.db(), settings, files, progress);
    ASSERT_EQ(run.results.size(), 1u);
    EXPECT_FALSE(run.results[0].ok());
    EXPECT_EQ(run.results[0].failure, ImportFailure::kStorageFailure);
    EXPECT_NE(run.results[0].status.message().find("full"), std::string::npos)
        << run.results[0].status.message();
    EXPECT_TRUE(run.stopped);
    // Pages under /n2/ come only from next.log, so none stored shows it was not imported.
    EXPECT_EQ(f.Count("SELECT count(*) FROM LOG WHERE FILE_NAME LIKE '/n2/%'"), 0);
}

}  // namespace
}  // namespace quill::import
