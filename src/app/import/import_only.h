// Import Only: the user picks log files in the site's log directory; import::ImportFiles
// imports them on a worker thread while TFmImportStatus follows it. Cancel ends the file
// being read (what was stored stays) and the next file goes on. After each file that was read
// through, the Web Server status bar says "File Imported" and the Log Data status line shows
// the new row count; at the end the lines that could not be read are counted for the user.
#pragma once

#include <QStringList>
#include <functional>
#include <optional>

#include "import/import_files.h"

namespace quill::app {

class TFmImportStatus;
class AppServices;
class LogView;

struct ImportOnlyHooks {
    // Answers the format prompt on the user-interface thread (default: TFmSelectLogType).
    std::function<std::optional<import::LogFormat>()> promptFormat;
    // Called on the worker thread at each progress report of a file: (the file's position in
    // the selection, the current line). Tests cancel from here at an exact line.
    std::function<void(TFmImportStatus&, int fileIndex, int64_t currentLine)> onLine;
};

// The results of every file and the run's totals.
using ImportOnlySummary = import::ImportFilesResult;

// Imports the files in order. `view` (may be null) lets go of LOG while a file is imported.
// At the end the run's summary (import/import_summary.h) is shown in an information box.
ImportOnlySummary ImportFiles(AppServices& services, const QStringList& files, LogView* view,
                              const ImportOnlyHooks& hooks = {});

// The command: the file dialog, then ImportFiles.
void ImportOnly(AppServices& services, LogView* view);

}  // namespace quill::app
