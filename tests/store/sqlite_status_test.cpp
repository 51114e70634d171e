// The kind of a failed statement comes from SQLite's result code, on a real database file.
#include <gtest/gtest.h>

#include <functional>

#include "store/sqlite_db.h"
#include "support/temp_dir.h"

namespace quill::store {
namespace {

TEST(SqliteStatusTest, KindsComeFromResultCodes) {
    test::TempDir dir;
    Result<Database> opened = Database::Open(dir.path() / "t.db");
    ASSERT_TRUE(opened.ok()) << opened.status().ToString();
    Database& db = *opened;
    ASSERT_TRUE(db.Exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT UNIQUE NOT NULL, "
                        "pad BLOB); INSERT INTO t VALUES (1, 'a', NULL)")
                    .ok());
    const struct {
        const char* sql;
        StatusCode code;
    } cases[] = {
        {"INSERT INTO t VALUES (2, 'a', NULL)", StatusCode::kAlreadyExists},  // UNIQUE
        {"INSERT INTO t VALUES (1, 'b', NULL)", StatusCode::kAlreadyExists},  // PRIMARY KEY
        {"INSERT INTO t VALUES (3, NULL, NULL)", StatusCode::kDatabase},      // NOT NULL
        {"SELEC 1", StatusCode::kDatabase},
        {"SELECT * FROM nowhere", StatusCode::kDatabase},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(db.Exec(c.sql).code(), c.code) << c.sql;
        // The same through a prepared statement that throws, and through Prepare.
        Result<Statement> st = db.Prepare(c.sql);
        if (!st) {
            EXPECT_EQ(st.status().code(), c.code) << c.sql;
            continue;
        }
        try {
            st->Run();
            ADD_FAILURE() << c.sql;
        } catch (const Error& e) {
            EXPECT_EQ(e.status().code(), c.code) << c.sql;
        }
    }

    // A file that may not grow: "database or disk is full" is a failure of the storage.
    ASSERT_TRUE(
        db.Exec("PRAGMA max_page_count = " + std::to_string(*db.QueryInt("PRAGMA page_count")))
            .ok());
    EXPECT_EQ(db.Exec("INSERT INTO t VALUES (4, 'big', zeroblob(1000000))").code(),
              StatusCode::kIoError);

    // An interrupt stops the running statement: the user cancelled.
    ASSERT_TRUE(db.Exec("PRAGMA max_page_count = 1000000").ok());
    ASSERT_TRUE(db.Exec("INSERT INTO t (name) VALUES ('b'), ('c'), ('d')").ok());
    Statement rows = db.MustPrepare("SELECT t.name FROM t, t AS u, t AS v");
    ASSERT_TRUE(rows.Step());
    db.Interrupt();
    try {
        while (rows.Step()) {
        }
        ADD_FAILURE() << "not interrupted";
    } catch (const Error& e) {
        EXPECT_EQ(e.status().code(), StatusCode::kCancelled) << e.status().ToString();
    }
}

TEST(SqliteStatusTest, CatchToStatusAnswersInTheCallersType) {
    auto throwing = [] { throw Error(Status::Io("disk")); };
    EXPECT_EQ(CatchToStatus(throwing).code(), StatusCode::kIoError);
    EXPECT_TRUE(CatchToStatus([] {}).ok());
    Result<int> value = CatchToStatus([]() -> Result<int> { return 7; });
    EXPECT_EQ(value.value(), 7);
    Result<int> failed = CatchToStatus([]() -> Result<int> { throw Error(Status::Timeout("t")); });
    EXPECT_EQ(failed.status().code(), StatusCode::kTimeout);
}

}  // namespace
}  // namespace quill::store
