// The rules of the application settings that the Preferences dialog and `settings set` share:
// the ranges of the numbers and what dial-up networking decides.
#pragma once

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

}  // namespace quill::store
