/*
 * Tests VerifyRepair, which walks the workspace's tables and reports a caption for each through
 * Progress::SetCaption, returning the errors and the checked tables in a VerifyResult. The tests
 * cover the walking order with and without a site, restoring dropped indexes on the site's log,
 * and removing duplicate keys that a missing index let in. They also check that one damaged table
 * does not stop the walk, and that RestoreLogIndexes fails cleanly on a file that cannot grow.
 */
#include "store/verify.h"

#include <fstream>

#include <gtest/gtest.h>

#include "store/log_indexes.h"
#include "store/schema.h"
#include "store/sites.h"
#include "store_fixture.h"

namespace quill {
namespace {

class RecordingProgress : public Progress {
public:
    // Keeps every caption in call order, so the walking order can be compared.
    void SetCaption(const std::string& c) override { captions.push_back(c); }
    std::vector<std::string> captions;
};

TEST(Verify, WalksTablesInOrderAndSkipsSiteTablesWithoutSite) {
    test::WorkspaceFixture f;
    store::Workspace& ws = f.Start();
    RecordingProgress p;
    store::VerifyResult r = store::VerifyRepair(ws, p);
    EXPECT_TRUE(r.errors.empty());
    std::vector<std::string> expected = {"Verifying Queries.DAT...", "Verifying Sites.DAT...",
                                         "Verifying dns.DAT...", "Verifying countries.DAT...",
                                         "Verifying distribution.DAT..."};
    // With no active site, only the five workspace tables are walked, in this order.
    EXPECT_EQ(p.captions, expected);

    ASSERT_TRUE(store::CreateSite(ws, test::MakeSite("site"), "pw").ok());
    p.captions.clear();
    r = store::VerifyRepair(ws, p);
    // A site adds its two tables, whose captions come right after the first two workspace tables.
    EXPECT_EQ(p.captions.size(), 7u);
    EXPECT_EQ(p.captions[2], "Verifying the hits of site site...");
    EXPECT_EQ(p.captions[3], "Verifying the document names of site site...");
    // The site's log is attached again after verification.
    EXPECT_TRUE(ws.db().IsAttached("log_db"));
}

TEST(Verify, RestoresMissingIndexes) {
    test::WorkspaceFixture f;
    store::Workspace& ws = f.Start();
    ASSERT_TRUE(store::CreateSite(ws, test::MakeSite("site"), "pw").ok());
    ASSERT_TRUE(ws.db().Exec("DROP INDEX log_db.ByReferrer; DROP INDEX log_db.ByDate").ok());
    RecordingProgress p;
    EXPECT_TRUE(store::VerifyRepair(ws, p).errors.empty());
    auto count = ws.db().QueryInt(
        "SELECT count(*) FROM log_db.sqlite_master WHERE type = 'index' AND name LIKE 'By%'");
    // All 11 indexes on log_db whose names start with By exist again after the repair.
    EXPECT_EQ(*count, 11);
}

TEST(Verify, RemovesCopiesOfAKeyWhenItsIndexWasMissing) {
    // An import killed while the duplicate key's index was put off may leave copies.
    test::WorkspaceFixture f;
    store::Workspace& ws = f.Start();
    ASSERT_TRUE(store::CreateSite(ws, test::MakeSite("site"), "pw").ok());
    // Without this index, the inserts below can store copies of the same key.
    ASSERT_TRUE(ws.db().Exec("DROP INDEX log_db.ByDomainDateTimeFileName").ok());
    // Rows 1, 3 and 6 share user, file, date and time; row 2 differs only in its time; rows 4 and
    // 5 have a NULL file name.
    ASSERT_TRUE(ws.db()
                    .Exec("INSERT INTO LOG (USER_NAME, FILE_NAME, LOG_DATE, LOG_TIME, REFERRER) "
                          "VALUES ('a','/x','2024-03-01','10:00:00','first'),"
                          "('a','/x','2024-03-01','10:00:01','other second'),"
                          "('a','/x','2024-03-01','10:00:00','copy'),"
                          "('b',NULL,'2024-03-01','10:00:00','no file'),"
                          "('b',NULL,'2024-03-01','10:00:00','no file either'),"
                          "('a','/x','2024-03-01','10:00:00','copy')")
                    .ok());
    RecordingProgress p;
    EXPECT_TRUE(store::VerifyRepair(ws, p).errors.empty());
    // RECORD_NO order shows that the first row of each key is kept: 'first' survives and both
    // 'copy' rows are gone.
    auto referrers = ws.db().Prepare("SELECT REFERRER FROM LOG ORDER BY RECORD_NO");
    ASSERT_TRUE(referrers.ok());
    std::vector<std::string> kept;
    while (referrers->Step()) kept.push_back(referrers->Text(0));
    // A NULL in the key equals nothing, as in the import's look-up.
    EXPECT_EQ(kept,
              (std::vector<std::string>{"first", "other second", "no file", "no file either"}));
    // The index is rebuilt once the copies are gone.
    EXPECT_EQ(*ws.db().QueryInt("SELECT count(*) FROM log_db.sqlite_master WHERE name = "
                                "'ByDomainDateTimeFileName'"),
              1);
}

TEST(Verify, ErrorOnOneTableDoesNotStopTheOthers) {
    test::WorkspaceFixture f;
    store::Workspace& ws = f.Start();
    ASSERT_TRUE(store::CreateSite(ws, test::MakeSite("site"), "pw").ok());
    ASSERT_TRUE(ws.db().Exec("INSERT INTO LOG (USER_NAME) VALUES ('a'),('b')").ok());
    // Garbage in place of docnames.dat.
    ASSERT_TRUE(store::CloseTable(ws.db(), store::Table::DocNames).ok());
    {
        // The table is closed first so its file can be overwritten; trunc replaces it with text
        // that is not a database.
        std::ofstream out(f.root() / "Data" / "site" / "docnames.dat", std::ios::trunc);
        out << "this is not a database file at all, just text that fills a page";
    }
    RecordingProgress p;
    store::VerifyResult r = store::VerifyRepair(ws, p);
    // Only the damaged table gives an error, and the error uses the table's .DAT caption name.
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_NE(r.errors[0].find("docnames.DAT"), std::string::npos);
    // All seven tables are still listed as checked, and the site's hits are still readable.
    EXPECT_EQ(r.checked.size(), 7u);
    EXPECT_EQ(ws.LogRecordCount(), 2);
}

TEST(Verify, AnIndexBuildWithoutSpaceKeepsTheHitsAndSaysWhatToDo) {
    test::WorkspaceFixture f;
    store::Workspace& ws = f.Start();
    ASSERT_TRUE(store::CreateSite(ws, test::MakeSite("site"), "pw").ok());
    // 3000 distinct rows, so rebuilding the two indexes needs new pages.
    ASSERT_TRUE(ws.db()
                    .Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                          "i < 3000) INSERT INTO LOG (USER_NAME, FILE_NAME, LOG_DATE, LOG_TIME, "
                          "REFERRER) SELECT 'host' || i, '/page' || i, '2024-03-01', '10:00:00', "
                          "'http://referrer.example/' || i FROM n")
                    .ok());
    ASSERT_TRUE(
        ws.db()
            .Exec("DROP INDEX log_db.ByDomainDateTimeFileName; DROP INDEX log_db.ByReferrer")
            .ok());
    // The site table is closed so the file can be opened as a separate Database.
    ASSERT_TRUE(store::CloseTable(ws.db(), store::Table::Log).ok());

    auto db = store::Database::Open(ws.active().dataDir / "log.dat");
    ASSERT_TRUE(db.ok());
    // VACUUM removes free pages, so any new index has to grow the file.
    ASSERT_TRUE(db->Exec("VACUUM").ok());
    // The file may not grow by a single page.
    ASSERT_TRUE(
        db->Exec("PRAGMA max_page_count = " + std::to_string(*db->QueryInt("PRAGMA page_count")))
            .ok());
    // The schema is main because the file is opened directly rather than attached.
    Result<int64_t> restored = store::RestoreLogIndexes(*db, "main");
    ASSERT_FALSE(restored.ok());
    EXPECT_EQ(restored.status().code(), StatusCode::kIoError);
    // The failure message states that the hits were kept.
    EXPECT_NE(restored.status().message().find("Every hit was kept"), std::string::npos)
        << restored.status().message();
    EXPECT_EQ(*db->QueryInt("SELECT count(*) FROM LOG"), 3000);
    // Nothing half done: both indexes are still missing, to be built when there is space.
    auto missing = store::MissingLogIndexes(*db, "main");
    ASSERT_TRUE(missing.ok());
    EXPECT_EQ(missing->size(), 2u);
}

}  // namespace
}  // namespace quill
