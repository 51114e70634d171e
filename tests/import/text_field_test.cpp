#include "import/text_field.h"

#include <gtest/gtest.h>

namespace quill::import {
namespace {

TEST(TextFieldTest, StoredText) {
    const struct {
        std::string raw;
        size_t maxChars;
        std::string stored;
    } cases[] = {
        {"/index.html", 144, "/index.html"},
        {"/caf\xC3\xA9", 144, "/caf\xC3\xA9"},                      // UTF-8 stays as written
        {"/caf\xE9", 144, "/caf\xC3\xA9"},                          // Windows-1252 e acute
        {"\x80 \x9F \xA0", 144, "\xE2\x82\xAC \xC5\xB8 \xC2\xA0"},  // euro, Y diaeresis, nbsp
        {"\x81", 144, "\xEF\xBF\xBD"},                              // undefined in the code page
        {"\xC3\xA9\xE9", 144, "\xC3\x83\xC2\xA9\xC3\xA9"},          // one bad byte: the whole value
        {"\xC0\xAF", 144, "\xC3\x80\xC2\xAF"},                      // an overlong form is no UTF-8
        {"\xED\xA0\x80", 144, "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},      // nor is a surrogate
        {"abcdef", 3, "abc"},
        {"\xD0\x96\xD0\x96\xD0\x96", 2, "\xD0\x96\xD0\x96"},  // characters, not bytes
        {"\xF0\x9F\x98\x80x", 1, "\xF0\x9F\x98\x80"},
        {"\xE9\xE9\xE9", 2, "\xC3\xA9\xC3\xA9"},
    };
    for (const auto& c : cases) EXPECT_EQ(FieldText(c.raw, c.maxChars), c.stored) << c.raw;
}

TEST(TextFieldTest, CyrillicPathKeepsItsCharacters) {
    std::string path = "/";
    for (int i = 0; i < 85; ++i) path += "\xD0\x96";  // 86 characters, 171 bytes
    EXPECT_EQ(CutToChars(path, 144), path);
    EXPECT_EQ(CutToChars(path, 72).size(), 1u + 71 * 2);
}

}  // namespace
}  // namespace quill::import
