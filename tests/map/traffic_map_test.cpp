// The traffic map's rules: aliases, colours, Top Ten trimming, the legends, and the five
// statements run over a real hit table.
#include "map/traffic_map.h"

#include <gtest/gtest.h>

#include "map/country_list.h"
#include "map/traffic_query.h"
#include "query/query_fixture.h"

namespace quill::map {
namespace {

// BandColour is checked on both sides of each tested edge (100/101, 200/201, 400/401, 500/501,
// 1000/1001), so each upper edge belongs to the lower band; zero falls in the lowest band. The
// colours climb lime, teal, olive, yellow, maroon, fuchsia, red, and the olive/yellow edge lies
// somewhere between 201 and 400 without being pinned here.
TEST(TrafficMap, BandColoursAtTheirEdges) {
    struct Case {
        int64_t hits;
        Colour colour;
    } cases[] = {{0, kLime},      {100, kLime},     {101, kTeal},      {200, kTeal},
                 {201, kOlive},   {400, kYellow},   {401, kMaroon},    {500, kMaroon},
                 {501, kFuchsia}, {1000, kFuchsia}, {1001, kRedColour}};
    // Streaming the hit count into the expectation names the failing case in the test output.
    for (const Case& c : cases) EXPECT_EQ(BandColour(c.hits), c.colour) << c.hits;
}

// TranslateCountryName matches in any case and returns a lower-case name. An alias maps a whole
// polygon name, while containment picks a country named inside a longer one. A name with neither,
// such as "France" or "java island", comes back lower-cased but otherwise unchanged.
TEST(TrafficMap, AliasesAndTheContainmentRules) {
    struct Case {
        const char* polygon;
        const char* country;
    } cases[] = {
        {"Honshu, Japan", "japan"},
        {"HONSHU, JAPAN", "japan"},
        {"USA", "us commercial"},
        {"Kazakhstan", "kazachstan"},
        {"St. Kitts", "saint kitts nevis anguilla"},
        {"Sabah, Malaysia", "malaysia"},
        {"East Malaysia and Indonesia", "malaysia"},  // malaysia is tested first
        {"Irian Jaya, Indonesia", "indonesia"},
        {"Java", "indonesia"},
        {"France", "france"},
        {"java island", "java island"},  // a whole-name match only
    };
    // The polygon name is printed with a failure so the case can be found.
    for (const Case& c : cases) EXPECT_EQ(TranslateCountryName(c.polygon), c.country) << c.polygon;
}

// With kAllHits a count goes through the same bands as BandColour: Japan 100 is lime, Malaysia 101
// teal, Germany 1000 fuchsia and US Commercial 1001 red. Polygon names are translated first, so
// "honshu, japan" finds the Japan row and "usa" finds the US Commercial row rather than its own
// row of 5.
TEST(TrafficMap, AllHitsColoursByCount) {
    TrafficColouring c(
        MapType::kAllHits,
        {{"Japan", 100}, {"Malaysia", 101}, {"Germany", 1000}, {"USA", 5}, {"US Commercial", 1001}},
        kWhite);
    EXPECT_EQ(c.ColourOf("honshu, japan"), kLime);
    EXPECT_EQ(c.ColourOf("Sarawak, Malaysia"), kTeal);
    EXPECT_EQ(c.ColourOf("GERMANY"), kFuchsia);
    EXPECT_EQ(c.ColourOf("usa"), kRedColour);  // translated to us commercial first
    // A polygon with no matching row gets nullopt, not a colour.
    EXPECT_EQ(c.ColourOf("Atlantis"), std::nullopt);
}

// With no "US Commercial" row, the USA polygon falls back to the "United States" row: 150 lands in
// the teal band. When both rows exist, the alias row's 1001 decides.
TEST(TrafficMap, TheUnitedStatesPolygonShowsAddressVisitorsWithoutCommercialTraffic) {
    TrafficColouring addressesOnly(MapType::kAllHits, {{"United States", 150}}, kWhite);
    EXPECT_EQ(addressesOnly.ColourOf("USA"), kTeal);
    TrafficColouring both(MapType::kAllHits, {{"United States", 150}, {"US Commercial", 1001}},
                          kWhite);
    EXPECT_EQ(both.ColourOf("USA"), kRedColour);  // the alias row first, as before
}

TEST(TrafficMap, UnmatchedTranslationFallsBackToThePolygonsOwnName) {
    // The alias table turns "Kazakhstan" into the spelling "kazachstan"; a result that spells
    // the country correctly still colours the polygon.
    TrafficColouring c(MapType::kTopHits, {{"Kazakhstan", 50}}, kWhite);
    // A Top Ten map colours by a row's place, not its value. The single row at index 0 is red even
    // though 50 would be a low band in kAllHits.
    EXPECT_EQ(c.ColourOf("Kazakhstan"), kRedColour);
    TrafficColouring both(MapType::kTopHits, {{"Kazakhstan", 50}, {"Kazachstan", 10}}, kWhite);
    // Here the translated spelling matches the row at index 1, which is fuchsia, and that beats
    // the index-0 row that the polygon's own name would match.
    EXPECT_EQ(both.ColourOf("Kazakhstan"), kFuchsia);  // the translation wins when it matches
}

// The 25 rows are already in descending order, with values 100 down to 76. Ten remain after
// trimming, and the last is Country9 with value 91, so the order is kept.
TEST(TrafficMap, TopTenRanksAndNullCountries) {
    std::vector<MapRow> rows;
    for (int i = 0; i < 25; ++i) rows.push_back({"Country" + std::to_string(i), 100 - i});
    TrimTopTen(rows);
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(*rows.back().country, "Country9");

    // A row with a null country still takes its place in the legend: it is captioned "( Unknown -
    // Not Shown)" and pushes France to the third place and the third colour, yellow.
    std::vector<MapRow> three = {{"Japan", 30}, {std::nullopt, 20}, {"France", 10}};
    std::vector<std::string> captions;
    std::vector<LegendBand> legend = TopTenLegend(three, captions);
    ASSERT_EQ(legend.size(), 3u);
    EXPECT_EQ(captions[1], "( Unknown - Not Shown)");
    EXPECT_EQ(legend[2].color, kYellow);
    // The colouring uses the same places as the legend: Japan first is red and France third is
    // yellow. The null row matches no polygon, not even one with an empty name.
    TrafficColouring c(MapType::kTopSessions, three, kWhite);
    EXPECT_EQ(c.ColourOf("Japan"), kRedColour);
    EXPECT_EQ(c.ColourOf("France"), kYellow);
    EXPECT_EQ(c.ColourOf(""), std::nullopt);  // the null row colours nothing
    EXPECT_EQ(c.ColourOf("Germany"), std::nullopt);
}

// For a selected file the counts don't matter: 1 and 2,000,000 both give red.
TEST(TrafficMap, SelectedFileColoursEveryCountryRed) {
    TrafficColouring c(MapType::kSelectedFile, {{"Japan", 1}, {"France", 2000000}}, kWhite);
    EXPECT_EQ(c.ColourOf("France"), kRedColour);
    EXPECT_EQ(c.ColourOf("Japan"), kRedColour);
}

// The spaces that pad the titles are part of the expected text. The selected-file title carries
// the display name it is given.
TEST(TrafficMap, TitlesAndItems) {
    EXPECT_EQ(MapTypeItem(MapType::kTopBandwidth), "Top Ten (Bandwidth)");
    EXPECT_EQ(MapTitle(MapType::kAllHits), " Hits From All Countries ");
    EXPECT_EQ(MapTitle(MapType::kSelectedFile, "Home page"),
              " Country Destinations for: Home page ");
}

// PolygonsOfCountry returns the indices of every polygon whose translated name is the given
// country, in any case. So "PHILIPPINES" gathers polygons 0 and 4, "Malaysia" gathers the Sabah
// polygon by containment as well as its own, and an empty name gathers none.
TEST(CountryList, ListRowsPaintWithTheContainmentRulesAndClicksUseTheAliasesAlone) {
    std::vector<TPolyObject> polys(5);
    polys[0].Name = "Luzon Is., PI";
    polys[1].Name = "Sabah, Malaysia";
    polys[2].Name = "Malaysia";
    polys[3].Name = "Kazakhstan";
    polys[4].Name = "Mindanao";
    EXPECT_EQ(PolygonsOfCountry(polys, "PHILIPPINES"), (std::vector<int>{0, 4}));
    EXPECT_EQ(PolygonsOfCountry(polys, "Malaysia"), (std::vector<int>{1, 2}));
    EXPECT_EQ(PolygonsOfCountry(polys, "Kazakhstan"), (std::vector<int>{3}));
    EXPECT_TRUE(PolygonsOfCountry(polys, "").empty());

    // CountryRowOfPolygon uses the aliases alone, returning -1 when no row matches. "Sabah,
    // Malaysia" therefore finds no row, although painting counts it as Malaysia. Row names also
    // compare in any case, as with "philippines".
    const std::vector<CountryEntry> rows = {
        {"kz", "Kazakhstan", ""}, {"my", "Malaysia", ""}, {"ph", "philippines", ""}};
    struct Case {
        const char* polygon;
        int row;
    } cases[] = {{"Luzon Is., PI", 2}, {"MALAYSIA", 1},  {"Sabah, Malaysia", -1},
                 {"Kazakhstan", 0},    {"Atlantis", -1}, {"", -1}};
    for (const Case& c : cases) EXPECT_EQ(CountryRowOfPolygon(rows, c.polygon), c.row) << c.polygon;
}

// A prompter with fixed answers.
class FixedPrompter : public query::Prompter {
public:
    // Only the date range and file prompts have settable answers. Every other prompt returns
    // nullopt, as a dialog the user did not confirm.
    std::optional<query::DateRange> range;
    std::optional<query::FileChoice> file;
    std::optional<query::DateRange> PromptDateRange() override { return range; }
    std::optional<Date> PromptDate() override { return std::nullopt; }
    std::optional<std::string> PromptCountry() override { return std::nullopt; }
    std::optional<query::FileChoice> PromptFileName() override { return file; }
    std::optional<std::string> PromptReferrer() override { return std::nullopt; }
    std::optional<std::string> PromptUser() override { return std::nullopt; }
};

class TrafficQuery : public query::test::QueryTables {
protected:
    void SetUp() override {
        QueryTables::SetUp();
        for (int i = 0; i < 5; ++i)
            AddHit("a.jp", "Japan", "/a.html", "2024-01-0" + std::to_string(i + 1), 100);
        for (int i = 0; i < 3; ++i) AddHit("b.fr", "France", "/b.html", "2024-01-02", 1000);
        AddHit("c.de", "Germany", "/a.html", "2024-02-01", 5);
        AddHit("x", "", "/a.html", "2024-01-02", 5);
        AddHit("y", "??", "/a.html", "2024-01-02", 5);
        m_prompter.range = query::DateRange{*Date::Parse("2024-01-01"), *Date::Parse("2024-01-31")};
        m_prompter.file = query::FileChoice{"/a.html", "Home page"};
    }
    FixedPrompter m_prompter;
};

// Only Japan and France have January hits with a known country. kAllHits orders rows by name,
// while the Top types order them by value. Bandwidth sums bytes: France 3×1000 = 3000 and Japan
// 5×100 = 500. The selected file /a.html leaves only Japan, with 500.
TEST_F(TrafficQuery, EachTypeGivesOneRowPerKnownCountry) {
    struct Case {
        MapType type;
        std::vector<std::pair<std::string, int64_t>> rows;
    } cases[] = {
        {MapType::kAllHits, {{"France", 3}, {"Japan", 5}}},
        {MapType::kTopHits, {{"Japan", 5}, {"France", 3}}},
        {MapType::kTopBandwidth, {{"France", 3000}, {"Japan", 500}}},
        {MapType::kTopSessions, {{"Japan", 5}, {"France", 3}}},
        {MapType::kSelectedFile, {{"Japan", 500}}},
    };
    for (const Case& c : cases) {
        Result<TrafficMapData> data = LoadTrafficMap(m_db, c.type, m_prompter);
        ASSERT_TRUE(data.ok()) << data.status().message();
        ASSERT_EQ(data->rows.size(), c.rows.size()) << int(c.type);
        for (size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(*data->rows[i].country, c.rows[i].first) << int(c.type);
            EXPECT_EQ(data->rows[i].value, c.rows[i].second) << int(c.type);
        }
    }
    // The selected-file title takes the display name from the prompter's file choice.
    Result<TrafficMapData> file = LoadTrafficMap(m_db, MapType::kSelectedFile, m_prompter);
    EXPECT_EQ(file->Title(), " Country Destinations for: Home page ");
}

// The DateBounds narrow the prompted January range to 3–31 January. That drops France's hits of
// the 2nd and Japan's of the 1st and 2nd, leaving 3×100 = 300.
TEST_F(TrafficQuery, BandwidthBoundedByTheLogViewRange) {
    Result<TrafficMapData> data = LoadTrafficMap(m_db, MapType::kTopBandwidth, m_prompter,
                                                 DateBounds{"2024-01-03", "2024-01-31"});
    ASSERT_TRUE(data.ok()) << data.status().message();
    ASSERT_EQ(data->rows.size(), 1u);
    EXPECT_EQ(data->rows[0].value, 300);  // Japan's hits of the 3rd to the 5th
}

// Land i gets i+1 hits on 9 January, so Land24 leads with 25. Top Hits keeps ten rows, while All
// Hits keeps the 25 Lands plus Japan and France, 27 in all.
TEST_F(TrafficQuery, TopTenKeepsTheTenLargest) {
    for (int i = 0; i < 25; ++i)
        for (int k = 0; k <= i; ++k) AddHit("z", "Land" + std::to_string(i), "/z", "2024-01-09", 1);
    Result<TrafficMapData> data = LoadTrafficMap(m_db, MapType::kTopHits, m_prompter);
    ASSERT_TRUE(data.ok());
    ASSERT_EQ(data->rows.size(), 10u);
    EXPECT_EQ(*data->rows[0].country, "Land24");
    Result<TrafficMapData> all = LoadTrafficMap(m_db, MapType::kAllHits, m_prompter);
    EXPECT_EQ(all->rows.size(), 27u);
}

TEST_F(TrafficQuery, ARangeHoldingEveryHitGivesWhatTheBoundedStatementGives) {
    // The narrowest range that holds every hit, and a wider one (which leaves the date
    // condition out), give the same rows; an undated hit is left out by both.
    std::vector<std::vector<std::pair<std::string, int64_t>>> results;
    // The results are pushed in this order: [0] All Hits and [1] Bandwidth up to 1 February, then
    // [2] All Hits and [3] Bandwidth up to 31 December.
    for (const char* to : {"2024-02-01", "2024-12-31"}) {
        m_prompter.range = query::DateRange{*Date::Parse("2024-01-01"), *Date::Parse(to)};
        for (MapType type : {MapType::kAllHits, MapType::kTopBandwidth}) {
            Result<TrafficMapData> data = LoadTrafficMap(m_db, type, m_prompter);
            ASSERT_TRUE(data.ok()) << data.status().message();
            std::vector<std::pair<std::string, int64_t>> rows;
            for (const MapRow& r : data->rows) rows.emplace_back(*r.country, r.value);
            results.push_back(rows);
        }
    }
    // Ending on 1 February takes in Germany's single hit.
    EXPECT_EQ(results[0], (std::vector<std::pair<std::string, int64_t>>{
                              {"France", 3}, {"Germany", 1}, {"Japan", 5}}));
    EXPECT_EQ(results[0], results[2]);
    EXPECT_EQ(results[1], results[3]);

    // The Norway hit has a NULL LOG_DATE and is loaded with the wide range left by the loop. It
    // still produces no row, so only the three countries remain.
    ASSERT_TRUE(m_db.Exec("INSERT INTO LOG (USER_NAME, COUNTRY_NAME, LOG_DATE) "
                          "VALUES ('n', 'Norway', NULL)")
                    .ok());
    Result<TrafficMapData> all = LoadTrafficMap(m_db, MapType::kAllHits, m_prompter);
    ASSERT_TRUE(all.ok());
    EXPECT_EQ(all->rows.size(), 3u);  // no Norway
}

// An unconfirmed range cancels the load instead of returning an empty map.
TEST_F(TrafficQuery, UnconfirmedDateRangeDrawsNothing) {
    m_prompter.range.reset();
    Result<TrafficMapData> data = LoadTrafficMap(m_db, MapType::kAllHits, m_prompter);
    EXPECT_EQ(data.status().code(), StatusCode::kCancelled);
}

}  // namespace
}  // namespace quill::map
