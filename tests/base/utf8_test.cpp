#include "base/utf8.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

TEST(Utf8, InvalidBytesAreReadAsWindows1252) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},                    // valid stays
        {"caf\xE9", "caf\xC3\xA9"},                        // Latin-1 e acute
        {"\x80 5", "\xE2\x82\xAC 5"},                      // euro sign
        {"\x93q\x94", "\xE2\x80\x9Cq\xE2\x80\x9D"},        // curly quotes
        {"\x81", "\xEF\xBF\xBD"},                          // undefined in 1252
        {"\xC3", "\xC3\x83"},                              // cut sequence at the end
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},                  // overlong slash
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},  // surrogate
        {"\xF4\x90\x80\x80", "\xC3\xB4\xEF\xBF\xBD\xE2\x82\xAC\xE2\x82\xAC"},  // above U+10FFFF
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},                              // emoji stays
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToValidUtf8(c.in), c.out) << c.in;
        EXPECT_TRUE(IsValidUtf8(ToValidUtf8(c.in)));
        EXPECT_EQ(IsValidUtf8(c.in), c.in == c.out);
    }
}

TEST(Utf8, TerminalTextHasNoControlCharacters) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"\x1B]0;owned\x07", "\\x1B]0;owned\\x07"},
        {"\x1B[2J", "\\x1B[2J"},
        {"a\tb\r\nc", "a\\x09b\\x0D\\x0Ac"},
        {"del\x7F", "del\\x7F"},
        {"\xC2\x9B"
         "31m",
         "\\u009B31m"},            // C1 CSI written as UTF-8
        {"\x9B", "\xE2\x80\xBA"},  // as one byte it is a 1252 quotation mark
        {"\x85", "\xE2\x80\xA6"},  // 1252 ellipsis is no control
        {"caf\xC3\xA9 \\ ok", "caf\xC3\xA9 \\ ok"},
    };
    for (const Case& c : cases) EXPECT_EQ(ForTerminal(c.in), c.out) << c.in;
    EXPECT_EQ(ForTerminal("a\r\nb\n\tc\x1B[1m\r", true), "a\nb\n\tc\\x1B[1m\\x0D");
}

}  // namespace
}  // namespace quill
