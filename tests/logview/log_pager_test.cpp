// The paged reader must give, at every position, the row a plain ORDER BY gives there, however
// the positions are visited: forwards, backwards, by jumps, across runs of equal keys and
// NULLs, in either direction of an index, with the date filter and group equalities.
#include "logview/log_pager.h"

#include <gtest/gtest.h>

#include <random>

#include "support/log_fixture.h"
#include "support/query_plan.h"

namespace quill::logview {
namespace {

using quill::test::LogFixture;

// Builds the same filter text and binds as the pager. A key with column < 0 means RECORD_NO, and
// RECORD_NO is always the final tie-break. For example, order {{bytes, true}} gives "ORDER BY
// BYTES_TRANSFERRED DESC, RECORD_NO".
std::vector<int64_t> Reference(store::Database& db, const LogQuery& q) {
    std::vector<query::Cell> binds;
    std::string where = q.Where(binds);
    std::string order;
    for (const SortKey& k : q.order)
        order += std::string(k.column < 0 ? "RECORD_NO" : LogColumns()[k.column].field) +
                 (k.descending ? " DESC, " : ", ");
    std::string sql = "SELECT RECORD_NO FROM LOG" + (where.empty() ? "" : " WHERE " + where) +
                      " ORDER BY " + order + "RECORD_NO";
    store::Statement st = db.MustPrepare(sql);
    BindCells(st, binds);
    std::vector<int64_t> ids;
    while (st.Step()) ids.push_back(st.Int64(0));
    return ids;
}

void ExpectSameRows(store::Database& db, const LogQuery& q, const std::string& what) {
    const std::vector<int64_t> expected = Reference(db, q);
    // CountRows must agree with the reference before any position is checked, because n sizes
    // every pager below.
    ASSERT_EQ(CountRows(db, q).value(), static_cast<int64_t>(expected.size())) << what;
    const int64_t n = static_cast<int64_t>(expected.size());

    // Cell 0 of a pager row is compared as the record number at that position.
    auto check = [&](LogPager& pager, int64_t pos) {
        const query::Row* row = pager.RowAt(pos);
        ASSERT_NE(row, nullptr) << what << " at " << pos;
        ASSERT_EQ((*row)[0].integer, expected[static_cast<size_t>(pos)]) << what << " at " << pos;
    };
    {  // forwards
        // Each pager is given the row count n and 16, which the jump case below calls a cache too
        // small to keep what it read. Forwards reading steps by 7, so positions are skipped.
        LogPager pager(db, q, n, 16);
        for (int64_t i = 0; i < n; i += 7) check(pager, i);
        // One past the last position gives no row.
        EXPECT_EQ(pager.RowAt(n), nullptr);
    }
    {  // backwards from the end
        LogPager pager(db, q, n, 16);
        // Steps back by 5 from the last row, so pages are entered from their far end.
        for (int64_t i = n - 1; i >= 0; i -= 5) check(pager, i);
    }
    {  // jumps, with a cache too small to keep what it read
        LogPager pager(db, q, n, 16);
        // A fixed seed keeps the jumps the same on every run. The n > 0 test avoids a modulo by
        // zero when the filter selects nothing.
        std::mt19937 rng(7);
        for (int k = 0; k < 60 && n > 0; ++k) check(pager, static_cast<int64_t>(rng() % n));
    }
    {  // streaming every row
        LogPager pager(db, q, n, 16);
        std::vector<int64_t> streamed;
        std::optional<query::Row> last;
        for (;;) {
            // A null "after" row starts at the beginning. After that, the last row read is the key
            // to continue from, in batches of 333, until an empty batch.
            auto rows = pager.ReadAfter(last ? &*last : nullptr, 333);
            if (rows.empty()) break;
            for (auto& r : rows) streamed.push_back(r[0].integer);
            // The last row is copied out because rows is replaced on the next pass.
            last = rows.back();
        }
        EXPECT_EQ(streamed, expected) << what;
    }
}

TEST(LogPager, EveryOrderFilterAndGroupReadsTheRowsOfAPlainOrderBy) {
    LogFixture f;
    f.Fill(1100);
    const int user = LogColumnOf("USER_NAME");
    const int bytes = LogColumnOf("BYTES_TRANSFERRED");
    const int code = LogColumnOf("RESULT_CODE");
    const int type = LogColumnOf("FILE_TYPE");
    const int date = LogColumnOf("LOG_DATE");
    const int time = LogColumnOf("LOG_TIME");
    struct Case {
        std::string name;
        std::vector<SortKey> order;
    };
    const std::vector<Case> orders = {
        {"record order", {}},
        {"user (NULLs first)", {{user, false}}},
        {"user descending (NULLs last)", {{user, true}}},
        {"bytes, largest first", {{bytes, true}}},
        {"bytes ascending", {{bytes, false}}},
        {"result code (long runs of 200)", {{code, false}}},
        {"file type with NULLs, descending", {{type, true}}},
        {"time, no index", {{time, false}}},
        {"code then bytes descending", {{code, false}, {bytes, true}}},
        {"date descending then user", {{date, true}, {user, false}}},
    };
    for (const Case& c : orders) {
        LogQuery q;
        q.order = c.order;
        ExpectSameRows(f.db, q, c.name);
        // Each order is run five ways: unfiltered, one day, most days, the 200 group, and the 200
        // group with NULL users.
        q.dateRange = {"2026-03-04", "2026-03-04"};
        ExpectSameRows(f.db, q, c.name + ", one day");
        q.dateRange = {"2026-03-02", "2026-03-18"};
        ExpectSameRows(f.db, q, c.name + ", most days");
        // The date filter is removed so the group cases run on the whole table.
        q.dateRange.reset();
        q.equals = {{code, query::Cell::Text("200")}};
        ExpectSameRows(f.db, q, c.name + ", group 200");
        // A Null cell in equals selects the rows whose USER_NAME is NULL.
        q.equals = {{user, query::Cell::Null()}, {code, query::Cell::Text("200")}};
        ExpectSameRows(f.db, q, c.name + ", group of NULL users");
    }
}

TEST(LogPager, AnOrderWithAnIndexReadsThatIndexAndOneWithoutSortsOnce) {
    LogFixture f;
    f.Fill(300);
    using quill::test::QueryPlan;
    LogQuery q;
    q.order = {{LogColumnOf("BYTES_TRANSFERRED"), true}};
    // The plan of the pager's full statement must read the bytes index and must not sort into a
    // temporary B-tree.
    std::string plan = QueryPlan(f.db, LogPager(f.db, q, 300).SelectAll());
    EXPECT_NE(plan.find("USING INDEX ByBytesTransferred"), std::string::npos) << plan;
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;

    // A small selection walks the date index and sorts what it finds.
    q.dateRange = {"2026-03-01", "2026-03-01"};
    // With a 15-row count and one day selected, the plan must use ByDate.
    plan = QueryPlan(f.db, LogPager(f.db, q, 15).SelectAll());
    EXPECT_NE(plan.find("USING INDEX ByDate"), std::string::npos) << plan;

    // Time has no index: the whole selection is sorted once, in one statement.
    q = {};
    q.order = {{LogColumnOf("LOG_TIME"), false}};
    plan = QueryPlan(f.db, LogPager(f.db, q, 300).SelectAll());
    EXPECT_NE(plan.find("USE TEMP B-TREE FOR ORDER BY"), std::string::npos) << plan;
}

}  // namespace
}  // namespace quill::logview
