/*
 * Tests the saved-query book on the fixture's Queries table. The Save helper stores a fresh query
 * without an overwrite callback and expects Saved. The tests then cover the overwrite question for
 * a name that already exists, listing names with and without a site filter, deleting, refusing
 * blank names, cutting long names, and the exact wording of the two questions.
 */
#include "query/query_book.h"

#include <gtest/gtest.h>

#include "query_fixture.h"

namespace quill::query {
namespace {

class QueryBookTest : public test::QueryTables {
protected:
    void Save(const std::string& name, const std::string& site, const std::string& sql) {
        BookEntry e;
        e.name = name;
        e.site = site;
        e.author = "me";
        e.sql = sql;
        // A null callback is enough here because the name is new, so nothing has to be asked.
        auto r = SaveQuery(m_db, e, nullptr);
        ASSERT_TRUE(r.ok()) << r.status().message();
        ASSERT_EQ(*r, SaveOutcome::Saved);
    }
};

TEST_F(QueryBookTest, OverwriteYesReplacesNoKeeps) {
    Save("Hits", kAllSites, "SELECT 1");
    // Fields go in the order name, site, author, description, sql: the same name "Hits" with a new
    // site, description and SQL.
    BookEntry e{"Hits", "alpha", "you", "new", "SELECT 2"};
    std::string asked;
    // The callback receives the existing name. Returning false leaves the stored SQL untouched and
    // reports NotSaved.
    auto no = SaveQuery(m_db, e, [&](const std::string& n) {
        asked = n;
        return false;
    });
    ASSERT_TRUE(no.ok());
    EXPECT_EQ(*no, SaveOutcome::NotSaved);
    EXPECT_EQ(asked, "Hits");
    EXPECT_EQ((*FindQuery(m_db, "Hits"))->sql, "SELECT 1");

    // Answering yes replaces the row in place rather than adding one, so the list still holds a
    // single entry with all the new fields.
    auto yes = SaveQuery(m_db, e, [](const std::string&) { return true; });
    ASSERT_TRUE(yes.ok());
    EXPECT_EQ(*yes, SaveOutcome::Saved);
    auto all = *ListQueries(m_db);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].sql, "SELECT 2");
    EXPECT_EQ(all[0].site, "alpha");
    EXPECT_EQ(all[0].description, "new");
}

TEST_F(QueryBookTest, SiteFilterLeavesOutAllSitesQueries) {
    Save("b for alpha", "alpha", "SELECT 1");
    Save("a for all", kAllSites, "SELECT 1");
    Save("c for beta", "beta", "SELECT 1");
    // Without a filter every name comes back in alphabetical order. With "alpha" only that site's
    // query comes back, not the kAllSites one. A site with no queries gives an empty list.
    EXPECT_EQ(*ListQueryNames(m_db, std::nullopt),
              (std::vector<std::string>{"a for all", "b for alpha", "c for beta"}));
    EXPECT_EQ(*ListQueryNames(m_db, std::string("alpha")),
              (std::vector<std::string>{"b for alpha"}));
    EXPECT_TRUE(ListQueryNames(m_db, std::string("gamma"))->empty());
}

TEST_F(QueryBookTest, DeleteAndEmptyNameAndCutFields) {
    // A query without a name could never be chosen again: it is refused.
    for (const char* name : {"", "   "}) {
        BookEntry e;
        e.name = name;
        e.sql = "SELECT 1";
        auto r = SaveQuery(m_db, e, nullptr);
        // Both the empty name and the all-blank name are refused with kEmptyQueryNameMessage, and
        // nothing is stored.
        ASSERT_FALSE(r.ok()) << "'" << name << "'";
        EXPECT_EQ(r.status().message(), kEmptyQueryNameMessage);
    }
    EXPECT_TRUE(ListQueries(m_db)->empty());

    Save("Top", kAllSites, "SELECT 1");
    // DeleteQuery returns true when it removed a row and false when the name was not there.
    EXPECT_TRUE(*DeleteQuery(m_db, "Top"));
    EXPECT_FALSE(*DeleteQuery(m_db, "Top"));
    EXPECT_FALSE(FindQuery(m_db, "Top")->has_value());

    // A 70-character name is found under its first 60 characters, so a saved name is cut to 60.
    Save(std::string(70, 'n'), kAllSites, "SELECT 1");
    EXPECT_TRUE(FindQuery(m_db, std::string(60, 'n'))->has_value());
}

TEST(QueryBookTexts, Questions) {
    // The wording is matched exactly, including the double space and the space before each
    // question mark.
    EXPECT_EQ(OverwriteQuestionText("Top"),
              "A Query named Top already exists.  Overwrite the existing Query ?");
    EXPECT_EQ(DeleteQuestionText("Top"), "Delete Top, Are You Sure ?");
}

}  // namespace
}  // namespace quill::query
