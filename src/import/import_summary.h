// The one summary of an import run that the window and the command line show at its end:
// lines read, hits stored, duplicates skipped, lines dropped with their commonest reasons and
// the time taken; after a Cancel, how many hits were kept and that importing the file again
// completes the rest.
#pragma once

#include <string>

#include "import/import_files.h"

namespace quill::import {

// How many reasons of dropped lines the summary names (the commonest first).
inline constexpr size_t kSummaryReasons = 3;

// Empty when no file was read (nothing was there, the prompt was cancelled). Lines end with
// "\n" except the last.
std::string ImportSummaryText(const ImportFilesResult& run);

}  // namespace quill::import
