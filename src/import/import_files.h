// ImportFiles: several logs into one site, one after the other, as Import Only and Download
// and Import (in the window and on the command line) do: the totals, the addresses for the
// resolution pass gathered over all files, and which failure ends the run.
// Runs on any thread with a connection of its own, like ImportLogFile.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "import/import_driver.h"

namespace quill::import {

struct ImportFilesResult {
    // One per file that was handed to ImportLogFile, in order; the files after a failure
    // that ends the run have none.
    std::vector<ImportResult> results;
    int64_t hitsStored = 0;
    int64_t duplicates = 0;
    int64_t linesDropped = 0;
    int filesRead = 0;  // ImportLogFile answered true
    // The addresses of every file for reverse look-up, sorted and unique.
    std::vector<std::string> candidates;
    // A file stored hits into a site that resolves after import: the caller starts the pass
    // with `candidates`.
    bool runResolution = false;
    // A failure ended the run before its last file (see EndsImport).
    bool stopped = false;
};

// Whether a file that failed so ends the run: a file that cannot be opened, a site whose
// writer lock was not obtained, the database failing. The other files of the run are
// imported after a missing file, a path that is no log, a broken archive, a cancelled prompt,
// a reading that ended early or a file whose compressed data is damaged.
bool EndsImport(ImportFailure failure);

struct ImportFilesHooks {
    // Called on the importing thread before file `index` and after it (with its result).
    std::function<void(size_t index)> fileStarting;
    std::function<void(size_t index, const ImportResult& result)> fileDone;
};

// Imports `files` in order with ImportLogFile. A failure of the database itself
// (kStorageFailure) ends the run: what was committed stays, and a re-import completes the
// rest.
ImportFilesResult ImportFiles(store::Database& db, const ImportSettings& settings,
                              const std::vector<std::filesystem::path>& files,
                              ImportProgress& progress, const ImportFilesHooks& hooks = {});

}  // namespace quill::import
