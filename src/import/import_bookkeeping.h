// import.ini: one section per site recording the last file that was parsed, its stamp and how
// many lines it had. Nothing of the import depends on it; it tells the user (and scripts) what
// came in last.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace quill::import {

// Size, date "mm/dd/yyyy" and time "hh:mm:ss" of the file handed to the import (for an archive:
// of the archive). Empty when the file cannot be read.
struct FileStamp {
    int64_t size = 0;
    std::string date, time;
};
FileStamp StampOf(const std::filesystem::path& path);

// Writes the keys of one parsed file into the site's section of `iniPath`, keeping what other
// processes wrote meanwhile. `parsed` is the log that was read (archive/member for a member).
void RecordParsedFile(const std::filesystem::path& iniPath, const std::string& site,
                      const std::filesystem::path& parsed, const FileStamp& stamp,
                      int64_t importCount);

}  // namespace quill::import
