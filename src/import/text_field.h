// The stored form of a text value from a log: logs mix encodings, so a value that is valid
// UTF-8 is kept as written and any other is read as Windows-1252 (the usual encoding of
// older Windows servers and browsers). Field sizes count characters, and a cut never
// splits a character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quill::import {

bool IsValidUtf8(std::string_view text);
// At most `maxChars` characters of UTF-8 text.
std::string CutToChars(std::string_view utf8, size_t maxChars);
// The value as stored: UTF-8 as written; a value that is not UTF-8 is read as Windows-1252
// as a whole (quill::Windows1252ToUtf8); at most `maxChars` characters.
std::string FieldText(std::string_view raw, size_t maxChars = std::string_view::npos);

}  // namespace quill::import
