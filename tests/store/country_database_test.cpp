/*
 * Tests store::CountryDatabase against small database files that test::WriteMmdb writes from
 * kNetworks in two layouts. DomainOf maps an address string to the lower-case label of the
 * countries table, or "" when nothing matches or the text is no strict address. Open reports a
 * missing file as kNotFound and a damaged one as kIoError naming the file. info() gives type,
 * build date, description and a licence read from a side file. DomainOfCountryCode and
 * CountryDatabasePath are checked against names.tsv and the settings.
 */
#include "store/country_database.h"

#include <fstream>

#include <gtest/gtest.h>

#include "base/strings.h"
#include "support/mmdb_writer.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace quill {
namespace {

// Networks chosen for edge cases: a /25 so only half of a /24 matches, a single-host /32, two IPv6
// blocks, and ZZZ, a three-letter code that must map to no label.
const std::vector<test::MmdbNetwork> kNetworks = {
    {"81.2.69.0/24", "GB"},     {"5.9.0.0/16", "DE"},     {"2a01:4f8::/32", "DE"},
    {"2a02:c7c::/32", "GB"},    {"192.0.2.128/25", "SE"}, {"203.0.113.7/32", "EU"},
    {"198.51.100.0/24", "ZZZ"},
};

struct AddressCase {
    const char* address;
    const char* domain;
};

TEST(CountryDatabase, AddressesGiveTheCountriesTableLabel) {
    const AddressCase cases[] = {
        {"81.2.69.160", "uk"},  // the table spells the United Kingdom "uk"
        {"5.9.10.11", "de"},
        {"2a01:4f8:0:a0a1::2", "de"},
        {"[2a01:4f8::1]", "de"},  // as URLs write IPv6
        {"2A02:C7C:1:2::3", "uk"},
        {"192.0.2.200", "se"},
        {"192.0.2.100", ""},  // the other half of the /24
        {"203.0.113.7", "eu"},
        {"198.51.100.1", ""},  // a code that is no two-letter code
        {"10.0.0.1", ""},
        {"::1", ""},
        {"1.2.3", ""},  // not an address in the strict form
        {"", ""},
        {"host.example.com", ""},
        {"5.9.10.11 ", ""},
    };
    // Both layouts must give the same answers, so the lookup cannot depend on which record shape
    // holds the code.
    for (auto layout : {test::MmdbLayout::kCountryCode, test::MmdbLayout::kGeoIp2}) {
        test::TempDir dir;
        ASSERT_TRUE(test::WriteMmdb(dir / "c.mmdb", kNetworks, layout).ok());
        auto db = store::CountryDatabase::Open(dir / "c.mmdb");
        ASSERT_TRUE(db.ok()) << db.status().ToString();
        for (const AddressCase& c : cases)
            EXPECT_EQ((*db)->DomainOf(c.address), c.domain) << c.address;
    }
}

TEST(CountryDatabase, InfoGivesTypeBuildDateAndLicenceNote) {
    test::TempDir dir;
    // The build time passed in here is expected back as the date 2026-06-18, and the type string
    // is expected back as databaseType.
    ASSERT_TRUE(test::WriteMmdb(dir / "c.mmdb", kNetworks, test::MmdbLayout::kGeoIp2, 1781740800,
                                "GeoLite2-Country")
                    .ok());
    // The licence is read from a file named after the database with .license added; the trailing
    // newline is not part of the expected value.
    std::ofstream(dir / "c.mmdb.license") << "CC0-1.0\n";
    auto db = store::CountryDatabase::Open(dir / "c.mmdb");
    ASSERT_TRUE(db.ok());
    EXPECT_EQ((*db)->info().databaseType, "GeoLite2-Country");
    EXPECT_EQ((*db)->info().buildDate, "2026-06-18");
    EXPECT_EQ((*db)->info().licence, "CC0-1.0");
    EXPECT_EQ((*db)->info().description, "A country database written by the tests");
}

TEST(CountryDatabase, MissingOrDamagedFilesFailWithTheirReason) {
    test::TempDir dir;
    auto missing = store::CountryDatabase::Open(dir / "none.mmdb");
    // A missing file gives kNotFound, unlike the damaged files below, which give kIoError.
    EXPECT_EQ(missing.status().code(), StatusCode::kNotFound);

    ASSERT_TRUE(test::WriteMmdb(dir / "c.mmdb", kNetworks).ok());
    std::string bytes;
    {
        std::ifstream in(dir / "c.mmdb", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Four broken files: cut in half, cut just before the metadata marker, empty, and plain text.
    const std::pair<const char*, std::string> damaged[] = {
        {"cut", bytes.substr(0, bytes.size() / 2)},
        {"no metadata", bytes.substr(0, bytes.find("\xAB\xCD\xEFMaxMind.com"))},
        {"empty", ""},
        {"text", "not a database\n"},
    };
    for (const auto& [name, content] : damaged) {
        SCOPED_TRACE(name);
        // trunc rewrites bad.mmdb from scratch for each case, so no content from an earlier case
        // remains.
        std::ofstream(dir / "bad.mmdb", std::ios::binary | std::ios::trunc) << content;
        auto db = store::CountryDatabase::Open(dir / "bad.mmdb");
        ASSERT_FALSE(db.ok());
        EXPECT_EQ(db.status().code(), StatusCode::kIoError);
        // The error message must name the file that failed.
        EXPECT_NE(db.status().message().find("bad.mmdb"), std::string::npos);
    }
}

// The exceptions of the code-to-label rule are the ones the countries table is built with.
TEST(CountryDatabase, CodeExceptionsMatchTheCountryTableSources) {
    // Each data row of names.tsv is a code, a tab, then its label, or "-" meaning the code in
    // lower case. Lines starting with # and blank lines are skipped.
    std::ifstream in(test::SourceDir() / "data/countries/names.tsv");
    ASSERT_TRUE(in);
    int rows = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        auto fields = Split(line, '\t');
        ASSERT_GE(fields.size(), 2u) << line;
        const std::string expected = fields[1] == "-" ? ToLower(fields[0]) : fields[1];
        EXPECT_EQ(store::DomainOfCountryCode(fields[0]), expected) << line;
        ++rows;
    }
    // Requiring more than 10 rows keeps an empty or misread file from passing with no checks run.
    EXPECT_GT(rows, 10);
    EXPECT_EQ(store::DomainOfCountryCode("DE"), "de");
}

TEST(CountryDatabase, SettingsChooseTheFile) {
    store::Settings s;
    // With no countryDatabase set, the path is the workspace root plus
    // GeoIP/geo-whois-asn-country.mmdb; a path that is set is used as it is.
    EXPECT_EQ(store::CountryDatabasePath(s, "/ws"), "/ws/GeoIP/geo-whois-asn-country.mmdb");
    s.countryDatabase = "/data/GeoLite2-Country.mmdb";
    EXPECT_EQ(store::CountryDatabasePath(s, "/ws"), "/data/GeoLite2-Country.mmdb");
}

}  // namespace
}  // namespace quill
