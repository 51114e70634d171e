/*
 * Splits a log's bytes into lines without altering them. Open or Rewind opens the stream afresh;
 * Next pulls 1 MiB blocks through Fill and ReadChunk and gathers each line into m_line, which may
 * span blocks, while m_breaks carries line-end state from one block to the next. CountLines walks
 * the same blocks and breaks without keeping any line, so its count matches what Next returns.
 */
#include "import/line_reader.h"

#include <cstring>

namespace quill::import {

namespace {

// One block of 1 MiB; a line longer than a block is gathered across several reads.
constexpr size_t kBufferSize = 1 << 20;

// Fills `buf` from the stream; at the start of the log at least three bytes are gathered
// (when there are that many) so that a byte-order mark is seen whole and dropped.
Result<size_t> ReadChunk(ByteStream& stream, std::vector<char>& buf, bool& atStart) {
    size_t n = 0;
    do {
        Result<size_t> got = stream.Read(buf.data() + n, buf.size() - n);
        if (!got) return got.status();
        if (*got == 0) break;
        n += *got;
    } while (atStart && n < 3);
    if (atStart) {
        atStart = false;
        if (n >= 3 && std::memcmp(buf.data(), "\xEF\xBB\xBF", 3) == 0) {
            std::memmove(buf.data(), buf.data() + 3, n - 3);
            n -= 3;
        }
    }
    return n;
}

}  // namespace

void LineReader::Close() {
    m_stream.reset();
}

Status LineReader::Open(const LogInput& input) {
    // Drops any open stream before the input changes; Rewind then opens the new one.
    Close();
    m_input = input;
    m_buf.resize(kBufferSize);
    return Rewind();
}

Status LineReader::Rewind() {
    Result<std::unique_ptr<ByteStream>> stream = OpenLogStream(m_input);
    if (!stream) return stream.status();
    m_stream = std::move(*stream);
    // Every per-stream state goes back to its start, so the byte-order mark is looked for and line
    // ends are judged afresh, as on a first open.
    m_pos = m_end = 0;
    m_eof = false;
    m_atStart = true;
    m_breaks = LineBreaks();
    m_error = Status::Ok();
    return Status::Ok();
}

bool LineReader::Fill() {
    if (m_eof || !m_stream) return false;
    Result<size_t> n = ReadChunk(*m_stream, m_buf, m_atStart);
    // A failed read counts as an empty block, so the reader ends there and keeps the status in
    // m_error.
    m_end = n.ok() ? *n : 0;
    // BeginBlock, given the whole block, sets where reading resumes from the line-break state the
    // previous block left.
    m_pos = m_breaks.BeginBlock(m_buf.data(), m_buf.data() + m_end);
    if (m_end == 0) {
        m_eof = true;
        if (!n.ok()) m_error = n.status();
        return false;
    }
    return true;
}

bool LineReader::Next(std::string_view& line) {
    m_line.clear();
    m_overlong = false;
    m_incomplete = false;
    bool any = false;
    for (;;) {
        if (m_pos == m_end && !Fill()) {
            // A line that a read error cut off is no line of the log.
            if (!any || !m_error.ok()) return false;
            // A plain file's last line without a line end comes back unmarked; only a stream cut
            // short marks it incomplete.
            m_incomplete = cutShortAt().has_value();
            line = m_line;
            return true;
        }
        const char* start = m_buf.data() + m_pos;
        const char* stop = m_buf.data() + m_end;
        const LineBreaks::Break brk = m_breaks.Next(start, stop);
        // With no line end in this block, the rest of the block belongs to the line and the loop
        // reads another block.
        size_t n = static_cast<size_t>((brk.end ? brk.end : stop) - start);
        // Bytes past kMaxLine are consumed but not kept: a 70,000-byte line keeps its first 65,536
        // bytes and sets overlong.
        if (m_line.size() < kMaxLine) {
            size_t room = kMaxLine - m_line.size();
            m_line.append(start, n < room ? n : room);
            if (n > room) m_overlong = true;
        } else if (n > 0) {
            m_overlong = true;
        }
        any = true;
        m_pos = static_cast<size_t>(brk.next - m_buf.data());
        if (brk.end) {
            line = m_line;
            return true;
        }
    }
}

Result<int64_t> LineReader::CountLines(const LogInput& input) {
    Result<std::unique_ptr<ByteStream>> stream = OpenLogStream(input);
    if (!stream) return stream.status();
    std::vector<char> buf(kBufferSize);
    int64_t count = 0;
    bool inLine = false, atStart = true;
    LineBreaks breaks;
    for (;;) {
        Result<size_t> got = ReadChunk(**stream, buf, atStart);
        if (!got) return got.status();
        const size_t n = *got;
        if (n == 0) break;
        const char* p = buf.data();
        const char* end = p + n;
        p += breaks.BeginBlock(p, end);
        while (p < end) {
            const LineBreaks::Break brk = breaks.Next(p, end);
            if (!brk.end) {
                inLine = true;
                break;
            }
            ++count;
            inLine = false;
            p = brk.next;
        }
    }
    // A last line without a line end counts once, as Next returns it: "a\nb" gives 1 + 1 = 2.
    return count + (inLine ? 1 : 0);
}

}  // namespace quill::import
