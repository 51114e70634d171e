/*
 * Checks deletion of hits by day range and in full, on a site database filled with synthetic LOG
 * rows. A range removes exactly the rows whose day lies between its two ends, both ends included.
 * A range whose beginning is after its end is refused and nothing is deleted. Deletion is
 * committed in batches, so a cancel keeps whatever was already removed. RecordingProgress counts
 * each "Committing..." log line and calls Cancel once the done count reaches a threshold, which is
 * how the batches and the cancel are observed.
 */
#include "maint/purge.h"

#include <gtest/gtest.h>

#include "import/site_fixture.h"
#include "store/sqlite_db.h"
#include "support/hit_writer.h"

namespace quill::maint {
namespace {

using test::SiteFixture;

// `perDay` hits on each of `days` days from 2024-03-01.
void Fill(SiteFixture& f, int days, int perDay) {
    // All rows go in through one transaction that is committed at the end. On each day, hit i gets
    // its own user name and the time of day i seconds (i % 86400).
    store::Transaction tx(f.db());
    test::HitWriter hits(f.db());
    const Date first = *Date::Make(2024, 3, 1);
    for (int d = 0; d < days; ++d)
        for (int i = 0; i < perDay; ++i)
            hits.Add(test::Hit{}
                         .User("host" + std::to_string(i) + ".example.de")
                         .Domain("de")
                         .Country("Germany")
                         .File("/index.html")
                         .Type(".html")
                         .Date(first.AddDays(d).ToString())
                         .Time(TimeOfDay{i % 86400}.ToString())
                         .Bytes(100)
                         .Platform("Linux"));
    ASSERT_TRUE(tx.Commit().ok());
}

class RecordingProgress : public Progress {
public:
    // A negative value never cancels. Otherwise Cancel is called from the first SetCount whose
    // done count reaches this value.
    int64_t cancelAfter = -1;
    int commits = 0;
    std::string lastLine;
    void Log(const std::string& line) override {
        // Only this exact log line counts as a commit, whether it is a batch commit or the final
        // one.
        if (line == "Committing...") ++commits;
        lastLine = line;
    }
    void SetCount(int64_t done, int64_t) override {
        if (cancelAfter >= 0 && done >= cancelAfter) Cancel();
    }
};

Date D(int y, int m, int d) {
    return *Date::Make(y, m, d);
}

TEST(PurgeTest, RangesDeleteExactlyTheirDays) {
    SiteFixture f;
    Fill(f, 10, 400);
    struct Case {
        Date from, to;
        int64_t deleted;
    } cases[] = {
        {D(2024, 3, 2), D(2024, 3, 2), 400},   // one day
        {D(2024, 3, 5), D(2024, 3, 7), 1200},  // three days, both ends included
        {D(2023, 1, 1), D(2023, 12, 31), 0},   // nothing in the range
        {D(2024, 3, 2), D(2024, 3, 3), 400},   // the 2nd is gone already
    };
    // 10 days x 400 hits gives 4000 rows. Each case subtracts what it deleted, so later cases see
    // the deletions of earlier ones.
    int64_t left = 4000;
    for (const Case& c : cases) {
        RecordingProgress progress;
        auto r = PurgeRange(f.db(), c.from, c.to, progress);
        ASSERT_TRUE(r.ok()) << r.status().ToString();
        EXPECT_EQ(r->total, c.deleted);
        EXPECT_EQ(r->deleted, c.deleted);
        EXPECT_FALSE(r->cancelled);
        EXPECT_GE(progress.commits, 1);  // the final commit runs also for an empty range
        left -= c.deleted;
        EXPECT_EQ(f.Count(), left);
    }
    EXPECT_EQ(f.Count("SELECT count(*) FROM LOG WHERE LOG_DATE IN "
                      "('2024-03-02','2024-03-03','2024-03-05','2024-03-07')"),
              0);
}

TEST(PurgeTest, BeginningAfterEndIsRefused) {
    SiteFixture f;
    Fill(f, 2, 10);
    RecordingProgress progress;
    auto r = PurgeRange(f.db(), D(2024, 3, 2), D(2024, 3, 1), progress);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(
        r.status().message(),
        "The date parameters are invalid.  The beginning date cannot be after the ending date.");
    EXPECT_EQ(f.Count(), 20);
}

TEST(PurgeTest, BatchesAndCancelKeepWhatWasDeleted) {
    SiteFixture f;
    Fill(f, 4, 3000);
    RecordingProgress progress;
    // Of 12000 rows, Cancel fires once 5000 are reported done. The limit of 5300 below shows the
    // purge stops soon after that, not at the end of the range.
    progress.cancelAfter = 5000;
    auto r = PurgeRange(f.db(), D(2024, 3, 1), D(2024, 3, 4), progress);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r->cancelled);
    EXPECT_EQ(r->total, 12000);
    EXPECT_GE(r->deleted, 5000);
    EXPECT_LT(r->deleted, 5300);
    EXPECT_EQ(progress.commits, 2);  // after 3001 rows, and at the cancel
    EXPECT_EQ(f.Count(), 12000 - r->deleted);

    RecordingProgress rest;
    // Running the same range again removes the rest. total now counts only the rows still present,
    // so it equals deleted.
    r = PurgeRange(f.db(), D(2024, 3, 1), D(2024, 3, 4), rest);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->deleted, r->total);
    EXPECT_EQ(rest.commits, 3);  // 6,9xx rows: two full batches and the end
    EXPECT_EQ(f.Count(), 0);
}

TEST(PurgeTest, PurgeAll) {
    SiteFixture f;
    Fill(f, 3, 100);
    RecordingProgress progress;
    // With no range, every LOG row is deleted and counted.
    auto r = PurgeAll(f.db(), progress);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->total, 300);
    EXPECT_EQ(r->deleted, 300);
    EXPECT_EQ(f.Count(), 0);
}

}  // namespace
}  // namespace quill::maint
