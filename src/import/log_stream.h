// Where the bytes of a log come from: a plain file, a file compressed with gzip, bzip2 or
// zstd, or a member of a zip archive (itself possibly compressed). Everything is read as a
// stream, front to back, in bounded memory: nothing is extracted or written anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"

namespace quill::import {

// One log to read. For a zip archive there is one per file member, in archive order.
struct LogInput {
    std::filesystem::path file;  // the file handed to the import (the archive for a member)
    std::string member;          // the member's stored name; empty when `file` is the log
    uint64_t memberIndex = 0;

    // The log's own file name (of the member, for a member).
    std::string Name() const;
    // A path that names the log: the file, or archive/member (the member's stored path
    // without "..", "." or a leading "/").
    std::filesystem::path DisplayPath() const;
};

class ByteStream {
public:
    virtual ~ByteStream() = default;
    // Fills up to `size` bytes; 0 at the end of the stream. kIoError for a read failure;
    // kInvalidArgument for data that fails its integrity check (corrupt compressed data, a bad
    // checksum of a gzip member, a bzip2 block or a zstd frame, a zip member's CRC), saying
    // where in the compressed data the damage was found.
    virtual Result<size_t> Read(char* buffer, size_t size) = 0;
    // After Read() gave its end: the compressed data stopped inside a stream, as a file cut
    // short (one still being written or rotated) does, after this many of its bytes. What
    // came before it is whole; the bytes after its last line end are an incomplete line.
    virtual std::optional<uint64_t> CutShortAt() const { return std::nullopt; }
};

// A zip archive of logs (by its extension, ".zip" in any letter case).
bool IsLogArchive(const std::filesystem::path& path);

// The logs that `path` holds: the file itself, or each file member of a ".zip". Fails with
// kNotFound when nothing is there, kInvalidArgument when `path` is a directory, a named pipe,
// a device or a socket (saying which), kIoError when an archive cannot be read.
Result<std::vector<LogInput>> ListLogInputs(const std::filesystem::path& path);

// Opens the log for reading from its first byte. A name ending in ".gz", ".bz2" or ".zst"
// (the member's name inside an archive) is decompressed on the fly. Never blocks on a pipe:
// only a regular file is read.
Result<std::unique_ptr<ByteStream>> OpenLogStream(const LogInput& input);

}  // namespace quill::import
