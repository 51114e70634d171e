// Packs files into one zip archive for mailing a report: each file under its own name (no
// folders), deflated at level 9.
#pragma once

#include <filesystem>
#include <vector>

#include "base/status.h"

namespace quill::reports {

// Writes `archive` (replacing a file of that name only when the archive is complete) with
// the given files; an existing archive may itself be one of them. The number of files added.
Result<int> ZipFiles(const std::vector<std::filesystem::path>& files,
                     const std::filesystem::path& archive);

}  // namespace quill::reports
