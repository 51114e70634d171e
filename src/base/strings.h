// Small string helpers shared by every module (ASCII case rules, as the data files use).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quill {

std::string ToLower(std::string_view s);
std::string ToUpper(std::string_view s);
std::string Trim(std::string_view s);
bool IEquals(std::string_view a, std::string_view b);
bool IStartsWith(std::string_view s, std::string_view prefix);
bool IEndsWith(std::string_view s, std::string_view suffix);
std::vector<std::string> Split(std::string_view s, char sep);
std::string Join(const std::vector<std::string>& parts, std::string_view sep);
// Cuts to at most n bytes without splitting a UTF-8 sequence.
std::string Truncate(std::string_view s, size_t n);
// Parses a whole decimal integer (optional sign, surrounding blanks allowed).
bool ParseInt(std::string_view s, long long& out);
// A SQL string literal: single quotes, inner quotes doubled.
std::string SqlQuote(std::string_view s);

}  // namespace quill
