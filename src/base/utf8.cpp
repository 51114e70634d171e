/*
 * Checks and repairs UTF-8 and makes text fit to show on a terminal. SequenceLength is the one
 * test of a well-formed sequence. IsValidUtf8 walks the text with it, and ToValidUtf8 keeps each
 * well-formed sequence while decoding every other byte as Windows-1252 through Cp1252 and
 * AppendUtf8. ForTerminal repairs first and then escapes controls, so it only meets valid UTF-8.
 */
#include "base/utf8.h"

#include <cstdint>
#include <cstdio>

namespace quill {

namespace {

// Windows-1252 bytes 0x80–0x9F; 0 marks the five it leaves undefined.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Length of the well-formed UTF-8 sequence at text[i], 0 when there is none.
size_t SequenceLength(std::string_view text, size_t i) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    unsigned char c = b(0);
    if (c < 0x80) return 1;
    size_t n;
    // Only the second byte gets a narrower range: E0 and F0 exclude overlong forms, ED excludes
    // surrogates and F4 excludes code points above U+10FFFF. Lead bytes C0, C1 and F5–FF always
    // return 0.
    unsigned char lo = 0x80, hi = 0xBF;  // bounds of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;  // overlong
        if (c == 0xED) hi = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;  // overlong
        if (c == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid, so its lead byte is then decoded on
    // its own.
    if (i + n > text.size()) return 0;
    if (b(1) < lo || b(1) > hi) return 0;
    for (size_t k = 2; k < n; ++k)
        if (b(k) < 0x80 || b(k) > 0xBF) return 0;
    return n;
}

// Three bytes at most are needed, since Cp1252 returns only code points up to U+FFFD.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

char32_t Cp1252(unsigned char c) {
    if (c >= 0x80 && c <= 0x9F) {
        char32_t cp = kCp1252High[c - 0x80];
        return cp ? cp : 0xFFFD;
    }
    return c;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        size_t n = SequenceLength(text, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string ToValidUtf8(std::string_view text) {
    // Valid input is copied whole, without the byte-by-byte pass.
    if (IsValidUtf8(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (size_t i = 0; i < text.size();) {
        size_t n = SequenceLength(text, i);
        if (n == 0) {
            // A lone byte E9 is returned by Cp1252 as U+00E9 and appended as C3 A9.
            AppendUtf8(out, Cp1252(static_cast<unsigned char>(text[i])));
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string Windows1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) AppendUtf8(out, Cp1252(static_cast<unsigned char>(c)));
    return out;
}

std::string ForTerminal(std::string_view text, bool keepLines) {
    std::string valid = ToValidUtf8(text);
    std::string out;
    out.reserve(valid.size());
    char buf[8];
    for (size_t i = 0; i < valid.size(); ++i) {
        auto c = static_cast<unsigned char>(valid[i]);
        // With keepLines, LF and tab are kept, and CR is dropped only before LF; a lone CR goes on
        // to the control branch and becomes \x0D.
        if (keepLines && (c == '\n' || c == '\t' ||
                          (c == '\r' && i + 1 < valid.size() && valid[i + 1] == '\n'))) {
            if (c != '\r') out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else if (c == 0xC2 && i + 1 < valid.size() &&
                   static_cast<unsigned char>(valid[i + 1]) <= 0x9F) {
            // U+0080–U+009F: C1 controls (U+009B opens a control sequence on some terminals).
            std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned char>(valid[i + 1]));
            out += buf;
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string CutToChars(std::string_view utf8, size_t maxChars) {
    // A text with no more bytes than maxChars cannot have more characters, so the scan is skipped.
    if (utf8.size() <= maxChars) return std::string(utf8);
    size_t chars = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) continue;  // inside a character
        // The cut falls on the lead byte of the first character past the limit, so a multi-byte
        // character is kept or dropped whole.
        if (chars == maxChars) return std::string(utf8.substr(0, i));
        ++chars;
    }
    return std::string(utf8);
}

}  // namespace quill
