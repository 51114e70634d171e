/*
 * Checks three string helpers. Truncate cuts to a byte count without splitting a UTF-8 character.
 * SqlQuote wraps text in single quotes and doubles the quotes inside. SafeFileName keeps only the
 * last path component, across slashes, backslashes and a drive prefix.
 */
#include "base/strings.h"

#include <gtest/gtest.h>

#include "base/paths.h"

namespace quill {
namespace {

TEST(Strings, TruncateKeepsUtf8Whole) {
    EXPECT_EQ(Truncate("abcdef", 3), "abc");
    EXPECT_EQ(Truncate("ab\xC3\xA9z", 3), "ab");  // é is two bytes
    EXPECT_EQ(Truncate("ab", 5), "ab");
}

TEST(Strings, SqlQuoteDoublesQuotes) {
    EXPECT_EQ(SqlQuote("O'Brien"), "'O''Brien'");
    EXPECT_EQ(SqlQuote("x'); DROP TABLE LOG; --"), "'x''); DROP TABLE LOG; --'");
}

TEST(Paths, SafeFileNameNeverLeavesTheDirectory) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"access.log", "access.log"},
        {"logs/access.log", "access.log"},
        {"../../etc/passwd", "passwd"},
        {"/etc/cron.d/x", "x"},
        {"..\\..\\win.ini", "win.ini"},
        {"C:evil.log", "evil.log"},
        {"..", ""},
        {"dir/", ""},
    };
    // ".." and a name ending in a slash both give the empty name, so no parent directory can be
    // named.
    for (const auto& c : cases) EXPECT_EQ(SafeFileName(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace quill
