/*
 * Tests RunQuery over the fixture tables with three hits. A plain SELECT comes back as an
 * unbuffered cursor, read row by row through Next. Statements that change data run together in one
 * transaction and come back buffered with a change count. The tests also cover column captions and
 * display formats, texts with no statement, SQL errors, macro values quoted into the text,
 * cancellation through the progress object, and lazy reading of a large result.
 */
#include "query/query_runner.h"

#include <gtest/gtest.h>

#include "query/macro_expansion.h"
#include "query/parameter_lists.h"
#include "query_fixture.h"

namespace quill::query {
namespace {

class QueryRunnerTest : public test::QueryTables {
protected:
    // Three hits in three countries: Germany with 1,234,567 bytes, a country name holding an
    // apostrophe for the quoting test, and France, the only one changed or deleted below.
    void SetUp() override {
        QueryTables::SetUp();
        AddHit("a.example.de", "Germany", "/index.html", "2024-01-01", 1234567);
        AddHit("b.example.ci", "Cote d'Ivoire", "/index.html", "2024-01-15", 10);
        AddHit("c.example.fr", "France", "/about.html", "2024-02-01", 20);
    }
    // Next fills row and returns false after the last one, so this drains whatever is left of the
    // cursor.
    std::vector<Row> All(QueryResult& r) {
        std::vector<Row> rows;
        Row row;
        while (r.Next(row)) rows.push_back(row);
        return rows;
    }
};

TEST_F(QueryRunnerTest, SelectIsACursorWithCaptionsAndDisplayFormats) {
    // One row per country, ordered by bytes, so Germany's 1,234,567 comes first.
    auto r = RunQuery(m_db,
                      "SELECT BYTES_TRANSFERRED, COUNT(*), COUNTRY_NAME FROM LOG "
                      "GROUP BY COUNTRY_NAME ORDER BY BYTES_TRANSFERRED DESC");
    ASSERT_TRUE(r.ok()) << r.status().message();
    EXPECT_FALSE((*r)->Buffered());
    // Known column names get captions, BYTES_TRANSFERRED as Bandwidth and COUNTRY_NAME as Country
    // / Domain, while COUNT(*) keeps its own text.
    EXPECT_EQ(ColumnCaptions((*r)->ColumnNames()),
              (std::vector<std::string>{"Bandwidth", "COUNT(*)", "Country / Domain"}));
    auto rows = All(**r);
    ASSERT_EQ(rows.size(), 3u);
    // DisplayText groups digits by thousands with commas, while PlainText gives the bare number.
    EXPECT_EQ(DisplayText(rows[0][0]), "1,234,567");
    EXPECT_EQ(PlainText(rows[0][0]), "1234567");
    EXPECT_EQ(DisplayText(rows[0][2]), "Germany");
}

TEST_F(QueryRunnerTest, EmptyResultAndNoStatement) {
    // WHERE 0 gives no rows but still all 15 columns of LOG.
    auto r = RunQuery(m_db, "SELECT * FROM LOG WHERE 0");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ((*r)->ColumnNames().size(), 15u);  // RECORD_NO … PLATFORM, IS_ROBOT, BROWSER
    Row row;
    EXPECT_FALSE((*r)->Next(row));
    // Text with only whitespace and a semicolon, or only a comment, holds no statement and is
    // refused as kInvalidArgument rather than kDatabase.
    EXPECT_EQ(RunQuery(m_db, " ;\n ").status().code(), StatusCode::kInvalidArgument);
    EXPECT_EQ(RunQuery(m_db, "-- only a comment").status().code(), StatusCode::kInvalidArgument);
}

TEST_F(QueryRunnerTest, BadStatementsFail) {
    // A misspelled keyword, a macro left unexpanded, a stray ^ line and an unknown table all fail
    // in the database as kDatabase.
    for (const char* sql : {"SELEC * FROM LOG", "SELECT * FROM LOG WHERE\n{GETDATE}",
                            "SELECT * FROM LOG WHERE\n^\n", "SELECT * FROM NOPE"}) {
        auto r = RunQuery(m_db, sql);
        EXPECT_FALSE(r.ok()) << sql;
        EXPECT_EQ(r.status().code(), StatusCode::kDatabase) << sql;
    }
}

TEST_F(QueryRunnerTest, QuotedValueFromAMacroRunsAndMatchesExactly) {
    std::vector<std::string> lines = {"SELECT USER_NAME FROM LOG", "WHERE", "^",
                                      "{GETCOUNTRYNAME}"};
    MacroValues v;
    v.country = "Cote d'Ivoire";
    ValuePrompter p(v);
    // ExpandMacros rewrites the lines in place, putting the country in as a quoted literal.
    // JoinLines then makes one text of the lines.
    ASSERT_TRUE(ExpandMacros(lines, p).ok());
    auto r = RunQuery(m_db, JoinLines(lines));
    ASSERT_TRUE(r.ok()) << r.status().message();
    auto rows = All(**r);
    ASSERT_EQ(rows.size(), 1u);
    // Only the Cote d'Ivoire hit matches, so the apostrophe stayed inside the literal.
    EXPECT_EQ(rows[0][0].text, "b.example.ci");

    // A value written to break out of the literal only matches nothing.
    lines = {"SELECT USER_NAME FROM LOG", "WHERE", "^", "{GETCOUNTRYNAME}"};
    MacroValues evil;
    // The quote is escaped like any other, so the whole text is compared as one country name and
    // no row has it.
    evil.country = "x' OR '1'='1";
    ValuePrompter q(evil);
    ASSERT_TRUE(ExpandMacros(lines, q).ok());
    r = RunQuery(m_db, JoinLines(lines));
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(All(**r).empty());
}

TEST_F(QueryRunnerTest, ChangesRunInOneTransaction) {
    // An UPDATE comes back buffered, and Changes counts the rows it touched: the one France hit.
    auto r = RunQuery(m_db, "UPDATE LOG SET PLATFORM = 'X' WHERE COUNTRY_NAME = 'France'");
    ASSERT_TRUE(r.ok()) << r.status().message();
    EXPECT_TRUE((*r)->Buffered());
    EXPECT_EQ((*r)->Changes(), 1);

    // The second statement fails: the first one's change is rolled back.
    r = RunQuery(m_db, "DELETE FROM LOG; SELECT * FROM NOPE");
    EXPECT_FALSE(r.ok());
    // All 3 rows are still there after the rollback.
    EXPECT_EQ(*m_db.QueryInt("SELECT COUNT(*) FROM LOG"), 3);

    // Statements that write and then read: rows of the last one come back.
    r = RunQuery(m_db,
                 "DELETE FROM LOG WHERE COUNTRY_NAME = 'France';\n"
                 "SELECT COUNT(*) AS N FROM LOG;");
    ASSERT_TRUE(r.ok()) << r.status().message();
    auto rows = All(**r);
    ASSERT_EQ(rows.size(), 1u);
    // The 3 hits minus the France one leave 2, and the deletion is kept after the run.
    EXPECT_EQ(rows[0][0].integer, 2);
    EXPECT_EQ(*m_db.QueryInt("SELECT COUNT(*) FROM LOG"), 2);

    // A text that manages its own transaction keeps it.
    r = RunQuery(m_db, "BEGIN; DELETE FROM LOG; ROLLBACK;");
    ASSERT_TRUE(r.ok()) << r.status().message();
    // The text's own ROLLBACK undoes its DELETE, so the count stays at 2.
    EXPECT_EQ(*m_db.QueryInt("SELECT COUNT(*) FROM LOG"), 2);
}

TEST_F(QueryRunnerTest, CancelledProgressInterruptsALongStatement) {
    // The progress object is cancelled before the call, so the recursive count to 100 million is
    // interrupted and the status is kCancelled instead of a result.
    NullProgress progress;
    progress.Cancel();
    auto r = RunQuery(m_db,
                      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                      "WHERE x < 100000000) SELECT SUM(x) FROM c",
                      &progress);
    EXPECT_EQ(r.status().code(), StatusCode::kCancelled);
}

TEST_F(QueryRunnerTest, LargeResultReadsLazily) {
    // Only the first row is computed by RunQuery; the cursor hands out the rest on demand.
    auto r = RunQuery(m_db,
                      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                      "WHERE x < 1000000) SELECT x FROM c");
    ASSERT_TRUE(r.ok());
    Row row;
    // The first 100 of a million rows come back in order 1 to 100 without the whole result being
    // read.
    for (int i = 1; i <= 100; ++i) {
        ASSERT_TRUE((*r)->Next(row));
        EXPECT_EQ(row[0].integer, i);
    }
}

}  // namespace
}  // namespace quill::query
