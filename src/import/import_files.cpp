/*
 * Runs a list of logs through ImportLogFile one at a time, adding up each file's counts and
 * gathering the reverse look-up addresses into one sorted, unique list. After each file,
 * EndsImport decides whether the remaining files are still tried. The optional hooks are called
 * before and after each file on the calling thread.
 */
#include "import/import_files.h"

#include <algorithm>

namespace quill::import {

bool EndsImport(ImportFailure failure) {
    switch (failure) {
        case ImportFailure::kUnreadableFile:
        case ImportFailure::kSiteUnavailable:
        case ImportFailure::kStorageFailure:
            return true;
        case ImportFailure::kNone:
        case ImportFailure::kMissingFile:
        case ImportFailure::kNotALogFile:
        case ImportFailure::kBrokenArchive:
        case ImportFailure::kPromptCancelled:
        case ImportFailure::kParserFailure:
        case ImportFailure::kDamagedFile:
            return false;
    }
    // Reached only for a value outside the enumeration, which then ends the run.
    return true;
}

ImportFilesResult ImportFiles(store::Database& db, const ImportSettings& settings,
                              const std::vector<std::filesystem::path>& files,
                              ImportProgress& progress, const ImportFilesHooks& hooks) {
    ImportFilesResult run;
    // A country database that cannot be read is said for the first file only: the others go
    // on with the host-name rule without asking for it again.
    ImportSettings current = settings;
    for (size_t i = 0; i < files.size(); ++i) {
        if (hooks.fileStarting) hooks.fileStarting(i);
        ImportResult result = ImportLogFile(db, current, files[i], progress);
        for (const FileResult& fr : result.files) {
            run.hitsStored += fr.hitsStored;
            run.duplicates += fr.duplicates;
            run.linesDropped += fr.linesDropped;
        }
        // Any warning from a call turns off countryByAddress for the files after it, so the
        // unreadable country database is not tried again.
        if (!result.warnings.empty()) current.countryByAddress = false;
        if (result.ok()) ++run.filesRead;
        run.runResolution = run.runResolution || result.runResolution;
        run.candidates.insert(run.candidates.end(), result.candidates.begin(),
                              result.candidates.end());
        // Decided before the move below hands result over to run.results; fileDone then sees the
        // stored copy.
        const bool ends = EndsImport(result.failure);
        run.results.push_back(std::move(result));
        if (hooks.fileDone) hooks.fileDone(i, run.results.back());
        if (ends) {
            // Set only when files remain: with three files, a failure at index 2 gives 3 < 3,
            // which is false.
            run.stopped = i + 1 < files.size();
            break;
        }
    }
    std::sort(run.candidates.begin(), run.candidates.end());
    run.candidates.erase(std::unique(run.candidates.begin(), run.candidates.end()),
                         run.candidates.end());
    return run;
}

}  // namespace quill::import
