/*
 * Builds a sparse line index in a single pass over a file read block by block. Feed finds each
 * break, and LineEndsAt records the start of every kStride-th line as a checkpoint. Finish counts
 * a last line that has no break and trims any surplus checkpoint. LineAt then starts at a line's
 * checkpoint and steps over the breaks in between.
 */
#include "app/rawlog/line_index.h"

namespace quill::app {

void LineScanner::LineEndsAt(int64_t end, int64_t nextStart) {
    m_longest = std::max(m_longest, end - m_lineStart);
    ++m_lines;
    m_lineStart = nextStart;
    if (m_lines % kStride == 0) m_checkpoints.push_back(nextStart);
}

void LineScanner::Feed(std::string_view block, int64_t offset) {
    if (offset == 0 && m_checkpoints.empty()) m_checkpoints.push_back(0);
    const char* data = block.data();
    const char* end = data + block.size();
    const char* p = data;
    // A block that starts with the second half of a CR LF also moves a checkpoint pushed at the
    // CR. That checkpoint shifts one byte on, past the LF.
    if (m_breaks.BeginBlock(p, end) > 0) {
        // The LF of a CR LF: the line already ended at the CR; the next starts after it.
        ++p;
        m_lineStart = offset + 1;
        if (m_lines % kStride == 0) m_checkpoints.back() = m_lineStart;
    }
    while (p < end) {
        const LineBreaks::Break brk = m_breaks.Next(p, end);
        // No break in the rest of the block: the partial line's start stays in m_lineStart for the
        // next Feed or for Finish.
        if (!brk.end) break;
        LineEndsAt(offset + (brk.end - data), offset + (brk.next - data));
        p = brk.next;
    }
}

void LineScanner::Finish(int64_t size) {
    if (m_lineStart < size) {
        m_longest = std::max(m_longest, size - m_lineStart);
        ++m_lines;
    }
    // A checkpoint for a line that never came (the file ended with a break) is dropped.
    const auto wanted = static_cast<size_t>((m_lines + kStride - 1) / kStride);
    if (m_checkpoints.size() > wanted) m_checkpoints.resize(wanted);
}

std::string_view LineAt(std::string_view text, const std::vector<int64_t>& checkpoints,
                        int64_t line) {
    const size_t first =
        static_cast<size_t>(checkpoints[static_cast<size_t>(line / LineScanner::kStride)]);
    if (first >= text.size()) return {};
    const char* end = text.data() + text.size();
    const char* p = text.data() + first;
    LineBreaks breaks;
    breaks.BeginBlock(p, end);
    for (int64_t skip = line % LineScanner::kStride; skip > 0; --skip) {
        const LineBreaks::Break brk = breaks.Next(p, end);
        if (!brk.end) return {};
        p = brk.next;
    }
    if (p >= end) return {};
    const LineBreaks::Break brk = breaks.Next(p, end);
    // The last line may have no break, and then it runs to the end of the text.
    return {p, static_cast<size_t>((brk.end ? brk.end : end) - p)};
}

}  // namespace quill::app
