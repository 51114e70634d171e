// Countries of address visitors from an MMDB database at import (the tests write the file).
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "base/paths.h"
#include "import/import_driver.h"
#include "site_fixture.h"
#include "store/settings.h"
#include "support/mmdb_writer.h"

namespace quill::import {
namespace {

namespace fs = std::filesystem;
using test::RecordingProgress;
using test::SiteFixture;

const std::vector<test::MmdbNetwork> kNetworks = {
    {"5.9.0.0/16", "DE"},   {"2a01:4f8::/32", "DE"},   {"81.2.69.0/24", "GB"},
    {"192.0.2.0/24", "SE"}, {"198.51.100.0/24", "XK"},  // a code the table lacks
};

// One hit at 13:55:<second>; second must stay below 60, and callers number lines so no two hits
// are alike.
std::string Line(const std::string& visitor, int second) {
    return visitor + " - - [10/Oct/2024:13:55:" + (second < 10 ? "0" : "") +
           std::to_string(second) + " +0000] \"GET /a.html HTTP/1.1\" 200 10 \"-\" \"-\"\n";
}

// The four LOG columns compared per visitor, with IS_IPADDRESS read as 0 or 1.
struct Row {
    std::string userName, domain, country;
    int isIp;
    bool operator==(const Row&) const = default;
};

class CountryByAddressTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Gives the table an entry for "uk", under which, as the expected rows show, addresses of
        // the GB network appear as United Kingdom.
        ASSERT_TRUE(
            m_f.db().Exec("INSERT INTO countries VALUES ('uk', 'United Kingdom', NULL)").ok());
        m_database = m_f.root() / "countries.mmdb";
        ASSERT_TRUE(test::WriteMmdb(m_database, kNetworks).ok());
    }
    // The workspace settings are set before m_f.Settings() builds the import settings, and each
    // call writes its text to a new file, access1.log, access2.log and so on.
    ImportResult Import(const std::string& text, bool countryByAddress,
                        RecordingProgress* progress = nullptr) {
        store::Settings& s = m_f.ws().settings();
        s.countryByAddress = countryByAddress;
        s.countryDatabase = m_database.string();
        const fs::path log = m_f.root() / ("access" + std::to_string(++m_logs) + ".log");
        EXPECT_TRUE(WriteFile(log, text));
        RecordingProgress own;
        return ImportLogFile(m_f.db(), m_f.Settings(), log, progress ? *progress : own);
    }
    // Keyed by user name, so a second row with the same name would replace the first; each test
    // uses distinct visitors.
    std::map<std::string, Row> Rows() {
        std::map<std::string, Row> out;
        auto st = m_f.db().MustPrepare(
            "SELECT USER_NAME, DOMAIN_COUNTRY, COUNTRY_NAME, IS_IPADDRESS FROM LOG");
        while (st.Step())
            out[st.Text(0)] = {st.Text(0), st.Text(1), st.Text(2), static_cast<int>(st.Int64(3))};
        return out;
    }

    SiteFixture m_f;
    fs::path m_database;
    int m_logs = 0;
};

struct VisitorCase {
    const char* visitor;
    Row on;   // with CountryByAddress
    Row off;  // without: the host-name rule alone
};

const VisitorCase kVisitors[] = {
    {"5.9.10.11", {"5.9.10.11", "de", "Germany", 1}, {"5.9.10.11", "??", "[Unknown]", 1}},
    {"2a01:4f8:0:a0a1::2",
     {"2a01:4f8:0:a0a1::2", "de", "Germany", 1},
     {"2a01:4f8:0:a0a1::2", "??", "[Unknown]", 1}},
    {"81.2.69.160",
     {"81.2.69.160", "uk", "United Kingdom", 1},
     {"81.2.69.160", "??", "[Unknown]", 1}},
    {"192.0.2.9", {"192.0.2.9", "se", "Sweden", 1}, {"192.0.2.9", "??", "[Unknown]", 1}},
    {"198.51.100.4",
     {"198.51.100.4", "??", "[Unknown]", 1},
     {"198.51.100.4", "??", "[Unknown]", 1}},
    {"10.1.2.3", {"10.1.2.3", "??", "[Unknown]", 1}, {"10.1.2.3", "??", "[Unknown]", 1}},
    // A visitor written as a name keeps the name's rule.
    {"h.example.com",
     {"h.example.com", "com", "US Commercial", 0},
     {"h.example.com", "com", "US Commercial", 0}},
};

TEST_F(CountryByAddressTest, AddressesGetTheDatabaseCountryAndStayCandidates) {
    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        // Emptied before each pass, so the rows read afterwards come only from that pass's import.
        ASSERT_TRUE(m_f.db().Exec("DELETE FROM LOG").ok());
        std::string text;
        int second = 0;
        for (const VisitorCase& c : kVisitors) text += Line(c.visitor, ++second);
        ImportResult r = Import(text, on);
        ASSERT_TRUE(r.ok()) << r.status.message();
        EXPECT_TRUE(r.warnings.empty());
        // Every address is still looked up by name later.
        EXPECT_EQ(r.candidates,
                  (std::vector<std::string>{"10.1.2.3", "192.0.2.9", "198.51.100.4",
                                            "2a01:4f8:0:a0a1::2", "5.9.10.11", "81.2.69.160"}));
        auto rows = Rows();
        for (const VisitorCase& c : kVisitors)
            EXPECT_EQ(rows[c.visitor], on ? c.on : c.off) << c.visitor;
    }
}

// A name from the DNS cache replaces the address; the database's country stays, and the
// name's suffix decides where the database does not know the address.
TEST_F(CountryByAddressTest, CachedNamesKeepTheAddressCountry) {
    // One cached name whose .com suffix disagrees with the database's DE, one for an address the
    // database lacks so .de decides, and one whose .net suffix the country table does not name.
    ASSERT_TRUE(m_f.db()
                    .Exec("INSERT INTO DNS VALUES ('5.9.10.11', 'static.example.com'), "
                          "('10.1.2.3', 'host.example.de'), ('81.2.69.1', 'cache.example.net')")
                    .ok());
    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        ASSERT_TRUE(m_f.db().Exec("DELETE FROM LOG").ok());
        ASSERT_TRUE(
            Import(Line("5.9.10.11", 1) + Line("10.1.2.3", 2) + Line("81.2.69.1", 3), on).ok());
        auto rows = Rows();
        EXPECT_EQ(rows["static.example.com"],
                  (on ? Row{"static.example.com", "de", "Germany", 0}
                      : Row{"static.example.com", "com", "US Commercial", 0}));
        EXPECT_EQ(rows["host.example.de"], (Row{"host.example.de", "de", "Germany", 0}));
        EXPECT_EQ(rows["cache.example.net"],
                  (on ? Row{"cache.example.net", "uk", "United Kingdom", 0}
                      : Row{"cache.example.net", "net", "[Unknown]", 0}));
    }
}

TEST_F(CountryByAddressTest, AnUnreadableDatabaseIsSaidOnceAndTheImportGoesOn) {
    // A file of bytes no reader accepts and a path never written: each must give exactly one
    // warning naming the file and the host-name fallback, with both hits still stored.
    const std::pair<const char*, std::string> files[] = {
        {"damaged", "\xAB\xCD\xEFMaxMind.com and nothing a reader can use"},
        {"missing", ""},
    };
    for (const auto& [name, content] : files) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(m_f.db().Exec("DELETE FROM LOG").ok());
        // A new path per case, so the missing one has never been written.
        m_database = m_f.root() / (std::string(name) + ".mmdb");
        if (!content.empty()) {
            ASSERT_TRUE(WriteFile(m_database, content));
        }
        RecordingProgress progress;
        ImportResult r = Import(Line("5.9.10.11", 1) + Line("81.2.69.160", 2), true, &progress);
        ASSERT_TRUE(r.ok()) << r.status.message();
        ASSERT_EQ(r.warnings.size(), 1u);
        EXPECT_NE(r.warnings[0].find(m_database.string()), std::string::npos) << r.warnings[0];
        EXPECT_NE(r.warnings[0].find("host name"), std::string::npos) << r.warnings[0];
        EXPECT_EQ(r.files.at(0).hitsStored, 2);
        auto rows = Rows();
        EXPECT_EQ(rows["5.9.10.11"], (Row{"5.9.10.11", "??", "[Unknown]", 1}));
    }
}

}  // namespace
}  // namespace quill::import
