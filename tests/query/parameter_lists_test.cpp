/*
 * Tests the parameter-list helpers on the query fixture tables: streaming each distinct value of a
 * column in batches with its alias, choosing a file's display name, the prompter's error for a
 * missing value, and parsing a single date or a date range.
 */
#include "query/parameter_lists.h"

#include <gtest/gtest.h>

#include "query_fixture.h"

namespace quill::query {
namespace {

class ParameterListTest : public test::QueryTables {};

TEST_F(ParameterListTest, FileNamesCarryAliasesAndListsStreamInBatches) {
    AddHit("u1", "Germany", "/a.html", "2024-01-01", 1, "http://r1/");
    AddHit("u2", "Germany", "/b.html", "2024-01-01", 1, "http://r2/");
    AddHit("u3", "Germany", "/b.html", "2024-01-01", 1, "");
    m_db.MustPrepare("INSERT INTO docnames VALUES ('/a.html', 'Home')").Run();

    std::vector<ListRow> rows;
    int batches = 0;
    // Batch size 1 puts each distinct value in its own batch. /b.html has two hits but is one
    // value, so two files give two batches. Returning true asks for the next batch.
    Status s = StreamParameterList(m_db, ParameterList::FileName, 1, [&](std::vector<ListRow>& b) {
        ++batches;
        rows.insert(rows.end(), b.begin(), b.end());
        return true;
    });
    ASSERT_TRUE(s.ok()) << s.message();
    EXPECT_EQ(batches, 2);
    ASSERT_EQ(rows.size(), 2u);
    for (const ListRow& r : rows) {
        // Only /a.html has a docnames row, so /b.html carries kNoAlias.
        EXPECT_EQ(r.alias, r.value == "/a.html" ? "Home" : kNoAlias);
    }

    rows.clear();
    // With room for 100 rows, all three referrers arrive in one batch, and the empty one sorts
    // first.
    s = StreamParameterList(m_db, ParameterList::Referrer, 100, [&](std::vector<ListRow>& b) {
        rows.insert(rows.end(), b.begin(), b.end());
        return true;
    });
    ASSERT_TRUE(s.ok());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].value, "");  // an empty referrer is a blank row
    EXPECT_EQ(rows[1].value, "http://r1/");
}

TEST(ParameterLists, DisplayNameAndOptionsAndRanges) {
    // An alias equal to "(none ON file)" or empty falls back to the file path itself.
    EXPECT_EQ(FileDisplayName("/a.html", "(none ON file)"), "/a.html");
    EXPECT_EQ(FileDisplayName("/a.html", ""), "/a.html");
    EXPECT_EQ(FileDisplayName("/a.html", "Home"), "Home");

    // Empty MacroValues hold no referrer, so the prompt throws an Error whose text names the
    // --referrer option.
    ValuePrompter p(MacroValues{});
    try {
        p.PromptReferrer();
        FAIL() << "a missing value must throw";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("--referrer"), std::string::npos);
    }
    // "from..to" yields both ends, a single date gives from equal to to, and month 13 makes the
    // parse fail.
    auto r = ParseDateRange("2024-01-01..2024-01-31");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->to.ToString(), "2024-01-31");
    r = ParseDateRange("2024-02-02");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->from, r->to);
    EXPECT_FALSE(ParseDateRange("2024-13-01..2024-01-01"));
}

}  // namespace
}  // namespace quill::query
