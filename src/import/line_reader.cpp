#include "import/line_reader.h"

#include <cerrno>
#include <cstring>

namespace quill::import {

namespace {
constexpr size_t kBufferSize = 1 << 20;
}

LineReader::~LineReader() {
    Close();
}

void LineReader::Close() {
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
}

Status LineReader::Open(const std::filesystem::path& path) {
    Close();
    m_file = std::fopen(path.c_str(), "rb");
    if (!m_file) return Status::Io("cannot open " + path.string() + ": " + std::strerror(errno));
    m_buf.resize(kBufferSize);
    return Rewind();
}

Status LineReader::Rewind() {
    if (!m_file) return Status::Io("file not open");
    if (std::fseek(m_file, 0, SEEK_SET) != 0) return Status::Io(std::strerror(errno));
    m_pos = m_end = 0;
    m_eof = false;
    m_skipLf = false;
    m_error = Status::Ok();
    return Status::Ok();
}

bool LineReader::Fill() {
    if (m_eof) return false;
    m_end = std::fread(m_buf.data(), 1, m_buf.size(), m_file);
    m_pos = 0;
    if (m_end == 0) {
        m_eof = true;
        if (std::ferror(m_file))
            m_error = Status::Io(std::string("read error: ") + std::strerror(errno));
        return false;
    }
    return true;
}

bool LineReader::Next(std::string_view& line) {
    m_line.clear();
    m_overlong = false;
    bool any = false;
    for (;;) {
        if (m_pos == m_end && !Fill()) {
            if (!any) return false;
            line = m_line;
            return true;
        }
        if (m_skipLf) {
            m_skipLf = false;
            if (m_buf[m_pos] == '\n') {
                ++m_pos;
                continue;
            }
        }
        const char* start = m_buf.data() + m_pos;
        const char* stop = m_buf.data() + m_end;
        const char* p = start;
        while (p < stop && *p != '\n' && *p != '\r') ++p;
        size_t n = static_cast<size_t>(p - start);
        if (m_line.size() < kMaxLine) {
            size_t room = kMaxLine - m_line.size();
            m_line.append(start, n < room ? n : room);
            if (n > room) m_overlong = true;
        } else if (n > 0) {
            m_overlong = true;
        }
        any = true;
        m_pos += n;
        if (p < stop) {
            if (*p == '\r') m_skipLf = true;
            ++m_pos;
            line = m_line;
            return true;
        }
    }
}

Result<int64_t> LineReader::CountLines(const std::filesystem::path& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return Status::Io("cannot open " + path.string() + ": " + std::strerror(errno));
    std::vector<char> buf(kBufferSize);
    int64_t count = 0;
    bool inLine = false, skipLf = false;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) {
        const char* p = buf.data();
        const char* end = p + n;
        const char* lf = nullptr;  // the next LF at or after p, or end when there is none
        while (p < end) {
            if (skipLf) {
                skipLf = false;
                if (*p == '\n') {
                    ++p;
                    continue;
                }
            }
            // Find the next line end: LF through memchr, CR only in the stretch before it.
            if (!lf || lf < p) {
                lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
                if (!lf) lf = end;
            }
            const char* stop = lf;
            const char* cr =
                static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(stop - p)));
            const char* eol = cr ? cr : (lf < end ? lf : nullptr);
            if (!eol) {
                inLine = inLine || p < end;
                break;
            }
            ++count;
            inLine = false;
            skipLf = *eol == '\r';
            p = eol + 1;
        }
    }
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return Status::Io("read error on " + path.string());
    return count + (inLine ? 1 : 0);
}

}  // namespace quill::import
