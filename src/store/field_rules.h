// Values that name something (a mail address, a host or server address, a user name) are
// stored whole: cut to a column's width they would name something else (a report sent to a
// stranger's domain, a log-in to another account). A value longer than its limit is refused
// with a message that names the field; the dialogs and the command line call these rules.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/status.h"

namespace quill::store {

// What a mail path may hold (RFC 5321: 256 octets with the angle brackets).
inline constexpr size_t kMaxMailAddress = 254;
// A host name as DNS allows it (RFC 1035).
inline constexpr size_t kMaxHostName = 253;
// A host name, or an IPv6 address in brackets, and ":port".
inline constexpr size_t kMaxServerAddress = kMaxHostName + 6;
// A log-in name: generous, but bounded.
inline constexpr size_t kMaxUserName = 255;
// A web address without its scheme (a host name and a path).
inline constexpr size_t kMaxWebAddress = 2048;

// kInvalidArgument "<what> has <n> characters; at most <max> are allowed" when `value`
// (UTF-8) is longer than `maxChars` characters.
Status CheckWholeValue(std::string_view what, std::string_view value, size_t maxChars);

}  // namespace quill::store
