// A site's LOG made before the robot and browser columns opens without a question and gains
// them, its hits reading 0 and "".
#include <gtest/gtest.h>

#include "store/schema.h"
#include "store/sqlite_db.h"
#include "support/temp_dir.h"

namespace quill::store {
namespace {

// Writes a version 1 LOG table with 13 columns and one row into log.dat and closes it.
// OpenOrUpgradeTable then opens it as log_db beside an in-memory database and upgrades it in
// place.
TEST(SchemaUpgrade, OldLogGainsRobotAndBrowserColumns) {
    test::TempDir dir;
    {
        auto old = Database::Open(dir / "log.dat");
        ASSERT_TRUE(old.ok());
        ASSERT_TRUE(old->Exec("CREATE TABLE LOG (RECORD_NO INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "USER_NAME TEXT, DOMAIN_COUNTRY TEXT, COUNTRY_NAME TEXT, FILE_NAME "
                              "TEXT, FILE_TYPE TEXT, LOG_DATE TEXT, LOG_TIME TEXT, RESULT_CODE "
                              "TEXT, BYTES_TRANSFERRED INTEGER, IS_IPADDRESS INTEGER, REFERRER "
                              "TEXT, PLATFORM TEXT);"
                              "INSERT INTO LOG (USER_NAME, LOG_DATE) VALUES ('a.example', "
                              "'2024-01-02');"
                              "PRAGMA user_version = 1;")
                        .ok());
    }
    auto db = Database::Open(":memory:");
    ASSERT_TRUE(db.ok());
    Status opened = OpenOrUpgradeTable(*db, Table::Log, dir.path());
    ASSERT_TRUE(opened.ok()) << opened.message();
    // The old row must read IS_ROBOT as 0 and BROWSER as empty, the values the added columns give
    // existing rows.
    auto row = db->MustPrepare("SELECT USER_NAME, IS_ROBOT, BROWSER FROM LOG");
    ASSERT_TRUE(row.Step());
    EXPECT_EQ(row.Text(0), "a.example");
    EXPECT_EQ(row.Int64(1), 0);
    EXPECT_EQ(row.Text(2), "");
    // The user_version of log_db must be raised to the current LOG version; value_or(0) turns a
    // failed query into a mismatch.
    EXPECT_EQ(db->QueryInt("PRAGMA log_db.user_version").value_or(0), CurrentVersion(Table::Log));
    // The column list is the original one with the two after it.
    auto columns = db->MustPrepare("SELECT name FROM pragma_table_info('LOG', 'log_db')");
    std::vector<std::string> names;
    while (columns.Step()) names.push_back(columns.Text(0));
    // 15 columns are the 13 old ones plus the two new ones, which come after PLATFORM at indexes
    // 13 and 14.
    ASSERT_EQ(names.size(), 15u);
    EXPECT_EQ(names[12], "PLATFORM");
    EXPECT_EQ(names[13], "IS_ROBOT");
    EXPECT_EQ(names[14], "BROWSER");
}

}  // namespace
}  // namespace quill::store
