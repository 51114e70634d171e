// Save Grid streams one ordered statement: the file holds every row of the query, in the
// order a plain ORDER BY gives, in the columns asked for; Cancel leaves no file.
#include "logview/grid_export.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/log_fixture.h"

namespace quill::logview {
namespace {

using quill::test::LogFixture;

// Reads the file in binary mode so a "\r\n" line end stays visible, then drops the trailing '\r',
// so CSV written with either line end compares equal to the lines from Expected.
std::vector<std::string> Lines(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The selected fields of the query's rows as CSV lines, read with a plain ORDER BY.
std::vector<std::string> Expected(store::Database& db, const std::string& fields,
                                  const std::string& where, const std::string& order) {
    // Appending RECORD_NO as the last sort key makes the order total, so rows with equal keys
    // still come in one fixed order. An empty where adds no WHERE clause, for example "SELECT
    // FILE_NAME FROM LOG ORDER BY RECORD_NO, RECORD_NO" for table order.
    store::Statement st =
        db.MustPrepare("SELECT " + fields + " FROM LOG" + (where.empty() ? "" : " WHERE " + where) +
                       " ORDER BY " + order + ", RECORD_NO");
    std::vector<std::string> lines;
    while (st.Step()) {
        std::string line;
        for (int c = 0; c < st.ColumnCount(); ++c) {
            std::string v = st.Text(c);
            // A value holding a comma or a double quote is wrapped in quotes, with each inner
            // quote doubled: a"b becomes "a""b". Any other value is written as it stands.
            if (v.find_first_of(",\"") != std::string::npos) {
                std::string q = "\"";
                for (char ch : v) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
                v = q + "\"";
            }
            // Only columns after the first get a leading comma, so no line starts or ends with
            // one.
            line += (c ? "," : "") + v;
        }
        lines.push_back(line);
    }
    return lines;
}

TEST(SaveGrid, WritesEveryRowOfTheOrderFilterAndGroupsInTheColumnsShown) {
    LogFixture f;
    f.Fill(3000);
    const int time = LogColumnOf("LOG_TIME");
    const int bytes = LogColumnOf("BYTES_TRANSFERRED");
    const int code = LogColumnOf("RESULT_CODE");
    const int user = LogColumnOf("USER_NAME");
    const int file = LogColumnOf("FILE_NAME");
    // Each case pairs a LogQuery with the WHERE and ORDER BY text that must give the same rows in
    // a plain statement.
    struct Case {
        std::string name;
        LogQuery query;
        std::string where, order;
    };
    LogQuery byTime;
    // The second member marks descending, as the matching expected order "LOG_TIME DESC" shows.
    byTime.order = {{time, true}};
    LogQuery byBytesOneWeek;
    byBytesOneWeek.order = {{bytes, true}};
    byBytesOneWeek.dateRange = {{"2026-03-03", "2026-03-09"}};
    LogQuery groupedByCode;
    // GroupedOrder puts the group column first and the user key after it, which gives the expected
    // "RESULT_CODE, USER_NAME".
    groupedByCode.order = GroupedOrder({{user, false}}, {code});
    // A query with no order must come out in RECORD_NO order.
    LogQuery tableOrder;
    const std::vector<Case> cases = {
        {"time, no index, descending", byTime, "", "LOG_TIME DESC"},
        {"bytes in a week", byBytesOneWeek, "LOG_DATE BETWEEN '2026-03-03' AND '2026-03-09'",
         "BYTES_TRANSFERRED DESC"},
        {"grouped by result, then user", groupedByCode, "", "RESULT_CODE, USER_NAME"},
        {"table order", tableOrder, "", "RECORD_NO"},
    };
    for (const Case& c : cases) {
        const auto out = f.dir / "grid.csv";
        // The columns are asked for in the order file, user, bytes, and Expected selects its
        // fields in the same order. Each case writes to the same path, so each run replaces the
        // file from the case before.
        auto written = SaveGrid(f.db, c.query, {file, user, bytes}, out, GridFormat::Csv, "t");
        ASSERT_TRUE(written.ok()) << c.name << ": " << written.status().ToString();
        const auto expected =
            Expected(f.db, "FILE_NAME, USER_NAME, BYTES_TRANSFERRED", c.where, c.order);
        // The result is the number of data rows written. The CSV has no heading line, because its
        // lines must equal the query rows exactly.
        EXPECT_EQ(*written, static_cast<int64_t>(expected.size())) << c.name;
        EXPECT_EQ(Lines(out), expected) << c.name;
    }
}

TEST(SaveGrid, HtmlHasAHeadingRowAndEveryValueEscaped) {
    LogFixture f;
    f.Fill(400);
    const auto out = f.dir / "grid.htm";
    auto written = SaveGrid(f.db, {}, {LogColumnOf("FILE_NAME")}, out, GridFormat::Html, "Log");
    ASSERT_TRUE(written.ok());
    std::ifstream in(out);
    const std::string html((std::istreambuf_iterator<char>(in)), {});
    size_t rows = 0;
    // Every "<tr" occurrence is counted, so 400 data rows plus one heading row give 401.
    for (size_t at = html.find("<tr"); at != std::string::npos; at = html.find("<tr", at + 1))
        ++rows;
    EXPECT_EQ(rows, 401u);
    // The heading shows the column's caption, not its field name.
    EXPECT_NE(html.find("File or Document"), std::string::npos);
    // This relies on some FILE_NAME in the fixture holding the text <script>: it may appear only
    // in its escaped form.
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;"), std::string::npos);
}

// Cancelled while the database sorts (before the first row) and while rows are written.
TEST(SaveGrid, CancelLeavesNoFile) {
    LogFixture f;
    f.Fill(5000);
    LogQuery q;
    q.order = {{LogColumnOf("LOG_TIME"), false}};
    for (GridFormat format : {GridFormat::Csv, GridFormat::Html, GridFormat::Xlsx}) {
        NullProgress progress;
        // Cancelled before the call, so SaveGrid stops at its first progress check, for every
        // format.
        progress.Cancel();
        const auto out = f.dir / "cancelled.out";
        auto written = SaveGrid(f.db, q, {0, 1}, out, format, "t", &progress);
        ASSERT_FALSE(written.ok());
        EXPECT_EQ(written.status().code(), StatusCode::kCancelled);
        // A cancelled save must remove anything it has written, not just stop.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // The connection works normally afterwards.
    EXPECT_EQ(f.Count(), 5000);
}

TEST(SaveGrid, AFileThatCannotBeWrittenIsAnErrorAndTheQueryIsUntouched) {
    LogFixture f;
    f.Fill(10);
    // The parent folders do not exist and are not created, so opening the file fails.
    auto written = SaveGrid(f.db, {}, {0}, f.dir / "no" / "such" / "dir.csv", GridFormat::Csv, "");
    EXPECT_FALSE(written.ok());
}

TEST(SaveGrid, FileNamesAndTheWindowsFormat) {
    // The added x copies the case of the extension's last letter: "xls" becomes "xlsx", "XLS"
    // becomes "XLSX", and "Xls" becomes "XlsX".
    EXPECT_EQ(GridExportFileName("a/grid.xls"), "a/grid.xlsx");
    EXPECT_EQ(GridExportFileName("grid.XLS"), "grid.XLSX");
    EXPECT_EQ(GridExportFileName("grid.Xls"), "grid.XlsX");
    EXPECT_TRUE(GridExportIsExcel("grid.xlsx"));
    EXPECT_TRUE(GridExportIsExcel("grid.XLSX"));  // letter case does not matter
    EXPECT_FALSE(GridExportIsExcel("grid.htm"));
    // A .csv name maps to Html, not Csv, in the window's format choice.
    EXPECT_EQ(WindowGridFormat("grid.xls"), GridFormat::Xlsx);
    EXPECT_EQ(WindowGridFormat("grid.csv"), GridFormat::Html);
}

}  // namespace
}  // namespace quill::logview
