// Extraction of zipped log files (PKWARE ZIP through libzip).
#pragma once

#include <filesystem>
#include <vector>

#include "base/status.h"

namespace quill::import {

// Extracts every file member of `archive` into `destDir`, one at a time, and appends the
// path of each extracted file to `files`. A member's stored path is reduced to a plain file
// name inside destDir (directories are not recreated; "..", absolute paths and separators
// never leave destDir); members that reduce to nothing are passed over. Existing files are
// overwritten; stored attributes are not applied. Fails when the archive cannot be read or a
// member cannot be extracted.
Status UnzipLogArchive(const std::filesystem::path& archive, const std::filesystem::path& destDir,
                       std::vector<std::filesystem::path>& files);

}  // namespace quill::import
