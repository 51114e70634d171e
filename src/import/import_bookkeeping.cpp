/*
 * Reads a file's size and modification stamp in local time, and writes them with the parsed path
 * and line count into the site's section of an INI file.
 */
#include "import/import_bookkeeping.h"

#include <sys/stat.h>

#include <ctime>

#include "base/ini_file.h"

namespace quill::import {

FileStamp StampOf(const std::filesystem::path& path) {
    FileStamp s;
    struct stat st {};
    // A failed stat leaves size 0 and an empty date and time.
    if (::stat(path.c_str(), &st) != 0) return s;
    s.size = st.st_size;
    std::tm tm{};
    localtime_r(&st.st_mtime, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%m/%d/%Y", &tm);
    s.date = buf;
    std::strftime(buf, sizeof buf, "%H:%M:%S", &tm);
    s.time = buf;
    return s;
}

void RecordParsedFile(const std::filesystem::path& iniPath, const std::string& site,
                      const std::filesystem::path& parsed, const FileStamp& stamp,
                      int64_t importCount) {
    std::error_code ec;
    IniFile ini(iniPath);
    // On failure absolute() yields an empty path, which is then written as the file name.
    ini.WriteString(site, "filename", std::filesystem::absolute(parsed, ec).string());
    ini.WriteString(site, "filedate", stamp.date);
    ini.WriteString(site, "filetime", stamp.time);
    ini.WriteInteger(site, "filesize", stamp.size);
    ini.WriteInteger(site, "importcount", importCount);
}

}  // namespace quill::import
