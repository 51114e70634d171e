/*
 * Builds the end-of-run summary text from the per-file results of an ImportFilesResult. It sums
 * lines, hits, duplicates, drops and seconds over every plain file and merges the drop counts by
 * reason. It then appends a line of the commonest reasons and a line about cancelled files, each
 * only when there is something to say.
 */
#include "import/import_summary.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "base/number_format.h"

namespace quill::import {

namespace {

// Picks the singular only for exactly 1; 0 and 2 take the plural.
std::string Counted(int64_t n, const char* one, const char* many) {
    return FormatCount(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string ImportSummaryText(const ImportFilesResult& run) {
    int64_t linesRead = 0, hitsStored = 0, duplicates = 0, dropped = 0, keptBeforeCancel = 0;
    double seconds = 0;
    int files = 0;
    std::vector<std::string> cancelledFiles;
    std::map<std::string, int64_t> reasons;
    for (const ImportResult& result : run.results) {
        for (const FileResult& f : result.files) {
            ++files;
            linesRead += f.linesRead;
            hitsStored += f.hitsStored;
            duplicates += f.duplicates;
            dropped += f.linesDropped;
            seconds += f.seconds;
            for (const auto& [reason, n] : f.dropCounts) reasons[reason] += n;
            // Only the cancelled files' stored hits count as kept before Cancel, so hits of files
            // that were read through are not named in that line.
            if (f.cancelled) {
                keptBeforeCancel += f.hitsStored;
                cancelledFiles.push_back(f.path.filename().string());
            }
        }
    }
    if (files == 0) return {};

    std::string text = Counted(linesRead, "line", "lines") + " read, " +
                       Counted(hitsStored, "hit", "hits") + " stored, " +
                       Counted(duplicates, "duplicate", "duplicates") + " skipped, " +
                       Counted(dropped, "line", "lines") + " dropped, in " +
                       FormatFloat("###,##0.0", seconds) + " s.";
    if (!reasons.empty()) {
        std::vector<std::pair<std::string, int64_t>> order(reasons.begin(), reasons.end());
        // Most drops come first, and stable_sort keeps the map's key order among equal counts.
        // With a:5, b:2, c:7, d:1, e:1 the line reads 7 c, 5 a, 2 b, 2 for other reasons.
        std::stable_sort(order.begin(), order.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        text += "\nDropped: ";
        for (size_t i = 0; i < order.size() && i < kSummaryReasons; ++i)
            text += (i ? ", " : "") + FormatCount(order[i].second) + " " + order[i].first;
        if (order.size() > kSummaryReasons) {
            int64_t rest = 0;
            for (size_t i = kSummaryReasons; i < order.size(); ++i) rest += order[i].second;
            text += ", " + FormatCount(rest) + " for other reasons";
        }
        text += ".";
    }
    if (!cancelledFiles.empty()) {
        std::string names;
        // File names only, without their folders, in the order the files were read.
        for (size_t i = 0; i < cancelledFiles.size(); ++i)
            names += (i ? ", " : "") + cancelledFiles[i];
        text += "\nCancelled: the " + Counted(keptBeforeCancel, "hit", "hits") + " read from " +
                names + " before the Cancel " + (keptBeforeCancel == 1 ? "was" : "were") +
                " kept. Importing the file again completes the rest without storing any hit "
                "twice.";
    }
    return text;
}

}  // namespace quill::import
