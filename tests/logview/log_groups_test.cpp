// Group rows: the distinct values of a column in the selection with their counts, in the
// direction the order gives; NULL is a group of its own. Deleting hits.
#include "logview/log_groups.h"

#include <gtest/gtest.h>

#include "logview/delete_hits.h"
#include "support/log_fixture.h"

namespace quill::logview {
namespace {

using quill::test::LogFixture;

// NULL is turned into "<null>" here and in Got, so both give the same (value, count) pairs for a
// direct comparison.
std::vector<std::pair<std::string, int64_t>> Reference(store::Database& db,
                                                       const std::string& sql) {
    std::vector<std::pair<std::string, int64_t>> rows;
    store::Statement st = db.MustPrepare(sql);
    while (st.Step()) rows.emplace_back(st.IsNull(0) ? "<null>" : st.Text(0), st.Int64(1));
    return rows;
}

// The group value becomes its plain text, or "<null>" for a Null cell, to match Reference.
std::vector<std::pair<std::string, int64_t>> Got(const std::vector<LogGroup>& groups) {
    std::vector<std::pair<std::string, int64_t>> rows;
    for (const LogGroup& g : groups)
        rows.emplace_back(
            g.value.type == query::CellType::Null ? "<null>" : query::PlainText(g.value), g.count);
    return rows;
}

TEST(LogGroups, ValuesAndCountsInTheOrdersDirection) {
    LogFixture f;
    f.Fill(2000);
    const int user = LogColumnOf("USER_NAME");
    const int code = LogColumnOf("RESULT_CODE");
    struct Case {
        std::string name;
        LogQuery query;
        int column;
        std::string sql;
    };
    LogQuery none;
    LogQuery userDown;
    // Descending reverses the groups. SQLite sorts NULL below every value, so the NULL group is
    // first going up and last going down.
    userDown.order = {{user, true}};
    LogQuery oneDayOk;
    oneDayOk.dateRange = {{"2026-03-04", "2026-03-04"}};
    // The equality holds a text cell, so it compares like RESULT_CODE = '200'.
    oneDayOk.equals = {{code, query::Cell::Text("200")}};
    const std::vector<Case> cases = {
        {"users, NULL first", none, user,
         "SELECT USER_NAME, COUNT(*) FROM LOG GROUP BY 1 ORDER BY 1"},
        {"users descending, NULL last", userDown, user,
         "SELECT USER_NAME, COUNT(*) FROM LOG GROUP BY 1 ORDER BY 1 DESC"},
        {"users of one day's 200s", oneDayOk, user,
         "SELECT USER_NAME, COUNT(*) FROM LOG WHERE LOG_DATE = '2026-03-04' AND RESULT_CODE = "
         "'200' GROUP BY 1 ORDER BY 1"},
    };
    for (const Case& c : cases) {
        auto groups = ReadGroups(f.db, c.query, c.column);
        ASSERT_TRUE(groups.ok()) << c.name;
        EXPECT_EQ(Got(*groups), Reference(f.db, c.sql)) << c.name;
    }
    auto users = ReadGroups(f.db, none, user);
    // With no order the NULL group is first. This relies on the fixture having rows with a NULL
    // USER_NAME.
    EXPECT_EQ(users->front().value.type, query::CellType::Null);
}

TEST(LogGroups, CancelStopsTheStatement) {
    LogFixture f;
    f.Fill(3000);
    NullProgress progress;
    // Cancelled before the call, so ReadGroups returns kCancelled instead of groups. LOG_TIME
    // gives many distinct values to group.
    progress.Cancel();
    auto groups = ReadGroups(f.db, {}, LogColumnOf("LOG_TIME"), &progress);
    ASSERT_FALSE(groups.ok());
    EXPECT_EQ(groups.status().code(), StatusCode::kCancelled);
}

TEST(DeleteHits, DeletesExactlyTheRecordsGiven) {
    LogFixture f;
    f.Fill(50);
    // Only three of the four numbers match rows, since the count drops from 50 to 47. The number
    // with no row is ignored and is not an error.
    ASSERT_TRUE(DeleteHits(f.db, {3, 7, 8, 999}).ok());
    EXPECT_EQ(f.Count(), 47);
    EXPECT_EQ(f.Count("RECORD_NO IN (3, 7, 8)"), 0);
    // An empty list succeeds and deletes nothing.
    ASSERT_TRUE(DeleteHits(f.db, {}).ok());
    EXPECT_EQ(f.Count(), 47);
}

}  // namespace
}  // namespace quill::logview
