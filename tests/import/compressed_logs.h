// Logs made by the tests: numbered lines, compressed as gzip, bzip2 or zstd (whole, damaged
// or cut short at a known line), and zip archives of them.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace quill::test {

// `count` combined-format lines, each its own hit: line i asks for "/page<first + i>.html".
std::string NumberedLogLines(int count, int first = 0);

enum class Codec { kGzip, kBzip2, kZstd };

struct Compressed {
    std::string bytes;
    // With a flush point: how many of `bytes` a copy cut short there keeps. It decompresses
    // to exactly the first `flushAfter` bytes of the text, and then stops mid-stream.
    size_t cutAt = 0;
};

// `text` compressed as `codec` (zstd frames carry their checksum, as the zstd tool writes
// them). With `flushAfter` > 0 (gzip and zstd) everything up to that byte of the text is
// flushed out before the rest is compressed.
Compressed Compress(Codec codec, const std::string& text, size_t flushAfter = 0);

// `bytes` with 64 bytes in the middle overwritten, as a bad disk block or transfer leaves
// them.
std::string DamagedInTheMiddle(std::string bytes);

// A zip archive with the given members (name, bytes), deflated.
void MakeZip(const std::filesystem::path& path,
             const std::vector<std::pair<std::string, std::string>>& members);

}  // namespace quill::test
