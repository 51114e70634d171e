/*
 * Checks that LineReader splits a file into the same lines whatever its line endings are, and that
 * CountLines agrees with reading. It also checks that reading leaves the file on disk unchanged. A
 * line longer than kMaxLine comes back cut to that length, with overlong() set for that line
 * alone.
 */
#include "import/line_reader.h"

#include <gtest/gtest.h>

#include "base/paths.h"
#include "support/temp_dir.h"

namespace quill::import {
namespace {

// Opens p and collects every line Next yields. A failed Open is recorded as a test failure, but
// reading still goes on.
std::vector<std::string> ReadAll(const std::filesystem::path& p) {
    LineReader r;
    EXPECT_TRUE(r.Open(p).ok());
    std::vector<std::string> lines;
    std::string_view line;
    while (r.Next(line)) lines.emplace_back(line);
    return lines;
}

TEST(LineReaderTest, AnyLineEndSplitsTheSame) {
    test::TempDir dir;
    const std::vector<std::string> expected = {"a", "bb", "", "ccc"};
    for (const char* text :
         {"a\nbb\n\nccc\n", "a\r\nbb\r\n\r\nccc\r\n", "a\rbb\r\rccc\r", "a\nbb\r\n\rccc"}) {
        auto p = dir / "f.log";
        ASSERT_TRUE(WriteFile(p, text));
        EXPECT_EQ(ReadAll(p), expected);
        EXPECT_EQ(*LineReader::CountLines(p), 4);
        // The file is left as it was.
        std::string after;
        ASSERT_TRUE(ReadFile(p, after));
        EXPECT_EQ(after, text);
    }
}

TEST(LineReaderTest, LongLinesAreCutAndMarked) {
    test::TempDir dir;
    auto p = dir / "long.log";
    std::string big(LineReader::kMaxLine + 10, 'x');
    ASSERT_TRUE(WriteFile(p, "short\n" + big + "\nnext"));
    LineReader r;
    ASSERT_TRUE(r.Open(p).ok());
    std::string_view line;
    ASSERT_TRUE(r.Next(line));
    EXPECT_FALSE(r.overlong());
    ASSERT_TRUE(r.Next(line));
    EXPECT_TRUE(r.overlong());
    EXPECT_EQ(line.size(), LineReader::kMaxLine);
    ASSERT_TRUE(r.Next(line));
    EXPECT_EQ(line, "next");
    EXPECT_FALSE(r.Next(line));
}

}  // namespace
}  // namespace quill::import
