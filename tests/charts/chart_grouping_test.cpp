// Grouping in memory against SQLite's own GROUP BY / ORDER BY over the same rows: nulls, the
// empty text, letter case and bytes beyond ASCII, equal counts and sums, sums of nulls.
#include "charts/chart_grouping.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "query/query_runner.h"
#include "store/sqlite_db.h"

namespace quill::charts {
namespace {

// Null is shown as <null>, so compared lines keep it apart from the empty text.
std::string Show(const query::Cell& c) {
    return c.type == query::CellType::Null ? "<null>" : query::PlainText(c);
}

class GroupingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test starts with a fresh in-memory database.
        db = std::move(store::Database::Open(":memory:").value());
        ASSERT_TRUE(db.Exec("CREATE TABLE t (a TEXT, b TEXT, c TEXT, n INTEGER)").ok());
        // The values are null, the empty text, upper and lower case pairs, a two-byte UTF-8 text,
        // and digit texts where "10" sorts before "9" by bytes. Column c uses only the first six
        // of them.
        const char* texts[] = {nullptr, "",   "A", "a", "b", "B", "\xc3\xa9t\xc3\xa9",
                               "z",     "10", "9"};
        // A fixed seed gives the same 3000 rows on every run.
        std::mt19937 random(7);
        auto pick = [&](size_t n) { return texts[random() % n]; };
        store::Statement insert = db.MustPrepare("INSERT INTO t VALUES (?, ?, ?, ?)");
        for (int i = 0; i < 3000; ++i) {
            int col = 0;
            // The three text columns are bound to parameters 1 to 3 in order, and col is raised
            // before each bind.
            for (const char* v : {pick(10), pick(10), pick(6)}) {
                if (v)
                    insert.Bind(++col, std::string(v));
                else
                    insert.BindNull(++col);
            }
            // About one row in seven gets a null n. The rest get 0, 100, 200, 300 or 400, so sums
            // and counts often tie.
            if (random() % 7 == 0)
                insert.BindNull(4);
            else
                insert.Bind(4, static_cast<int64_t>(random() % 5) * 100);
            insert.Run();
            // Reset after each Run lets the prepared insert be bound again for the next row.
            insert.Reset();
        }
        // A key whose sums are all null, and one that ties another's count.
        ASSERT_TRUE(db.Exec("INSERT INTO t VALUES ('only-null', 'x', 'y', NULL)").ok());
    }

    // Each result row becomes its cells, each followed by "|". On a query error, the expectation
    // fails and no rows come back.
    std::vector<std::string> Sql(const std::string& sql) {
        std::vector<std::string> out;
        auto result = query::RunQuery(db, sql, nullptr);
        EXPECT_TRUE(result.ok()) << result.status().message();
        if (!result.ok()) return out;
        query::Row row;
        while ((*result)->Next(row)) {
            std::string line;
            for (const auto& c : row) line += Show(c) + "|";
            out.push_back(line);
        }
        return out;
    }

    std::vector<std::string> Grouped(Grouping grouping, const std::string& columns) {
        // The column count is the number of commas plus one. For example, "a,n" gives 2.
        const size_t n = static_cast<size_t>(std::count(columns.begin(), columns.end(), ',') + 1);
        RowGrouper grouper(grouping, n);
        auto result = query::RunQuery(db, "SELECT " + columns + " FROM t", nullptr);
        EXPECT_TRUE(result.ok());
        query::Row row;
        while ((*result)->Next(row)) grouper.Add(RowView::Of(row));
        std::vector<std::string> out;
        // ForEach hands back the grouped rows in the order the grouper gives them. These lines are
        // compared one for one with SQLite's result.
        grouper.ForEach([&](const RowView& r) {
            std::string line;
            for (size_t i = 0; i < r.size; ++i) line += Show(r.At(i)) + "|";
            out.push_back(line);
        });
        return out;
    }

    store::Database db;
};

TEST_F(GroupingTest, GivesTheRowsOfTheStatement) {
    struct Case {
        Grouping grouping;
        const char* columns;
        const char* sql;
    };
    // Each grouping paired with the SQL it must reproduce. COUNT(a) skips nulls, so the null key
    // counts 0. With DESC, SQLite puts the only-null key's NULL sum after every number. Ties are
    // broken by the key.
    const Case cases[] = {
        {Grouping::Distinct, "a,b,c", "SELECT a,b,c FROM t GROUP BY a,b,c ORDER BY a,b,c"},
        {Grouping::Distinct, "a,b", "SELECT a,b FROM t GROUP BY a,b ORDER BY a,b"},
        {Grouping::Distinct, "c", "SELECT DISTINCT c FROM t ORDER BY c"},
        {Grouping::CountByFirst, "a",
         "SELECT a, COUNT(a) AS k FROM t GROUP BY a ORDER BY k DESC, a"},
        {Grouping::SumByFirst, "a,n", "SELECT a, SUM(n) AS s FROM t GROUP BY a ORDER BY s DESC, a"},
        {Grouping::FirstMinSecond, "a,b", "SELECT a, MIN(b) AS m FROM t GROUP BY a ORDER BY m, a"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> expected = Sql(c.sql);
        // More than three rows keeps a case from passing on a trivially short result.
        ASSERT_GT(expected.size(), 3u) << c.sql;
        EXPECT_EQ(Grouped(c.grouping, c.columns), expected) << c.sql;
    }
}

// More rows than one numbering batch and more values than one sorting digit holds.
TEST(Grouping, DistinctOfManyRows) {
    // 5000 first values by 40 users over 150000 rows give many repeats. The std::set holds each
    // distinct pair once, in byte order of the texts.
    RowGrouper grouper(Grouping::Distinct, 2);
    std::set<std::pair<std::string, std::string>> expected;
    std::mt19937 random(11);
    query::Row row(2);
    for (int i = 0; i < 150000; ++i) {
        row[0] = query::Cell::Text(std::to_string(random() % 5000));
        row[1] = query::Cell::Text("u" + std::to_string(random() % 40));
        grouper.Add(RowView::Of(row));
        expected.emplace(row[0].text, row[1].text);
    }
    std::vector<std::pair<std::string, std::string>> got;
    grouper.ForEach([&](const RowView& r) { got.emplace_back(r.At(0).text, r.At(1).text); });
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // The grouper must emit the same distinct pairs in that same order, for example "10" before
    // "9".
    EXPECT_EQ(got, Pairs(expected.begin(), expected.end()));
}

// A grouper that was never given a row calls the callback zero times. The fixture's table is not
// read here.
TEST_F(GroupingTest, NoRowsNoGroups) {
    RowGrouper grouper(Grouping::SumByFirst, 2);
    int rows = 0;
    grouper.ForEach([&](const RowView&) { ++rows; });
    EXPECT_EQ(rows, 0);
}

}  // namespace
}  // namespace quill::charts
