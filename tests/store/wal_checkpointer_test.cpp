/*
 * Tests WalCheckpointer on a named schema. While it lives, that schema's automatic checkpoint is
 * 0. After a commit, Committed and Finish copy the logged pages into the database file, and
 * afterwards the automatic checkpoint is back at 1000. On an in-memory database, which SQLite does
 * not run with a write-ahead log, the same calls succeed and leave the setting at 1000.
 */
#include "store/wal_checkpointer.h"

#include <gtest/gtest.h>

#include "store/schema.h"
#include "store/sites.h"
#include "store_fixture.h"

namespace quill {
namespace {

TEST(WalCheckpointer, CopiesCommittedPagesIntoTheFile) {
    test::WorkspaceFixture f;
    store::Workspace& ws = f.Start();
    ASSERT_TRUE(store::CreateSite(ws, test::MakeSite("site"), "pw").ok());
    const auto file = f.root() / "Data" / "site" / "log.dat";
    const auto before = std::filesystem::file_size(file);
    store::Database& db = ws.db();
    {
        // Switches log_db's automatic checkpoint off for as long as it is active; after the block
        // the setting is 1000 again.
        store::WalCheckpointer checkpointer(db, "log_db");
        // The automatic checkpoint is off meanwhile: the rows stay in the log until the
        // checkpointer copies them.
        EXPECT_EQ(*db.QueryInt("PRAGMA log_db.wal_autocheckpoint"), 0);
        ASSERT_TRUE(db.Exec("BEGIN").ok());
        // 3000 rows with a 200-character referrer each come to about 600,000 bytes of text, so
        // once they are copied the file must grow by more than 500,000 bytes.
        ASSERT_TRUE(db.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                            "WHERE i < 3000) INSERT INTO LOG (USER_NAME, REFERRER) SELECT "
                            "'host' || i, printf('%.200c', 'x') FROM n")
                        .ok());
        ASSERT_TRUE(db.Exec("COMMIT").ok());
        checkpointer.Committed();
        checkpointer.Finish();
    }
    EXPECT_GT(std::filesystem::file_size(file), before + 500000);
    EXPECT_EQ(*db.QueryInt("PRAGMA log_db.wal_autocheckpoint"), 1000);
}

TEST(WalCheckpointer, NothingToDoForAnInMemorySchema) {
    auto db = store::Database::Open(":memory:");
    ASSERT_TRUE(db.ok());
    store::WalCheckpointer checkpointer(*db, "main");
    checkpointer.Committed();
    checkpointer.Finish();
    EXPECT_EQ(*db->QueryInt("PRAGMA wal_autocheckpoint"), 1000);
}

}  // namespace
}  // namespace quill
