// Reads a text file line by line without changing it: a line ends at LF, CR or CR LF, so
// files from any system split the same way. Memory stays bounded: a line longer than the
// limit is returned cut, with `overlong` set.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace quill::import {

class LineReader {
public:
    static constexpr size_t kMaxLine = 64 * 1024;

    LineReader() = default;
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    Status Open(const std::filesystem::path& path);
    // Back to the first line.
    Status Rewind();
    // False at the end of the file or on a read error (then error() is set).
    bool Next(std::string_view& line);
    bool overlong() const { return m_overlong; }
    const Status& error() const { return m_error; }
    void Close();

    // Counts the lines of a file as Next() would return them.
    static Result<int64_t> CountLines(const std::filesystem::path& path);

private:
    bool Fill();
    std::FILE* m_file = nullptr;
    std::vector<char> m_buf;
    size_t m_pos = 0, m_end = 0;
    bool m_eof = false;
    bool m_skipLf = false;  // the previous line ended with CR: a following LF belongs to it
    bool m_overlong = false;
    std::string m_line;
    Status m_error;
};

}  // namespace quill::import
