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

// The whole upper control range of the code page, the five bytes it leaves undefined among
// them, and the Latin-1 half around it.
TEST(Utf8, Windows1252DecodesEveryByte) {
    const struct {
        unsigned char byte;
        char32_t codePoint;
    } cases[] = {
        {0x41, 0x0041}, {0x7F, 0x007F}, {0x80, 0x20AC}, {0x81, 0xFFFD}, {0x82, 0x201A},
        {0x83, 0x0192}, {0x84, 0x201E}, {0x85, 0x2026}, {0x86, 0x2020}, {0x87, 0x2021},
        {0x88, 0x02C6}, {0x89, 0x2030}, {0x8A, 0x0160}, {0x8B, 0x2039}, {0x8C, 0x0152},
        {0x8D, 0xFFFD}, {0x8E, 0x017D}, {0x8F, 0xFFFD}, {0x90, 0xFFFD}, {0x91, 0x2018},
        {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022}, {0x96, 0x2013},
        {0x97, 0x2014}, {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A},
        {0x9C, 0x0153}, {0x9D, 0xFFFD}, {0x9E, 0x017E}, {0x9F, 0x0178}, {0xA0, 0x00A0},
        {0xC3, 0x00C3}, {0xE9, 0x00E9}, {0xFF, 0x00FF},
    };
    for (const auto& c : cases) {
        const std::string in(1, static_cast<char>(c.byte));
        const std::string out = Windows1252ToUtf8(in);
        ASSERT_TRUE(IsValidUtf8(out)) << int(c.byte);
        // Decode the one character back to its code point.
        char32_t cp = 0;
        const auto lead = static_cast<unsigned char>(out[0]);
        if (out.size() == 1) cp = lead;
        if (out.size() == 2)
            cp = (lead & 0x1Fu) << 6 | (static_cast<unsigned char>(out[1]) & 0x3Fu);
        if (out.size() == 3)
            cp = (lead & 0x0Fu) << 12 | (static_cast<unsigned char>(out[1]) & 0x3Fu) << 6 |
                 (static_cast<unsigned char>(out[2]) & 0x3Fu);
        EXPECT_EQ(cp, c.codePoint) << std::hex << int(c.byte);
        // A byte outside a UTF-8 sequence reads the same through ToValidUtf8.
        if (c.byte >= 0x80) {
            EXPECT_EQ(ToValidUtf8(in), out) << std::hex << int(c.byte);
        }
    }
    // Byte by byte: valid UTF-8 handed to it is decoded too (the caller decides when to call).
    EXPECT_EQ(Windows1252ToUtf8("caf\xC3\xA9"), "caf\xC3\x83\xC2\xA9");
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
