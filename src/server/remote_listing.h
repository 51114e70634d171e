// Directory listings of FTP and SFTP servers: the Unix style ("drwxr-xr-x 2 u g 4096 Mar  1
// 10:15 name", also what SFTP servers send) and the Windows / IIS style ("03-01-26  10:15AM
// <DIR> name"). A line of neither style is kept whole as the name of an unparsed entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/date_time.h"

namespace quill::server {

enum class EntryKind { kFile, kDirectory, kLink, kUnparsed };

struct RemoteEntry {
    std::string name;
    EntryKind kind = EntryKind::kFile;
    int64_t size = 0;
    std::optional<DateTime> modified;
};

// One line (without its line end). nullopt for lines that name nothing ("total 12", blank).
// `today` dates Unix entries that show a time instead of a year: they are from the last
// twelve months, so the year is today's or the one before.
std::optional<RemoteEntry> ParseListLine(std::string_view line, const Date& today);

// A directory other than "." and "..": one node of the remote directory tree.
bool IsSubdirectory(const RemoteEntry& entry);

// A whole listing, any line ends.
std::vector<RemoteEntry> ParseListing(std::string_view text, const Date& today);

}  // namespace quill::server
