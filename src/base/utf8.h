// Text from logs and servers as it leaves the program: files that other programs read
// (workbooks, JSON, HTML, CSV) must be valid UTF-8, and a terminal must never receive a control
// character that came from data (ESC and BEL in a log line could clear the screen or set the
// window title).
#pragma once

#include <string>
#include <string_view>

namespace quill {

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or code points above
// U+10FFFF).
bool IsValidUtf8(std::string_view text);

// `text` with every byte that is not part of a well-formed UTF-8 sequence decoded as
// Windows-1252 (the encoding old Windows servers wrote); the five bytes Windows-1252 leaves
// undefined become U+FFFD. Valid text comes back unchanged.
std::string ToValidUtf8(std::string_view text);

// Each byte of `text` as its Windows-1252 character, in UTF-8; the five bytes the code page
// leaves undefined (81 8D 8F 90 9D) become U+FFFD. The one decoder of the code page: the
// import reads a field that is not UTF-8 with it, ToValidUtf8 the bytes outside sequences.
std::string Windows1252ToUtf8(std::string_view text);

// At most `maxChars` characters of UTF-8 text (a cut never splits a character): field
// widths count characters.
std::string CutToChars(std::string_view utf8, size_t maxChars);

// ToValidUtf8(text) with every control character (C0, DEL and the C1 range U+0080–U+009F)
// written visibly as \xHH or \u00HH, and the backslash left as it is. Tab, CR and LF are
// escaped as well, so one value stays on one line of a terminal table; with `keepLines` a
// text of several lines keeps its line feeds and tabs (CR LF becomes LF).
std::string ForTerminal(std::string_view text, bool keepLines = false);

}  // namespace quill
