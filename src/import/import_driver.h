// ImportLogFile: imports one access-log file (plain, compressed with gzip, bzip2 or zstd, or a
// zip archive of such logs) into the active site's LOG.
// Runs on any thread with a connection of its own (Workspace::Connect): every question and
// every progress report goes through the callbacks below.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/progress.h"
#include "base/status.h"
#include "import/line_parsers.h"

namespace quill::store {
class Database;
struct WorkspaceSnapshot;
}  // namespace quill::store

namespace quill::import {

// What the import did with one plain file.
struct FileResult {
    std::filesystem::path path;  // the log that was parsed (archive/member for a zip member)
    int64_t lineCount = 0;       // lines counted before the import
    int64_t linesRead = 0;
    int64_t hitsStored = 0;
    int64_t duplicates = 0;
    int64_t hitsReclassified =
        0;                     // reclassifyOnly: stored hits whose robot flag or browser changed
    int64_t linesDropped = 0;  // lines meant as hits that could not be read
    int64_t linesSkipped = 0;  // not hits: empty lines, directives, server events, other hosts
    std::vector<std::string> dropReasons;  // the first few, "line 12: date not readable: …"
    // Every dropped line counted by its reason's kind (its text before the first ':', "date
    // not readable"), for the summary's commonest reasons.
    std::map<std::string, int64_t> dropCounts;
    double seconds = 0;
    bool readThrough = false;  // read to its end, or until Cancel
    bool cancelled = false;
    // Its compressed data failed its integrity check: none of its hits were kept (the rows
    // stored before the damage showed were removed again), and `error` says where.
    bool damaged = false;
    std::string error;  // why the reading ended early (readThrough false)
};

// Why ImportLogFile answered false, for the front ends to choose their message.
enum class ImportFailure {
    kNone,
    kMissingFile,      // nothing at the path
    kNotALogFile,      // a directory, a named pipe, a device, a socket
    kUnreadableFile,   // the file cannot be opened
    kBrokenArchive,    // a zip archive or one of its members cannot be read
    kPromptCancelled,  // the format prompt was cancelled
    kParserFailure,    // the reading ended on an error (a disk error)
    kDamagedFile,      // compressed data that fails its integrity check: nothing of it kept
    kSiteUnavailable,  // the site's writer lock was not obtained: the wait for another writer
                       // was cancelled, or the workspace is read-only
    kStorageFailure,   // the database failed: its missing indexes could not be built, or a
                       // write or commit did not go through
};

struct ImportResult {
    // How ImportLogFile ended: kNone when the last file was read through, else why not;
    // `status` holds the details of a failure (its code and message) and is ok otherwise.
    // A compressed log that is merely cut short is read through: its complete lines are
    // stored and the incomplete last one is dropped.
    ImportFailure failure = ImportFailure::kNone;
    Status status;
    bool ok() const { return failure == ImportFailure::kNone; }
    std::vector<FileResult> files;
    std::vector<std::string> candidates;  // addresses for reverse look-up, sorted and unique
    bool somethingImported = false;
    // AutoResolveIP is on and hits were stored: the caller starts the resolution pass with
    // `candidates`.
    bool runResolution = false;
    // Said once for the whole call (also through progress.Log): the country-by-address
    // database could not be read, and the host-name rule was used instead.
    std::vector<std::string> warnings;
};

// Progress of an import. Cancelled() ends the current file only (what was stored is
// committed); the next file starts with the cancel flag cleared.
class ImportProgress : public Progress {
public:
    // A plain file is about to be read; `totalLines` as counted first.
    virtual void FileStarted(const std::string& fileName, int64_t totalLines) {
        SetCaption("Importing: " + fileName);
        SetCount(0, totalLines);
    }
    // Called every few hundred lines and at the end of the file.
    virtual void LineProgress(int64_t currentLine, int64_t totalLines, int /*percent*/) {
        SetCount(currentLine, totalLines);
    }
    // The indexes put off for a bulk append are built after the lines are read: `built` of
    // `count` are done, called before the first and after each. Building one is a statement
    // that cannot be cancelled. By default the status line names the one being built.
    virtual void IndexProgress(int built, int count) {
        if (built < count) StatusLine(IndexPhaseText(built, count));
    }
    // "Building index 4 of 12" while index 4 is built (`built` is 3).
    static std::string IndexPhaseText(int built, int count) {
        return "Building index " + std::to_string(built + 1) + " of " + std::to_string(count);
    }
    // The status window's commit line: "Importing: N records / sec" every 2 s, the commit texts.
    virtual void StatusLine(const std::string& /*text*/) {}
    virtual void FileFinished(const FileResult& /*result*/) {}
};

// Asked when the site's format is "prompt"; nullopt cancels the import.
using FormatPrompt = std::function<std::optional<LogFormat>()>;

struct ImportSettings {
    std::string siteName;                     // section of import.ini
    LogFormat logFormat = LogFormat::Common;  // Prompt asks promptFormat
    bool filterOnHostname = false;
    std::string httpAddress;
    int timeAdjustment = 0;  // hours
    bool autoResolveIP = false;
    bool dontDoUnresolved = true;
    bool modernPlatforms = true;    // name today's platforms (PlatformOf)
    bool countryByAddress = false;  // countries of address visitors from the file below
    std::filesystem::path countryDatabase;
    std::filesystem::path importIniPath;  // bookkeeping; empty writes none
    FormatPrompt promptFormat;            // needed when logFormat is Prompt

    // Stored hits per transaction, and the longest time a transaction stays open (measured:
    // commits of 1001 rows rewrite the same index pages again and again; one commit per 10 s
    // halved the time of a 30,000-line import into a 1,000,000-hit site). What a
    // batch protects holds for any size: committed hits survive a kill, Cancel commits, a
    // re-import completes the rest through the duplicate test.
    // Reads the file without storing anything: each of its hits that is stored (same key:
    // visitor as the host rules give it now, file name, date, time) gets the robot flag and
    // the browser of its agent. For hits stored before those columns existed (LOG keeps no
    // agent, so only the log can tell). Nothing is booked in import.ini.
    bool reclassifyOnly = false;
    int64_t batchRows = 200000;
    double batchSeconds = 10.0;
    // A file much larger than the table is imported with every index built at the end
    // instead of maintained row by row; the duplicate test then happens at the end too (the
    // later copies of a key are deleted when its index is built), with the same result.
    bool allowDeferredIndexes = true;

    static ImportSettings From(const store::WorkspaceSnapshot& snapshot);
};

// `db` has LOG attached (and DNS and countries, when present). Files that do not exist
// (kNotFound), paths that are no regular file or archives without a log (kInvalidArgument,
// saying what they are), archives that cannot be read (kIoError), a cancelled prompt
// (kCancelled) and failures of the database itself (kStorageFailure: what was committed
// stays) end it with the failure and its status set. Archive members and compressed logs
// are read as streams: nothing is written beside them.
// A log whose compressed data fails its integrity check (kDamagedFile) keeps none of its hits
// and is not recorded in import.ini: the check runs over the whole file before anything is
// stored, and damage that shows only while storing removes the rows this call added for it
// (the site's writer lock makes them exactly those above the largest RECORD_NO before the
// file).
ImportResult ImportLogFile(store::Database& db, const ImportSettings& settings,
                           const std::filesystem::path& path, ImportProgress& progress);

// Creates every index of LOG that is missing (after an import that was killed while its
// indexes were put off). Cheap when all are there.
Status EnsureLogIndexes(store::Database& db, Progress* progress = nullptr);

}  // namespace quill::import
