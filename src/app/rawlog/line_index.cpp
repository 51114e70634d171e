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
    const int64_t n = static_cast<int64_t>(block.size());
    for (int64_t i = 0; i < n; ++i) {
        const char c = data[i];
        if (m_afterCr) {
            m_afterCr = false;
            // The LF of a CR LF: the line already ended at the CR; the next starts after it.
            if (c == '\n') {
                m_lineStart = offset + i + 1;
                if (m_lines % kStride == 0) m_checkpoints.back() = m_lineStart;
                continue;
            }
        }
        if (c == '\n') {
            LineEndsAt(offset + i, offset + i + 1);
        } else if (c == '\r') {
            LineEndsAt(offset + i, offset + i + 1);
            m_afterCr = true;
        }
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
    size_t pos = static_cast<size_t>(checkpoints[static_cast<size_t>(line / LineScanner::kStride)]);
    for (int64_t skip = line % LineScanner::kStride; skip > 0 && pos < text.size(); --skip) {
        const size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) return {};
        pos = end + 1;
        if (text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
    }
    if (pos >= text.size()) return {};
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    return text.substr(pos, end - pos);
}

}  // namespace quill::app
