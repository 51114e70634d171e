// Where the lines of a text file start, found by reading the file once in small blocks (so a
// multi-gigabyte log costs a few megabytes of memory): the start of every kStride-th line is
// kept, and a line in between is found by stepping over at most kStride - 1 line breaks in the
// mapped bytes. Lines end as base/line_breaks.h says.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/line_breaks.h"

namespace quill::app {

class LineScanner {
public:
    static constexpr int64_t kStride = 64;

    // Feeds the next block of the file; block.data() is at file offset `offset`.
    void Feed(std::string_view block, int64_t offset);
    // After the last block: the file's size.
    void Finish(int64_t size);

    // Lines found so far (whole lines only until Finish).
    int64_t Lines() const { return m_lines; }
    // The longest line so far, in bytes.
    int64_t LongestLine() const { return m_longest; }
    // Start offsets of lines 0, kStride, 2 kStride, ... found so far.
    const std::vector<int64_t>& Checkpoints() const { return m_checkpoints; }

private:
    void LineEndsAt(int64_t end, int64_t nextStart);
    std::vector<int64_t> m_checkpoints;
    int64_t m_lines = 0;
    int64_t m_lineStart = 0;
    int64_t m_longest = 0;
    LineBreaks m_breaks;  // carries a CR that ended the last block over to the next
};

// Finds the bytes of line `line` in `text` (the whole mapped file) from the checkpoints.
// REQUIRES: line < the scanner's Lines(); `checkpoints` from that scanner.
std::string_view LineAt(std::string_view text, const std::vector<int64_t>& checkpoints,
                        int64_t line);

}  // namespace quill::app
