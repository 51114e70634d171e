#include "import/log_stream.h"

#include <bzlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>
#include <zstd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/strings.h"

namespace quill::import {

namespace fs = std::filesystem;

namespace {

constexpr size_t kInputBuffer = 1 << 16;

// What a path that is not a regular file is, for the message.
const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

Status NotALog(const fs::path& path, mode_t mode) {
    return Status::Invalid(path.string() + " is " + KindOf(mode) + ", not a log file");
}

// Opens a regular file for reading. The kind is checked before opening (a device is not even
// opened) and again on the open descriptor, which is opened without waiting, so a path that
// turns into a named pipe in between cannot block the import.
Result<std::FILE*> OpenRegularFile(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return Status::NotFound("no such file: " + path.string());
        return Status::Io("cannot open " + path.string() + ": " + std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode)) return NotALog(path, st.st_mode);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Status::Io("cannot open " + path.string() + ": " + std::strerror(errno));
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const mode_t mode = st.st_mode;
        ::close(fd);
        return NotALog(path, mode);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        ::close(fd);
        return Status::Io("cannot open " + path.string() + ": " + std::strerror(errno));
    }
    return f;
}

class FileStream : public ByteStream {
public:
    FileStream(std::FILE* f, fs::path path) : m_file(f), m_path(std::move(path)) {}
    ~FileStream() override { std::fclose(m_file); }
    Result<size_t> Read(char* buffer, size_t size) override {
        const size_t n = std::fread(buffer, 1, size, m_file);
        if (n == 0 && std::ferror(m_file))
            return Status::Io("read error on " + m_path.string() + ": " + std::strerror(errno));
        return n;
    }

private:
    std::FILE* m_file;
    fs::path m_path;
};

struct ArchiveCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

Result<Archive> OpenArchive(const fs::path& path) {
    Result<std::FILE*> file = OpenRegularFile(path);
    if (!file) return file.status();
    zip_error_t error;
    zip_error_init(&error);
    // The source owns the FILE from here on and closes it when it is freed.
    zip_source_t* source = zip_source_filep_create(*file, 0, -1, &error);
    if (!source) {
        std::fclose(*file);
    } else if (zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error)) {
        zip_error_fini(&error);
        return Archive(zip);
    } else {
        zip_source_free(source);
    }
    Status s =
        Status::Io("cannot read the archive " + path.string() + ": " + zip_error_strerror(&error));
    zip_error_fini(&error);
    return s;
}

class ZipMemberStream : public ByteStream {
public:
    ZipMemberStream(Archive archive, zip_file_t* member, std::string name)
        : m_archive(std::move(archive)), m_member(member), m_name(std::move(name)) {}
    ~ZipMemberStream() override { zip_fclose(m_member); }
    Result<size_t> Read(char* buffer, size_t size) override {
        const zip_int64_t n = zip_fread(m_member, buffer, size);
        if (n < 0) {
            // A read failure of the disk is one thing; anything else libzip finds (its CRC,
            // deflate data that does not inflate) is the member's data being damaged.
            const std::string why = zip_file_strerror(m_member);
            if (zip_error_code_zip(zip_file_get_error(m_member)) == ZIP_ER_READ)
                return Status::Io("cannot read member " + m_name + ": " + why);
            return Status::Invalid("the member's data in the archive is damaged after byte " +
                                   std::to_string(m_read) + " of it (" + why + ")");
        }
        m_read += static_cast<uint64_t>(n);
        return static_cast<size_t>(n);
    }

private:
    Archive m_archive;
    zip_file_t* m_member;
    std::string m_name;
    uint64_t m_read = 0;
};

// A decompressor over another stream. Read() feeds the codec's Step() until it gives output;
// a codec that filled the whole output may hold more, so it is stepped again before more
// input is read. Input that ends inside a compressed stream is an end that CutShortAt()
// tells apart; data the codec refuses is kInvalidArgument, with the byte where it was found.
class Decoder : public ByteStream {
public:
    explicit Decoder(std::unique_ptr<ByteStream> inner)
        : m_inner(std::move(inner)), m_in(kInputBuffer) {}

    Result<size_t> Read(char* buffer, size_t size) override {
        size_t produced = 0;
        while (produced == 0) {
            if (m_inPos == m_inSize && !m_pending) {
                if (m_cutShort) break;
                Result<size_t> n = m_inner->Read(m_in.data(), m_in.size());
                if (!n) return n.status();
                m_inPos = 0;
                m_inSize = *n;
                if (*n == 0) {
                    m_cutShort = m_midStream;
                    break;
                }
            }
            size_t consumed = 0;
            bool streamEnded = false;
            std::string error;
            const bool stepped = Step(m_in.data() + m_inPos, m_inSize - m_inPos, buffer, size,
                                      consumed, produced, streamEnded, error);
            if (!stepped)
                return Status::Invalid("the compressed data is damaged at byte " +
                                       std::to_string(m_offset + consumed) + " (" + error + ")");
            m_inPos += consumed;
            m_offset += consumed;
            // A step that only flushed (or, after a stream's end, started the next one
            // without input) says nothing about whether the input stops mid-stream.
            if (streamEnded)
                m_midStream = false;
            else if (consumed > 0)
                m_midStream = true;
            m_pending = produced == size;
        }
        return produced;
    }

    std::optional<uint64_t> CutShortAt() const override {
        if (!m_cutShort) return std::nullopt;
        return m_offset;
    }

protected:
    // Decompresses from `in` into `out`. `streamEnded` is set when a complete compressed
    // stream (a gzip member, a bzip2 stream, a zstd frame) has just ended; the next call
    // starts the next one.
    virtual bool Step(const char* in, size_t inSize, char* out, size_t outSize, size_t& consumed,
                      size_t& produced, bool& streamEnded, std::string& error) = 0;

private:
    std::unique_ptr<ByteStream> m_inner;
    std::vector<char> m_in;
    size_t m_inPos = 0, m_inSize = 0;
    uint64_t m_offset = 0;  // compressed bytes the codec has taken
    bool m_midStream = false;
    bool m_pending = false;
    bool m_cutShort = false;
};

// gzip, including files of several members one after the other (as `cat a.gz b.gz` makes).
class GzipStream : public Decoder {
public:
    using Decoder::Decoder;
    ~GzipStream() override {
        if (m_ready) inflateEnd(&m_z);
    }

protected:
    bool Step(const char* in, size_t inSize, char* out, size_t outSize, size_t& consumed,
              size_t& produced, bool& streamEnded, std::string& error) override {
        if (!m_ready) {
            m_z = {};
            if (inflateInit2(&m_z, 15 + 16) != Z_OK) {
                error = "zlib cannot start";
                return false;
            }
            m_ready = true;
        }
        m_z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
        m_z.avail_in = static_cast<uInt>(inSize);
        m_z.next_out = reinterpret_cast<Bytef*>(out);
        m_z.avail_out = static_cast<uInt>(outSize);
        const int rc = inflate(&m_z, Z_NO_FLUSH);
        consumed = inSize - m_z.avail_in;
        produced = outSize - m_z.avail_out;
        if (rc == Z_STREAM_END) {
            streamEnded = true;
            inflateReset(&m_z);
        } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
            error = m_z.msg ? m_z.msg : "zlib error " + std::to_string(rc);
            return false;
        }
        return true;
    }

private:
    z_stream m_z{};
    bool m_ready = false;
};

// bzip2, including the multi-stream files of parallel compressors.
class Bzip2Stream : public Decoder {
public:
    using Decoder::Decoder;
    ~Bzip2Stream() override {
        if (m_ready) BZ2_bzDecompressEnd(&m_bz);
    }

protected:
    bool Step(const char* in, size_t inSize, char* out, size_t outSize, size_t& consumed,
              size_t& produced, bool& streamEnded, std::string& error) override {
        if (!m_ready) {
            m_bz = {};
            if (BZ2_bzDecompressInit(&m_bz, 0, 0) != BZ_OK) {
                error = "libbz2 cannot start";
                return false;
            }
            m_ready = true;
        }
        m_bz.next_in = const_cast<char*>(in);
        m_bz.avail_in = static_cast<unsigned int>(inSize);
        m_bz.next_out = out;
        m_bz.avail_out = static_cast<unsigned int>(outSize);
        const int rc = BZ2_bzDecompress(&m_bz);
        consumed = inSize - m_bz.avail_in;
        produced = outSize - m_bz.avail_out;
        if (rc == BZ_STREAM_END) {
            streamEnded = true;
            BZ2_bzDecompressEnd(&m_bz);
            m_ready = false;
        } else if (rc != BZ_OK) {
            error = "libbz2 error " + std::to_string(rc);
            return false;
        }
        return true;
    }

private:
    bz_stream m_bz{};
    bool m_ready = false;
};

// zstd, any number of frames. The decoder's default window limit (128 MiB) bounds its
// memory whatever a file declares.
class ZstdStream : public Decoder {
public:
    explicit ZstdStream(std::unique_ptr<ByteStream> inner)
        : Decoder(std::move(inner)), m_ctx(ZSTD_createDCtx()) {}
    ~ZstdStream() override { ZSTD_freeDCtx(m_ctx); }

protected:
    bool Step(const char* in, size_t inSize, char* out, size_t outSize, size_t& consumed,
              size_t& produced, bool& streamEnded, std::string& error) override {
        if (!m_ctx) {
            error = "libzstd cannot start";
            return false;
        }
        ZSTD_inBuffer src{in, inSize, 0};
        ZSTD_outBuffer dst{out, outSize, 0};
        const size_t rc = ZSTD_decompressStream(m_ctx, &dst, &src);
        consumed = src.pos;
        produced = dst.pos;
        if (ZSTD_isError(rc)) {
            error = ZSTD_getErrorName(rc);
            return false;
        }
        streamEnded = rc == 0;
        return true;
    }

private:
    ZSTD_DCtx* m_ctx;
};

std::unique_ptr<ByteStream> Decompressed(std::unique_ptr<ByteStream> raw, const std::string& name) {
    const std::string lower = ToLower(name);
    if (IEndsWith(lower, ".gz")) return std::make_unique<GzipStream>(std::move(raw));
    if (IEndsWith(lower, ".bz2")) return std::make_unique<Bzip2Stream>(std::move(raw));
    if (IEndsWith(lower, ".zst")) return std::make_unique<ZstdStream>(std::move(raw));
    return raw;
}

}  // namespace

bool IsLogArchive(const fs::path& path) {
    return ToLower(path.extension().string()) == ".zip";
}

std::string LogInput::Name() const {
    return member.empty() ? file.filename().string() : DisplayPath().filename().string();
}

fs::path LogInput::DisplayPath() const {
    if (member.empty()) return file;
    // The member's stored path read as a path inside the archive: "..", "." and a leading
    // "/" name nothing outside it.
    std::string stored = member;
    for (char& c : stored)
        if (c == '\\') c = '/';
    fs::path inside;
    for (const std::string& part : Split(stored, '/'))
        if (!part.empty() && part != "." && part != "..") inside /= part;
    return file / inside;
}

Result<std::vector<LogInput>> ListLogInputs(const fs::path& path) {
    std::vector<LogInput> inputs;
    if (!IsLogArchive(path)) {
        // Opened once to say early what is wrong with it.
        Result<std::FILE*> f = OpenRegularFile(path);
        if (!f) return f.status();
        std::fclose(*f);
        inputs.push_back({path, {}, 0});
        return inputs;
    }
    Result<Archive> zip = OpenArchive(path);
    if (!zip) return zip.status();
    const zip_int64_t count = zip_get_num_entries(zip->get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip->get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 || !st.name)
            return Status::Io("cannot read member " + std::to_string(i) + " of " + path.string());
        const std::string name = st.name;
        if (name.empty() || name.back() == '/' || name.back() == '\\') continue;  // a directory
        inputs.push_back({path, name, static_cast<uint64_t>(i)});
    }
    return inputs;
}

Result<std::unique_ptr<ByteStream>> OpenLogStream(const LogInput& input) {
    std::unique_ptr<ByteStream> raw;
    if (input.member.empty()) {
        Result<std::FILE*> f = OpenRegularFile(input.file);
        if (!f) return f.status();
        raw = std::make_unique<FileStream>(*f, input.file);
    } else {
        Result<Archive> zip = OpenArchive(input.file);
        if (!zip) return zip.status();
        zip_file_t* member = zip_fopen_index(zip->get(), input.memberIndex, 0);
        if (!member)
            return Status::Io("cannot open member " + input.member + " of " + input.file.string() +
                              ": " + zip_strerror(zip->get()));
        raw = std::make_unique<ZipMemberStream>(std::move(*zip), member, input.member);
    }
    return Decompressed(std::move(raw), input.Name());
}

}  // namespace quill::import
