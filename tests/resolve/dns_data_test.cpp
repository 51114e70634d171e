// The DNS cache maintenance: export, import, cleaning, editing.
#include "resolve/dns_data.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/paths.h"
#include "store/schema.h"
#include "support/temp_dir.h"

namespace quill::resolve {
namespace {

using store::Database;

// Each test writes a DNS table file into a temp folder, then opens an in-memory database and
// brings that table in through OpenOrUpgradeTable, which is why queries name dns_db.DNS.
class DnsDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(store::CreateDnsTable(m_tmp.path()).ok());
        auto db = Database::Open(":memory:");
        ASSERT_TRUE(db.ok());
        m_db = std::move(*db);
        ASSERT_TRUE(store::OpenOrUpgradeTable(m_db, store::Table::Dns, m_tmp.path()).ok());
    }
    std::string Host(const std::string& ip) {
        auto st = m_db.MustPrepare("SELECT HOST_NAME FROM dns_db.DNS WHERE IP_ADDRESS = ?1");
        st.Bind(1, ip);
        return st.Step() ? st.Text(0) : "<none>";
    }
    std::filesystem::path Write(const std::string& name, const std::string& text) {
        auto p = m_tmp.path() / name;
        EXPECT_TRUE(WriteFile(p, text));
        return p;
    }
    // Counts the file's lines first because ImportDnsData takes that total for its progress.
    Result<DnsImportSummary> Import(const std::filesystem::path& file) {
        NullProgress progress;
        auto total = CountFileLines(file);
        EXPECT_TRUE(total.ok());
        return ImportDnsData(m_db, file, *total, progress);
    }

    test::TempDir m_tmp;
    Database m_db;
};

// The entries are added out of order so the test shows that the export sorts them by address.
TEST_F(DnsDataTest, ExportWritesOneCrLfLinePerRowInAddressOrder) {
    ASSERT_TRUE(AddDnsEntry(m_db, "10.0.0.2", "b.example.com").ok());
    ASSERT_TRUE(AddDnsEntry(m_db, "10.0.0.1", "Not Resolved").ok());
    auto file = DnsExportPath(m_tmp.path());
    EXPECT_EQ(file.filename(), "dns.txt");
    auto n = ExportDnsData(m_db, file);
    ASSERT_TRUE(n.ok());
    EXPECT_EQ(*n, 2);
    std::string text;
    ASSERT_TRUE(ReadFile(file, text));
    EXPECT_EQ(text, "10.0.0.1,Not Resolved\r\n10.0.0.2,b.example.com\r\n");
}

TEST_F(DnsDataTest, EmptyTableExportsAnEmptyFile) {
    auto file = DnsExportPath(m_tmp.path());
    // A stale file sits at the target path; the export must replace it, not append to it.
    Write("dns.txt", "old content");
    auto n = ExportDnsData(m_db, file);
    ASSERT_TRUE(n.ok());
    EXPECT_EQ(*n, 0);
    // Seeded with a non-empty value so the check proves ReadFile really returned empty content.
    std::string text = "x";
    ASSERT_TRUE(ReadFile(file, text));
    EXPECT_EQ(text, "");
}

// Cancelled midway, or failing, an export leaves the previous file whole and no part file.
TEST_F(DnsDataTest, ExportCancelledOrFailedKeepsThePreviousFile) {
    ASSERT_TRUE(m_db.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                          "WHERE i < 10000) INSERT INTO dns_db.DNS (IP_ADDRESS, HOST_NAME) "
                          "SELECT '10.1.' || (i / 256) || '.' || (i % 256), 'h' || i || "
                          "'.example' FROM n")
                    .ok());
    const auto file = Write("dns.txt", "previous\r\n");

    // Cancels at the first look after some rows were written.
    class CancelOnPercent : public NullProgress {
    public:
        // Records every percent and cancels at once, so the export stops at its first progress
        // report.
        void SetPercent(int percent) override {
            percents.push_back(percent);
            Cancel();
        }
        std::vector<int> percents;
    } cancel;
    // The total of 10000 is given so that the percent is computed against the real row count.
    auto n = ExportDnsData(m_db, file, &cancel, 10000);
    ASSERT_FALSE(n.ok());
    EXPECT_EQ(n.status().code(), StatusCode::kCancelled);
    // The first report comes after 4,096 rows: 4096 * 100 / 10000 is 40 in integer division.
    EXPECT_EQ(cancel.percents, std::vector<int>{40});  // 4,096 of 10,000
    std::string text;
    ASSERT_TRUE(ReadFile(file, text));
    EXPECT_EQ(text, "previous\r\n");
    // The export writes to dns.txt.part and replaces dns.txt only on success; a cancelled export
    // removes the part file.
    EXPECT_FALSE(std::filesystem::exists(m_tmp.path() / "dns.txt.part"));

    // The table gone under the export: the statement fails, the old file stays.
    ASSERT_TRUE(m_db.Exec("DROP TABLE dns_db.DNS").ok());
    // With the table dropped the query fails, and the file is kept and the part file removed just
    // as on a cancel.
    n = ExportDnsData(m_db, file);
    ASSERT_FALSE(n.ok());
    ASSERT_TRUE(ReadFile(file, text));
    EXPECT_EQ(text, "previous\r\n");
    EXPECT_FALSE(std::filesystem::exists(m_tmp.path() / "dns.txt.part"));
}

TEST_F(DnsDataTest, ReimportingAnExportAddsNothing) {
    ASSERT_TRUE(AddDnsEntry(m_db, "10.0.0.1", "a.example.com").ok());
    ASSERT_TRUE(AddDnsEntry(m_db, "10.0.0.2", "Not Resolved").ok());
    auto file = DnsExportPath(m_tmp.path());
    ASSERT_TRUE(ExportDnsData(m_db, file).ok());
    auto result = Import(file);
    ASSERT_TRUE(result.ok());
    // lines counts every line read, while added counts only the new rows.
    EXPECT_EQ(result->lines, 2);
    EXPECT_EQ(result->added, 0);
    EXPECT_EQ(*CountDnsEntries(m_db), 2);
}

TEST_F(DnsDataTest, ImportSkipsBadLinesAndKeepsExistingRows) {
    ASSERT_TRUE(AddDnsEntry(m_db, "10.0.0.1", "kept.example.com").ok());
    auto file = Write("in.txt",
                      "10.0.0.1,other.example.com\r\n"  // already cached: unchanged
                      "no comma here\r\n"
                      ",empty.address\r\n"
                      "10.0.0.3,\r\n"
                      "10.0.0.4, blank.example.com\r\n"  // the blank is kept
                      "10.0.0.5,Not Resolved\n"
                      "10.0.0.6,with,comma\n");
    auto result = Import(file);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->lines, 7);
    EXPECT_EQ(result->added, 3);
    EXPECT_EQ(result->refused, 3);
    // An import never overwrites a name that is already cached.
    EXPECT_EQ(Host("10.0.0.1"), "kept.example.com");
    EXPECT_EQ(Host("10.0.0.3"), "<none>");
    EXPECT_EQ(Host("10.0.0.4"), " blank.example.com");
    EXPECT_EQ(Host("10.0.0.5"), "Not Resolved");
    EXPECT_EQ(Host("10.0.0.6"), "with,comma");
}

// Only addresses go into the cache: any other text before the comma is refused and counted.
TEST_F(DnsDataTest, ImportTakesOnlyAddresses) {
    // Each case is checked twice, once directly through IsCacheableAddress and once through an
    // import of the same text.
    struct Case {
        const char* address;
        bool taken;
    } cases[] = {
        {"192.0.2.7", true},
        {"2001:db8::1", true},
        {"[2001:db8::2]", true},
        {"2001:DB8::3", true},
        {"www.example.com", false},
        {"192.0.2", false},
        {"192.0.2.300", false},
        {"010.0.0.1", false},
        {" 192.0.2.8", false},
        {"[192.0.2.9]", false},
        {"'; DROP TABLE DNS;--", false},
        {"\x1B[2J", false},
    };
    // Builds one import line per case and counts the ones expected to be taken; a bool adds as 0
    // or 1.
    std::string text;
    int taken = 0;
    for (const Case& c : cases) {
        text += std::string(c.address) + ",h.example.com\r\n";
        taken += c.taken;
        EXPECT_EQ(IsCacheableAddress(c.address), c.taken) << c.address;
    }
    auto result = Import(Write("in.txt", text));
    ASSERT_TRUE(result.ok());
    // added and refused together cover every case, so no line goes uncounted.
    EXPECT_EQ(result->added, taken);
    EXPECT_EQ(result->refused, static_cast<int64_t>(std::size(cases)) - taken);
    EXPECT_EQ(*CountDnsEntries(m_db), taken);
    EXPECT_EQ(Host("www.example.com"), "<none>");
}

// IPv6 addresses of one network share their first 20 characters and host names run past 60:
// cut, one address would answer for another and a name would lose the suffix of its country.
TEST_F(DnsDataTest, AddressesAndHostNamesAreKeptWhole) {
    // 64 + 18 = 82 characters, past the 60 named above.
    const std::string longHost = std::string(64, 'h') + ".dyn.example.co.uk";
    const std::string tooLong = std::string(251, 'h') + ".uk";  // 254 characters
    ASSERT_TRUE(AddDnsEntry(m_db, "2001:db8:85a3:1:a:b:c:1", longHost).ok());
    EXPECT_EQ(Host("2001:db8:85a3:1:a:b:c:1"), longHost);
    // The :2 address shares its first 20 characters with :1 yet finds nothing, so addresses are
    // compared whole.
    EXPECT_EQ(Host("2001:db8:85a3:1:a:b:c:2"), "<none>");
    // A name this long is refused with kInvalidArgument both when adding and when renaming, and
    // the failed rename leaves the old name.
    EXPECT_EQ(AddDnsEntry(m_db, "192.0.2.1", tooLong).code(), StatusCode::kInvalidArgument);
    EXPECT_EQ(SetDnsHostName(m_db, "2001:db8:85a3:1:a:b:c:1", tooLong).code(),
              StatusCode::kInvalidArgument);
    EXPECT_EQ(Host("2001:db8:85a3:1:a:b:c:1"), longHost);

    auto result = Import(Write("in.txt", "2001:db8:85a3:1:a:b:c:2," + longHost + "\r\n" +
                                             "192.0.2.2," + tooLong + "\r\n"));
    ASSERT_TRUE(result.ok());
    // The long name goes in whole and the too-long one is refused: one of each.
    EXPECT_EQ(result->added, 1);
    EXPECT_EQ(result->refused, 1);
    EXPECT_EQ(Host("2001:db8:85a3:1:a:b:c:2"), longHost);
    EXPECT_EQ(Host("192.0.2.2"), "<none>");
}

TEST_F(DnsDataTest, ImportStopsWhenCancelledAndKeepsWhatWasAdded) {
    std::string text;
    for (int i = 0; i < 10; ++i)
        text += "10.0.1." + std::to_string(i) + ",h" + std::to_string(i) + "\n";
    auto file = Write("in.txt", text);
    // Cancels through the shared Progress once the fourth line is done, so the import stops before
    // the fifth.
    struct CancelAt : DnsImportSink {
        Progress* progress;
        void LineDone(int64_t current, int64_t, const std::string&, int64_t) override {
            if (current == 4) progress->Cancel();
        }
    } sink;
    NullProgress progress;
    sink.progress = &progress;
    auto result = ImportDnsData(m_db, file, 10, progress, &sink);
    // A cancel is not an error: the result is ok with cancelled set, and the four rows already
    // added stay.
    ASSERT_TRUE(result.ok());
    EXPECT_TRUE(result->cancelled);
    EXPECT_EQ(result->added, 4);
    EXPECT_EQ(*CountDnsEntries(m_db), 4);
}

TEST_F(DnsDataTest, MissingImportFileIsAnIoError) {
    NullProgress progress;
    // The missing file gives kIoError both from the import and from the line count.
    auto result = ImportDnsData(m_db, m_tmp.path() / "missing.txt", 0, progress);
    EXPECT_EQ(result.status().code(), StatusCode::kIoError);
    EXPECT_EQ(CountFileLines(m_tmp.path() / "missing.txt").status().code(), StatusCode::kIoError);
}

TEST_F(DnsDataTest, DeleteUnresolvedCountsWhatItDeleted) {
    // On an empty table the delete reports 0 and not an error.
    auto none = DeleteUnresolvedEntries(m_db);
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(*none, 0);
    ASSERT_TRUE(AddDnsEntry(m_db, "10.0.0.1", "Not Resolved").ok());
    ASSERT_TRUE(AddDnsEntry(m_db, "10.0.0.2", "Not Resolved").ok());
    ASSERT_TRUE(AddDnsEntry(m_db, "10.0.0.3", "c.example.com").ok());
    // Only the two rows named 'Not Resolved' are removed; the resolved one stays.
    auto two = DeleteUnresolvedEntries(m_db);
    ASSERT_TRUE(two.ok());
    EXPECT_EQ(*two, 2);
    EXPECT_EQ(*CountDnsEntries(m_db), 1);
}

TEST_F(DnsDataTest, EditingRows) {
    ASSERT_TRUE(AddDnsEntry(m_db, "10.0.0.1", "a.example.com").ok());
    // Adding an address that already has a row fails with kAlreadyExists.
    EXPECT_EQ(AddDnsEntry(m_db, "10.0.0.1", "b").code(), StatusCode::kAlreadyExists);
    ASSERT_TRUE(SetDnsHostName(m_db, "10.0.0.1", "renamed.example.com").ok());
    EXPECT_EQ(Host("10.0.0.1"), "renamed.example.com");
    // Renaming an address with no row gives kNotFound and adds nothing.
    EXPECT_EQ(SetDnsHostName(m_db, "10.9.9.9", "x").code(), StatusCode::kNotFound);
    ASSERT_TRUE(DeleteDnsEntry(m_db, "10.0.0.1").ok());
    EXPECT_EQ(*CountDnsEntries(m_db), 0);
    // A value from outside stays a value.
    ASSERT_TRUE(AddDnsEntry(m_db, "1'; DROP TABLE DNS; --", "x").ok());
    // The table is still there and holds exactly that one row, so the text was stored as the
    // address.
    EXPECT_EQ(*CountDnsEntries(m_db), 1);
}

}  // namespace
}  // namespace quill::resolve
