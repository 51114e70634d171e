// The installation data a workspace needs at start-up, for tests.
#pragma once

#include <filesystem>
#include <string_view>

#include "base/status.h"

namespace quill::test {

// Creates an empty query book and a countries table in `share`/Data, inserts `countryRows`
// (the text after VALUES; empty inserts none) and points QUILLORBIT_SHARE at `share`.
Status InstallShare(const std::filesystem::path& share, std::string_view countryRows = {});

}  // namespace quill::test
