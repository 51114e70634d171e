// The rules of the application settings that the Preferences dialog and `settings set` share:
// the ranges of the numbers, what dial-up networking decides and what a text may hold.
#pragma once

#include <string_view>

#include "base/status.h"
#include "store/settings.h"

namespace quill::store {

struct IntRange {
    int min;
    int max;
};
inline constexpr IntRange kDnsTimeoutRange{1, 100};
inline constexpr IntRange kFtpTimeoutRange{0, 100};
inline constexpr IntRange kDnsConcurrencyRange{1, 1024};

// A dial-up service and disconnecting after a download mean something only while dial-up
// networking is on: without it both are cleared.
void ApplyDialupRules(Settings& settings);

// A text setting holds no control character (C0, DEL or C1): a line break would end its line
// in quillorbit.ini and start a key or a section of its own. kInvalidArgument naming the key.
// SetSettingByName refuses such a value, and SaveSettings refuses to write one (before it
// writes any key), so the dialogs and the command line share this rule.
Status CheckSettingText(std::string_view key, std::string_view value);

// What a key takes, as `settings set` and the Preferences dialog check it before it is kept:
// CheckSettingText for every text, and for DnsServers a list of IP addresses with optional
// ports, for the mail servers "host" or "host:port", for ReplyToAddress a mail address (an
// empty text is always taken: it means "not set"); a whole number in the key's range; 1 or 0.
// kInvalidArgument with a message in plain words naming the key; kNotFound for no such key.
Status CheckSettingValue(std::string_view key, std::string_view value);

}  // namespace quill::store
