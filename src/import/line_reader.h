// Reads a log line by line without changing it: lines end as base/line_breaks.h says (LF,
// CR or CR LF). A UTF-8 byte-order mark at the start is not part of
// the first line. Memory stays bounded: a line longer than the limit is returned cut, with
// `overlong` set. A compressed log cut short ends with the bytes after its last line end
// returned as a line with `incomplete` set; a read error ends the lines without them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/line_breaks.h"
#include "base/status.h"
#include "import/log_stream.h"

namespace quill::import {

class LineReader {
public:
    static constexpr size_t kMaxLine = 64 * 1024;

    LineReader() = default;
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    Status Open(const LogInput& input);
    Status Open(const std::filesystem::path& path) { return Open(LogInput{path, {}, 0}); }
    // Back to the first line (a compressed stream is opened again).
    Status Rewind();
    // False at the end of the log or on a read error (then error() is set).
    bool Next(std::string_view& line);
    bool overlong() const { return m_overlong; }
    // The line just returned is the unfinished last one of a stream cut short.
    bool incomplete() const { return m_incomplete; }
    // Once the end is reached: where the compressed data stopped mid-stream, when it did.
    std::optional<uint64_t> cutShortAt() const {
        return m_eof && m_stream ? m_stream->CutShortAt() : std::nullopt;
    }
    const Status& error() const { return m_error; }
    void Close();

    // Counts the lines of a log as Next() would return them.
    static Result<int64_t> CountLines(const LogInput& input);
    static Result<int64_t> CountLines(const std::filesystem::path& path) {
        return CountLines(LogInput{path, {}, 0});
    }

private:
    bool Fill();
    LogInput m_input;
    std::unique_ptr<ByteStream> m_stream;
    std::vector<char> m_buf;
    size_t m_pos = 0, m_end = 0;
    bool m_eof = false;
    bool m_atStart = true;  // the byte-order mark is still to be looked for
    LineBreaks m_breaks;
    bool m_overlong = false;
    bool m_incomplete = false;
    std::string m_line;
    Status m_error;
};

}  // namespace quill::import
