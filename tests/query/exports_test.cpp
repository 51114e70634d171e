/*
 * Checks the export writers that turn a row source of named columns and typed cells into
 * comma-separated, HTML or xlsx files. The checks cover RFC 4180 quoting and formula guarding,
 * HTML escaping with column captions, workbooks read back through a Python script, conversion of
 * text that is not UTF-8, and removal of a partial file on cancel. They also cover the choice of
 * format from a file extension or filter index. Each writer returns the number of rows written, or
 * a status whose code the tests compare.
 */
#include "query/exports.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace quill::query {
namespace {

// A binary read keeps the CRLF record ends intact for comparison.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Appending 2>&1 puts the script's error text into the returned string, which then appears in the
// failure message. A non-zero exit status fails the calling test.
std::string RunPython(const std::string& args) {
    std::string cmd = "/usr/bin/python3 " + args + " 2>&1";
    FILE* f = popen(cmd.c_str(), "r");
    EXPECT_NE(f, nullptr);
    std::string out;
    char buf[4096];
    size_t n;
    while (f && (n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    if (f) {
        EXPECT_EQ(pclose(f), 0) << out;
    }
    return out;
}

// Sample's two rows hold a comma, inner quotes, HTML-special characters, a null, an embedded
// newline, a real and a negative integer. ColumnCaptions turns the first three names into User,
// Bandwidth and Referrer and leaves "n" as it is.
struct Sample {
    std::vector<std::string> names = {"USER_NAME", "BYTES_TRANSFERRED", "REFERRER", "n"};
    std::vector<Row> rows = {
        {Cell::Text("a,b"), Cell::Int(1234567), Cell::Text("say \"hi\""), Cell::Real(2.5)},
        {Cell::Text("<script>&"), Cell::Null(), Cell::Text("line\nbreak"), Cell::Int(-3)},
    };
};

// No heading line is written. Fields holding a comma, a quote or a newline are quoted, with inner
// quotes doubled. A null cell is empty, and the newline inside a field stays LF while records end
// in CRLF. The two-row count comes back.
TEST(Exports, CsvQuotesAsRfc4180WithoutHeading) {
    test::TempDir dir;
    Sample s;
    MemoryRowSource src(s.names, s.rows);
    auto n = WriteCsv(src, dir / "r.csv");
    ASSERT_TRUE(n.ok()) << n.status().message();
    EXPECT_EQ(*n, 2);
    EXPECT_EQ(ReadFile(dir / "r.csv"),
              "\"a,b\",1234567,\"say \"\"hi\"\"\",2.5\r\n"
              "<script>&,,\"line\nbreak\",-3\r\n");
}

// A spreadsheet runs a cell beginning with = + - @ (or a tab or CR) as a formula: such text
// from a log is written with a leading apostrophe; numbers, and "-" alone, stay as they are.
TEST(Exports, CsvCellsThatWouldRunAsFormulasAreGuarded) {
    // Only the first character decides, and only for text that is not a number. So "-12.5" and
    // "+3e5" stay, while "-e5" is guarded. Integer and real cells are never guarded, and empty
    // text or a null gives an empty field.
    struct Case {
        Cell cell;
        const char* guarded;
    } cases[] = {
        {Cell::Text("=HYPERLINK(\"http://x\",\"y\")"), "'=HYPERLINK(\"http://x\",\"y\")"},
        {Cell::Text("+cmd|' /C calc'!A0"), "'+cmd|' /C calc'!A0"},
        {Cell::Text("-2+3"), "'-2+3"},
        {Cell::Text("@SUM(A1)"), "'@SUM(A1)"},
        {Cell::Text("\t=1"), "'\t=1"},
        {Cell::Text("\r=1"), "'\r=1"},
        {Cell::Text("-"), "-"},
        {Cell::Text("-12.5"), "-12.5"},
        {Cell::Text("+3e5"), "+3e5"},
        {Cell::Text("-e5"), "'-e5"},
        {Cell::Int(-3), "-3"},
        {Cell::Real(-2.5), "-2.5"},
        {Cell::Text("a=b"), "a=b"},
        {Cell::Text(""), ""},
        {Cell::Null(), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CsvCellText(c.cell), c.guarded) << c.guarded;
        // With the guard off the text is just PlainText of the cell.
        EXPECT_EQ(CsvCellText(c.cell, CsvOptions{.guardFormulas = false}), PlainText(c.cell));
    }
    // In a file the guarded text is then quoted as any other field.
    std::vector<std::string> names = {"a", "b"};
    std::vector<Row> rows = {{Cell::Text("=1+1"), Cell::Text("=A1,B1")}};
    MemoryRowSource src(names, rows);
    std::ostringstream out;
    ASSERT_TRUE(WriteCsv(src, out).ok());
    // The guarded "'=A1,B1" holds a comma, so the whole field, apostrophe included, is quoted.
    EXPECT_EQ(out.str(), "'=1+1,\"'=A1,B1\"\r\n");
}

// Bytes that are not UTF-8 (a log written in Windows-1252) are written as the characters they
// stand for, so every file the exports write is valid UTF-8.
TEST(Exports, InvalidUtf8IsWrittenAsWindows1252Characters) {
    // The same row goes through all three writers, so each one's handling of bytes that are not
    // UTF-8 is compared on the same input.
    test::TempDir dir;
    std::vector<std::string> names = {"USER_NAME", "REFERRER"};
    std::vector<Row> rows = {{Cell::Text("caf\xE9"), Cell::Text("\x93quoted\x94 \x80 \x1B[2J")}};
    {
        MemoryRowSource src(names, rows);
        ASSERT_TRUE(WriteCsv(src, dir / "r.csv").ok());
        EXPECT_EQ(ReadFile(dir / "r.csv"),
                  "caf\xC3\xA9,\xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x82\xAC \x1B[2J\r\n");
    }
    {
        MemoryRowSource src(names, rows);
        ASSERT_TRUE(WriteHtml(src, ColumnCaptions(names), "t\xE9", dir / "r.htm").ok());
        std::string html = ReadFile(dir / "r.htm");
        EXPECT_NE(html.find("<td>caf\xC3\xA9</td>"), std::string::npos) << html;
        // The title passes through the same conversion as the cells.
        EXPECT_NE(html.find("<title>t\xC3\xA9</title>"), std::string::npos);
    }
    {
        MemoryRowSource src(names, rows);
        fs::path file = dir / "r.xlsx";
        auto n = WriteXlsx(src, ColumnCaptions(names), file);
        ASSERT_TRUE(n.ok()) << n.status().message();
        // openpyxl refuses a workbook whose XML is not UTF-8; this one opens and reads back
        // (ESC, which XML cannot hold, written as Excel escapes it).
        std::string json =
            RunPython((test::DataDir() / "query" / "read_xlsx.py").string() + " " + file.string());
        EXPECT_EQ(json,
                  "{\"Sheet1\": [[\"User\", \"Referrer\"], "
                  "[\"caf\\u00e9\", \"\\u201cquoted\\u201d \\u20ac _x001B_[2J\"]]}\n");
    }
}

TEST(Exports, HtmlEscapesValuesAndShowsCaptions) {
    test::TempDir dir;
    Sample s;
    MemoryRowSource src(s.names, s.rows);
    // The title and the cells are escaped for <, >, & and ", so no <script> tag survives.
    auto n = WriteHtml(src, ColumnCaptions(s.names), "Top <pages> - alpha", dir / "r.htm");
    ASSERT_TRUE(n.ok());
    std::string html = ReadFile(dir / "r.htm");
    EXPECT_NE(html.find("<title>Top &lt;pages&gt; - alpha</title>"), std::string::npos);
    EXPECT_NE(html.find("<th>Bandwidth</th>"), std::string::npos);
    EXPECT_NE(html.find("1,234,567"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;&amp;"), std::string::npos);
    EXPECT_NE(html.find("say &quot;hi&quot;"), std::string::npos);
    EXPECT_EQ(html.find("<script>"), std::string::npos);
}

// The workbook keeps integers and reals as numbers and a null as an empty cell. Its first row
// holds the captions, not the column names.
TEST(Exports, XlsxReadsBack) {
    test::TempDir dir;
    Sample s;
    MemoryRowSource src(s.names, s.rows);
    fs::path file = dir / "r.xlsx";
    auto n = WriteXlsx(src, ColumnCaptions(s.names), file);
    ASSERT_TRUE(n.ok()) << n.status().message();
    std::string json =
        RunPython((test::DataDir() / "query" / "read_xlsx.py").string() + " " + file.string());
    EXPECT_EQ(json,
              "{\"Sheet1\": [[\"User\", \"Bandwidth\", \"Referrer\", \"n\"], "
              "[\"a,b\", 1234567, \"say \\\"hi\\\"\", 2.5], "
              "[\"<script>&\", null, \"line\\nbreak\", -3]]}\n");
}

// The progress is cancelled before the export starts, and the 5000 rows give each writer time to
// have begun a file. For every format, ExportRows, which picks the format by extension, returns
// kCancelled and leaves no file behind.
TEST(Exports, CancelRemovesThePartialFile) {
    test::TempDir dir;
    std::vector<Row> rows(5000, Row{Cell::Int(1)});
    for (const char* name : {"big.csv", "big.htm", "big.xlsx"}) {
        MemoryRowSource src({"x"}, rows);
        NullProgress progress;
        progress.Cancel();
        auto n = ExportRows(src, dir / name, "t", &progress);
        EXPECT_EQ(n.status().code(), StatusCode::kCancelled) << name;
        EXPECT_FALSE(fs::exists(dir / name)) << name;
    }
}

TEST(Exports, ExtensionRules) {
    // Filter index 0 adds .xlsx, 1 adds .csv and 2 adds .htm, but only when the name has no
    // extension: result.txt is kept.
    EXPECT_EQ(WithFilterExtension("result", 1), fs::path("result.csv"));
    EXPECT_EQ(WithFilterExtension("result", 0), fs::path("result.xlsx"));
    EXPECT_EQ(WithFilterExtension("result", 2), fs::path("result.htm"));
    EXPECT_EQ(WithFilterExtension("result.txt", 1), fs::path("result.txt"));
    struct {
        const char* name;
        ExportFormat format;
    } cases[] = {{"a.csv", ExportFormat::Csv},        {"result.CSV", ExportFormat::Csv},
                 {"a.xlsx", ExportFormat::Xlsx},      {"a.xls", ExportFormat::Xlsx},
                 {"result.XLSX", ExportFormat::Xlsx}, {"a.Xls", ExportFormat::Xlsx},
                 {"a.html", ExportFormat::Html},      {"a.txt", ExportFormat::Html}};
    // The extension is matched in any case, and .xls also counts as xlsx. Any other extension,
    // such as .txt, falls back to Html.
    for (const auto& c : cases) EXPECT_EQ(FormatForPath(c.name), c.format) << c.name;
}

TEST(Exports, WriteFailureIsReported) {
    Sample s;
    MemoryRowSource src(s.names, s.rows);
    // A path in a directory that doesn't exist makes WriteCsv return kIoError.
    auto n = WriteCsv(src, "/nonexistent-dir/x.csv");
    EXPECT_EQ(n.status().code(), StatusCode::kIoError);
}

}  // namespace
}  // namespace quill::query
