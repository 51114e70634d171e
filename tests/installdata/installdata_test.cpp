// The installation data as the build writes it into share/quillorbit: the country table, the
// starter query book, the search engine list, the sound cues and the help pages.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "base/ini_file.h"
#include "query/macro_expansion.h"
#include "store/country_database.h"
#include "store/schema.h"
#include "store/sqlite_db.h"
#include "support/hit_writer.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using store::Database;
using store::Table;

// The installed data lives under the build's binary directory, not the source tree.
fs::path Share() {
    return test::BinaryDir() / "share" / "quillorbit";
}

// Reads the whole file as bytes. A file that cannot be opened gives an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lower-cases ASCII one byte at a time. The unsigned char cast keeps bytes above 127 from reaching
// tolower as negative values.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A connection that sees an installed table the way the program does: a copy of the shipped
// file (the program copies it into the workspace) attached by the store.
Database OpenInstalled(Table table, const fs::path& dir) {
    const char* file = store::Info(table).fileName;
    fs::copy_file(Share() / "Data" / file, dir / file, fs::copy_options::overwrite_existing);
    // The in-memory main database holds nothing itself; value() expects that open to succeed.
    Database db = std::move(Database::Open(":memory:").value());
    Status s = store::OpenOrUpgradeTable(db, table, dir);
    EXPECT_TRUE(s.ok()) << s.message();
    return db;
}

TEST(CountriesTable, OpensAtTheCurrentVersion) {
    test::TempDir dir;
    Database db = OpenInstalled(Table::Countries, dir.path());
    // countries_db is the schema name under which the countries file is attached. Its user_version
    // must equal the version the store expects.
    EXPECT_EQ(db.QueryInt("PRAGMA countries_db.user_version").value(),
              store::CurrentVersion(Table::Countries));
    EXPECT_GT(db.QueryInt("SELECT COUNT(*) FROM countries").value(), 270);
}

TEST(CountriesTable, HoldsGenericAndCountryDomains) {
    test::TempDir dir;
    Database db = OpenInstalled(Table::Countries, dir.path());
    const std::pair<const char*, const char*> cases[] = {
        {"com", "US Commercial"},
        {"net", "Network"},
        {"org", "Non-Profit Organization"},
        {"edu", "US Educational"},
        {"gov", "US Government"},
        {"mil", "US Military"},
        {"int", "International Organization"},
        {"arpa", "Internet Infrastructure (arpa)"},
        {"info", "Information"},
        {"biz", "Business"},
        {"app", "Applications"},
        {"de", "Germany"},
        {"uk", "United Kingdom"},
        {"us", "United States"},
        {"ru", "Russian Federation"},
        {"re", "Reunion"},  // accent dropped
        {"kr", "South Korea"},
        {"eu", "European Union"},
    };
    // One statement is reused for every case; Reset before Bind clears the previous step.
    auto find = db.MustPrepare("SELECT COUNTRY_NAME FROM countries WHERE COUNTRY_CODE = ?");
    for (const auto& [code, name] : cases) {
        find.Reset();
        find.Bind(1, code);
        ASSERT_TRUE(find.Step()) << code;
        EXPECT_EQ(find.Text(0), name) << code;
    }
    // The United Kingdom's domain is uk; gb is not used on the web.
    EXPECT_EQ(db.QueryInt("SELECT COUNT(*) FROM countries WHERE COUNTRY_CODE = 'gb'").value(), 0);
}

TEST(CountriesTable, RowsFitTheFieldsAndEveryFlagIsAPicture) {
    test::TempDir dir;
    Database db = OpenInstalled(Table::Countries, dir.path());
    auto rows = db.MustPrepare("SELECT COUNTRY_CODE, COUNTRY_NAME, COUNTRY_FLAG FROM countries");
    std::set<std::string> names;
    int count = 0;
    while (rows.Step()) {
        ++count;
        std::string code = rows.Text(0), name = rows.Text(1);
        // Codes are 2 to 7 lower-case letters, which covers both "de" and "arpa".
        EXPECT_TRUE(std::regex_match(code, std::regex("[a-z]{2,7}"))) << code;
        EXPECT_FALSE(name.empty()) << code;
        // The 40 limit counts bytes, not characters.
        EXPECT_LE(name.size(), 40u) << code;
        // Names are matched without letter case (map, country prompt): no two may collide.
        EXPECT_TRUE(names.insert(Lower(name)).second) << name;
        // The type is checked first, so that a text or NULL flag fails here rather than as a
        // picture that cannot be read.
        ASSERT_EQ(rows.ColumnType(2), SQLITE_BLOB) << code;
        std::string png = rows.Blob(2);
        QImage flag = QImage::fromData(QByteArray(png.data(), static_cast<int>(png.size())), "PNG");
        ASSERT_FALSE(flag.isNull()) << code;
        EXPECT_EQ(flag.width(), 32) << code;
        EXPECT_EQ(flag.height(), 24) << code;
        // A blank picture would mean the SVG did not render.
        std::set<QRgb> colours;
        // Samples every third pixel each way: 11 columns by 8 rows, which is 88 samples of the 32
        // by 24 picture.
        for (int y = 0; y < flag.height(); y += 3)
            for (int x = 0; x < flag.width(); x += 3) colours.insert(flag.pixel(x, y));
        EXPECT_GT(colours.size(), 1u) << code;
    }
    EXPECT_GT(count, 270);
}

// The world map turns polygon names into these names through its alias table; a country
// renamed here would no longer be coloured on the map (data/countries/README.md).
TEST(CountriesTable, UsesTheNamesOfTheMapAliasTable) {
    test::TempDir dir;
    Database db = OpenInstalled(Table::Countries, dir.path());
    const char* names[] = {
        "philippines",
        "us commercial",
        "japan",
        "russian federation",
        "united kingdom",
        "bosnia-herzegovina",
        "kazachstan",
        "azerbaidjan",
        "slovak republic",
        "myanmar(burma)",
        "martinique",
        "guadeloupe",
        "saint lucia",
        "saint vincent and grenadines",
        "guam (us)",
        "vanuatu",
        "indonesia",
        "east timor",
        "namibia",
        "puerto rico (us)",
        "trinidad and tobago",
        "antigua and barbuda",
        "montserrat",
        "antarctica",
        "solomon islands",
        "falkland islands (malvinas)",
        "burkina faso",
        "western sahara",
        "equitorial guinea",
        "svalbard and jan mayen islands",
        "faroe islands",
        "bahamas",
        "kiribati",
        "malaysia",
    };
    // Both sides are lower-cased. Exactly one row must match, so a missing name and a duplicate
    // both fail.
    auto find = db.MustPrepare("SELECT COUNT(*) FROM countries WHERE lower(COUNTRY_NAME) = ?");
    for (const char* name : names) {
        find.Reset();
        find.Bind(1, name);
        ASSERT_TRUE(find.Step());
        EXPECT_EQ(find.Int64(0), 1) << name;
    }
}

// Answers every macro with a fixed value, as a user confirming each dialog would.
class FixedPrompter : public query::Prompter {
public:
    std::optional<query::DateRange> PromptDateRange() override {
        // The range contains both dates used by the fixture's hits.
        return query::DateRange{*Date::Make(2026, 11, 1), *Date::Make(2026, 11, 30)};
    }
    std::optional<Date> PromptDate() override { return *Date::Make(2026, 11, 2); }
    // These answers match the visitor rows of SiteFixture: its country, file, referrer and user,
    // so a macro condition can select them.
    std::optional<std::string> PromptCountry() override { return "Germany"; }
    std::optional<query::FileChoice> PromptFileName() override {
        return query::FileChoice{"/index.html", "Home"};
    }
    std::optional<std::string> PromptReferrer() override { return "https://duckduckgo.com/"; }
    std::optional<std::string> PromptUser() override { return "pc7.provider.de"; }
    Date Today() override { return *Date::Make(2026, 11, 2); }
};

// A workspace connection with a small site: the installed book and countries, and a hit
// table, document names and DNS cache with a few rows, all attached as the program does.
struct SiteFixture {
    test::TempDir dir;
    Database db;
    // The queries table is opened first and supplies the connection. The log, document name and
    // DNS files are then created empty and the countries file is copied. All four are attached to
    // the same connection.
    SiteFixture() {
        db = OpenInstalled(Table::Queries, dir.path());
        EXPECT_TRUE(store::CreateLogTable(dir.path()).ok());
        EXPECT_TRUE(store::CreateDocNamesTable(dir.path()).ok());
        EXPECT_TRUE(store::CreateDnsTable(dir.path()).ok());
        fs::copy_file(Share() / "Data" / "countries.dat", dir / "countries.dat");
        for (Table t : {Table::Log, Table::DocNames, Table::Dns, Table::Countries}) {
            Status s = store::OpenOrUpgradeTable(db, t, dir.path());
            EXPECT_TRUE(s.ok()) << s.message();
        }
        test::HitWriter hits(db);
        // Built once and copied into both visitor hits, so they share user, domain, country, date
        // and platform.
        const test::Hit visitor = test::Hit{}
                                      .User("pc7.provider.de")
                                      .Domain("de")
                                      .Country("Germany")
                                      .Date("2026-11-02")
                                      .Platform("Linux");
        hits.Add(test::Hit(visitor)
                     .File("/index.html")
                     .Type(".html")
                     .Time("09:15:00")
                     .Bytes(5120)
                     .Referrer("https://duckduckgo.com/"));
        hits.Add(test::Hit(visitor)
                     .File("/logo.png")
                     .Type(".png")
                     .Time("09:15:01")
                     .Bytes(20480)
                     .Referrer("https://www.example.org/index.html"));
        // The third hit is a bare address with a 404, on another date and with an unknown country.
        // Filters by country, user or date must leave it out.
        hits.Add(test::Hit{}
                     .User("192.0.2.7")
                     .Domain("??")
                     .Country("[Unknown]")
                     .File("/missing.html")
                     .Type(".html")
                     .Date("2026-11-03")
                     .Time("23:59:59")
                     .Code("404")
                     .Ip()
                     .Platform("Other/Unknown"));
        Status s = db.Exec("INSERT INTO docnames VALUES ('/index.html', 'Home')");
        EXPECT_TRUE(s.ok()) << s.message();
    }
};

struct BookQuery {
    std::string name, site, author, description, sql;
};

// Returns every row of the book in the order the table yields them.
std::vector<BookQuery> ReadBook(Database& db) {
    std::vector<BookQuery> book;
    auto rows = db.MustPrepare(
        "SELECT QUERY_NAME, QUERY_SITE, QUERY_AUTHOR, QUERY_DESC, QUERY_SQL FROM Queries");
    while (rows.Step())
        book.push_back({rows.Text(0), rows.Text(1), rows.Text(2), rows.Text(3), rows.Text(4)});
    return book;
}

TEST(QueryBook, StarterQueriesServeEverySiteAndUseEveryMacro) {
    SiteFixture ws;
    std::vector<BookQuery> book = ReadBook(ws.db);
    ASSERT_GE(book.size(), 12u);
    std::set<std::string> macrosUsed;
    int withMacros = 0;
    for (const BookQuery& q : book) {
        // Every starter query is shared by all sites. The length limits keep each row within its
        // fields.
        EXPECT_EQ(q.site, "( All Sites )") << q.name;
        EXPECT_FALSE(q.author.empty()) << q.name;
        EXPECT_LE(q.author.size(), 20u) << q.name;
        EXPECT_LE(q.name.size(), 60u) << q.name;
        EXPECT_FALSE(q.description.empty()) << q.name;
        bool any = false;
        for (query::Macro m : query::AllMacros()) {
            if (q.sql.find(query::MacroText(m)) != std::string::npos) {
                macrosUsed.insert(std::string(query::MacroText(m)));
                any = true;
            }
        }
        // The bool adds 0 or 1, so this counts the queries that use at least one macro.
        withMacros += any;
    }
    EXPECT_GE(withMacros, 6);
    // Taken together, the queries must use every macro at least once.
    EXPECT_EQ(macrosUsed.size(), query::AllMacros().size());
}

// Every starter query, expanded as the query view expands it, must be valid SQLite SQL over
// the program's tables, and every macro it holds must end up as a condition (a query whose
// WHERE or marker line is missing would silently lose its conditions).
TEST(QueryBook, EveryStarterQueryRunsAfterExpansion) {
    SiteFixture ws;
    for (const BookQuery& q : ReadBook(ws.db)) {
        SCOPED_TRACE(q.name);
        // ExpandMacros edits the lines in place, and JoinLines then rebuilds the SQL that is run.
        std::vector<std::string> lines = query::SplitLines(q.sql);
        size_t macros = 0;
        for (query::Macro m : query::AllMacros())
            macros += q.sql.find(query::MacroText(m)) != std::string::npos;
        FixedPrompter prompter;
        Result<query::Expansion> expanded = query::ExpandMacros(lines, prompter);
        ASSERT_TRUE(expanded.ok()) << expanded.status().message();
        const query::Expansion& ex = *expanded;
        EXPECT_EQ(ex.conditions.size(), macros);
        if (macros > 0) {
            EXPECT_TRUE(ex.whereFound);
            EXPECT_GE(ex.markerLine, 0);
        }
        std::string sql = query::JoinLines(lines);
        EXPECT_EQ(sql.find('{'), std::string::npos) << sql;
        auto stmt = ws.db.Prepare(sql);
        ASSERT_TRUE(stmt.ok()) << stmt.status().message() << "\n" << sql;
        // Every row is stepped through, so errors that appear only while running surface too.
        EXPECT_NO_THROW(while (stmt->Step()){}) << sql;
    }
}

TEST(QueryBook, DateRangeQueryCountsTheFixtureHits) {
    SiteFixture ws;
    auto sql =
        ws.db.QueryString("SELECT QUERY_SQL FROM Queries WHERE QUERY_NAME = 'Hits by Country'");
    ASSERT_TRUE(sql.ok() && sql->has_value());
    std::vector<std::string> lines = query::SplitLines(**sql);
    FixedPrompter prompter;
    ASSERT_TRUE(query::ExpandMacros(lines, prompter).ok());
    auto stmt = ws.db.MustPrepare(query::JoinLines(lines));
    // The two visitor hits make the Germany row; the 404 hit makes the "[Unknown]" row; there is
    // no third row.
    ASSERT_TRUE(stmt.Step());
    EXPECT_EQ(stmt.Text(0), "Germany");
    EXPECT_EQ(stmt.Int64(1), 2);
    ASSERT_TRUE(stmt.Step());
    EXPECT_EQ(stmt.Text(0), "[Unknown]");
    EXPECT_FALSE(stmt.Step());
}

TEST(SearchEngines, ListParsesAndEveryEntryCanMatch) {
    IniFile ini(Share() / "engines.ini");
    std::vector<std::string> names = ini.KeyNames("searchengines");
    ASSERT_GE(names.size(), 10u);
    std::vector<std::string> texts;
    for (const std::string& name : names) {
        // Texts are lower-cased before being stored and compared.
        std::string text = Lower(ini.ReadString("searchengines", name));
        EXPECT_FALSE(text.empty()) << name;
        // The text goes into a LIKE pattern: no wildcards, no quotes.
        EXPECT_EQ(text.find_first_of("%_'\"\\"), std::string::npos) << name;
        texts.push_back(text);
    }
    // The first engine whose text occurs in a referrer wins, so an entry whose text contains
    // an earlier entry's text could never be counted.
    for (size_t later = 0; later < texts.size(); ++later)
        for (size_t earlier = 0; earlier < later; ++earlier)
            EXPECT_EQ(texts[later].find(texts[earlier]), std::string::npos)
                << names[later] << " is hidden by " << names[earlier];
    EXPECT_EQ(ini.ReadString("searchengines", "Google"), "google.");
}

// Little-endian read: the byte at `at` is the lowest. For example, bytes 0x44 0xAC 0x00 0x00 give
// 68 + 172·256 = 44100. The fourth byte is widened to uint32_t before the shift by 24, so a value
// above 127 cannot overflow int.
uint32_t Le32(const std::string& b, size_t at) {
    return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
           static_cast<uint8_t>(b[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
// Two bytes, low byte first.
uint16_t Le16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1])
                                                                   << 8);
}

TEST(SoundCues, AreShortAudiblePcmWaves) {
    for (const char* name : {"alert.wav", "gotit.wav", "error.wav"}) {
        SCOPED_TRACE(name);
        std::string wav = ReadFile(Share() / "Sounds" / name);
        ASSERT_GE(wav.size(), 44u);
        EXPECT_EQ(wav.substr(0, 4), "RIFF");
        // The RIFF size counts everything after the first 8 bytes.
        EXPECT_EQ(Le32(wav, 4), wav.size() - 8);
        EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(Le16(wav, 20), 1);   // PCM
        EXPECT_EQ(Le16(wav, 22), 1);   // mono
        EXPECT_EQ(Le16(wav, 34), 16);  // bits per sample
        uint32_t rate = Le32(wav, 24);
        // The byte rate is the sample rate times 2, because each mono 16-bit sample takes two
        // bytes.
        EXPECT_EQ(Le32(wav, 28), rate * 2);
        EXPECT_EQ(wav.substr(36, 4), "data");
        uint32_t bytes = Le32(wav, 40);
        // The data chunk must fill the file after the 44-byte header, which allows no further
        // chunks.
        ASSERT_EQ(bytes, wav.size() - 44);
        // For example, 22050 data bytes at 44100 Hz are 11025 samples, or 0.25 seconds.
        double seconds = bytes / 2.0 / rate;
        EXPECT_GT(seconds, 0.1);
        EXPECT_LT(seconds, 2.0);
        int peak = 0;
        // Each sample is read as signed 16-bit. A peak above 8000 out of 32767, about a quarter of
        // full scale, rules out a near-silent cue.
        for (size_t i = 44; i + 1 < wav.size(); i += 2)
            peak = std::max(peak, std::abs(static_cast<int16_t>(Le16(wav, i))));
        EXPECT_GT(peak, 8000);
    }
}

TEST(Help, PagesExistAndTheirLinksResolve) {
    fs::path help = Share() / "Help";
    ASSERT_TRUE(fs::exists(help / "index.html"));
    // A value containing '#' or ':' does not match at all, so links with an anchor or a scheme are
    // never checked. Only plain relative paths are.
    std::regex link(R"re((?:href|src)="([^"#:]+)")re");
    int pages = 0;
    for (const auto& entry : fs::directory_iterator(help)) {
        // Files other than HTML pages are skipped and not counted.
        if (entry.path().extension() != ".html") continue;
        ++pages;
        std::string html = ReadFile(entry.path());
        for (std::sregex_iterator it(html.begin(), html.end(), link), end; it != end; ++it) {
            // The page of this version's commands is written by the program when Help opens.
            if ((*it)[1].str() == "commands.html") continue;
            // Each link is resolved against the Help directory, not the linking page's own
            // directory.
            EXPECT_TRUE(fs::exists(help / (*it)[1].str()))
                << entry.path().filename() << " links to " << (*it)[1];
        }
    }
    EXPECT_GE(pages, 5);
}

// The country-by-address database ships with a note of its package version and licence,
// the version being the one tools/package.json pins.
TEST(InstallData, CountryDatabaseWithItsLicenceNote) {
    auto database = store::CountryDatabase::Open(Share() / store::kInstalledCountryDatabase);
    ASSERT_TRUE(database.ok()) << database.status().message();
    const store::CountryDatabaseInfo& info = (*database)->info();
    EXPECT_FALSE(info.databaseType.empty());
    EXPECT_EQ(info.buildDate.size(), 10u);
    const std::string packageJson = ReadFile(test::SourceDir() / "tools" / "package.json");
    std::smatch pinned;
    // The version is taken from the dependency entry that package.json pins.
    ASSERT_TRUE(std::regex_search(packageJson, pinned,
                                  std::regex("\"@ip-location-db/geo-whois-asn-country-mmdb\": "
                                             "\"([^\"]+)\"")));
    // The licence note must name that version and both licences.
    EXPECT_NE(info.licence.find(pinned[1].str()), std::string::npos) << info.licence;
    EXPECT_NE(info.licence.find("CC0-1.0"), std::string::npos) << info.licence;
    EXPECT_NE(info.licence.find("CC BY 4.0"), std::string::npos) << info.licence;
}

}  // namespace
}  // namespace quill
