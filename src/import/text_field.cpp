/*
 * Picks a field's stored text by a cheap ASCII scan first, then a UTF-8 check, converting from
 * Windows-1252 only when both fail; the cut counts characters after any conversion.
 */
#include "import/text_field.h"

#include "base/utf8.h"

namespace quill::import {

namespace {

bool IsAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
    return quill::IsValidUtf8(text);
}

std::string CutToChars(std::string_view utf8, size_t maxChars) {
    return quill::CutToChars(utf8, maxChars);
}

std::string FieldText(std::string_view raw, size_t maxChars) {
    // In ASCII each byte is one character, so a byte cut at maxChars is a character cut; npos
    // keeps the whole value.
    if (IsAscii(raw)) return std::string(raw.substr(0, maxChars));
    if (IsValidUtf8(raw)) return CutToChars(raw, maxChars);
    return CutToChars(quill::Windows1252ToUtf8(raw), maxChars);
}

}  // namespace quill::import
