/*
 * Builds test logs and compressed copies of them: numbered combined-format lines, gzip and zstd
 * streams that can be flushed at a chosen byte of the text, one-shot bzip2, corrupted copies and
 * zip archives. Compress dispatches to one codec helper; the streaming helpers record in cutAt how
 * many output bytes precede the rest of the stream, so a test can write a file that ends right
 * after the flushed part. Library failures throw std::runtime_error, and zip failures end the
 * calling test through gtest assertions.
 */
#include "compressed_logs.h"

#include <bzlib.h>
#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>
#include <zstd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fmt/format.h>

namespace quill::test {

namespace {

Compressed Gzip(const std::string& text, size_t flushAfter) {
    z_stream z{};
    // Window bits 15 + 16 make zlib write a gzip header and trailer instead of a zlib wrapper.
    if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    Compressed out;
    std::string buffer(1 << 16, '\0');
    // Feeds one span and drains output 64 KiB at a time, repeating while the buffer came back full
    // and, under Z_FINISH, until the stream end has been written.
    auto run = [&](const char* data, size_t size, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        z.avail_in = static_cast<uInt>(size);
        int rc = Z_OK;
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer.data());
            z.avail_out = static_cast<uInt>(buffer.size());
            rc = deflate(&z, flush);
            out.bytes.append(buffer.data(), buffer.size() - z.avail_out);
        } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    };
    if (flushAfter > 0) {
        // A sync flush pushes out all input so far on a byte boundary, so the first cutAt bytes
        // decompress to exactly the first flushAfter bytes of the text.
        run(text.data(), flushAfter, Z_SYNC_FLUSH);
        out.cutAt = out.bytes.size();
    }
    run(text.data() + flushAfter, text.size() - flushAfter, Z_FINISH);
    deflateEnd(&z);
    return out;
}

Compressed Zstd(const std::string& text, size_t flushAfter) {
    ZSTD_CCtx* ctx = ZSTD_createCCtx();
    // The frame carries a content checksum, so damage is also caught when the frame is checked.
    ZSTD_CCtx_setParameter(ctx, ZSTD_c_checksumFlag, 1);
    Compressed out;
    std::string buffer(ZSTD_CStreamOutSize(), '\0');
    auto run = [&](const char* data, size_t size, ZSTD_EndDirective mode) {
        ZSTD_inBuffer in{data, size, 0};
        size_t left = 0;
        do {
            ZSTD_outBuffer o{buffer.data(), buffer.size(), 0};
            // The return value is what is still buffered to flush; the loop stops only when that
            // is zero and all input has been consumed.
            left = ZSTD_compressStream2(ctx, &o, &in, mode);
            if (ZSTD_isError(left)) throw std::runtime_error(ZSTD_getErrorName(left));
            out.bytes.append(buffer.data(), o.pos);
        } while (left != 0 || in.pos < in.size);
    };
    if (flushAfter > 0) {
        run(text.data(), flushAfter, ZSTD_e_flush);
        out.cutAt = out.bytes.size();
    }
    run(text.data() + flushAfter, text.size() - flushAfter, ZSTD_e_end);
    ZSTD_freeCCtx(ctx);
    return out;
}

Compressed Bzip2(const std::string& text) {
    // bzip2 never needs more than 1% + 600 bytes beyond its input.
    std::string bytes(text.size() + text.size() / 100 + 601, '\0');
    auto size = static_cast<unsigned int>(bytes.size());
    if (BZ2_bzBuffToBuffCompress(bytes.data(), &size, const_cast<char*>(text.data()),
                                 static_cast<unsigned int>(text.size()), 9, 0, 0) != BZ_OK)
        throw std::runtime_error("BZ2_bzBuffToBuffCompress");
    // The library has written the real compressed length into size; cutAt stays 0, as bzip2 has no
    // flush point here.
    bytes.resize(size);
    return {bytes, 0};
}

}  // namespace

std::string NumberedLogLines(int count, int first) {
    std::string text;
    for (int i = first; i < first + count; ++i)
        text += fmt::format(
            "10.{}.{}.{} - - [10/Oct/2023:{:02}:{:02}:{:02} +0000] \"GET /page{}.html HTTP/1.1\" "
            "200 {} \"https://www.example.org/from{}\" \"Mozilla/5.0 (X11; Linux x86_64)\"\n",
            (i >> 16) & 255, (i >> 8) & 255, i & 255, (i / 3600) % 24, (i / 60) % 60, i % 60, i,
            1000 + i, i % 7);
    return text;
}

Compressed Compress(Codec codec, const std::string& text, size_t flushAfter) {
    switch (codec) {
        case Codec::kGzip:
            return Gzip(text, flushAfter);
        case Codec::kZstd:
            return Zstd(text, flushAfter);
        case Codec::kBzip2:
            if (flushAfter > 0) throw std::invalid_argument("no flush point for bzip2");
            return Bzip2(text);
    }
    throw std::invalid_argument("codec");
}

std::string DamagedInTheMiddle(std::string bytes) {
    // The 64 bytes start at the midpoint; the key 0x5A + i is nonzero for every i below 64, so
    // each XOR changes its byte.
    const size_t at = bytes.size() / 2;
    if (bytes.size() < at + 64) throw std::invalid_argument("too short to damage");
    // Bytes that differ from the ones they replace, whatever those were.
    for (size_t i = 0; i < 64; ++i) bytes[at + i] = static_cast<char>(bytes[at + i] ^ (0x5A + i));
    return bytes;
}

void MakeZip(const std::filesystem::path& path,
             const std::vector<std::pair<std::string, std::string>>& members) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    for (const auto& [name, text] : members) {
        // zip_source_buffer with freep 1 takes the malloc'd copy and frees it, and the copy keeps
        // the data alive until zip_close writes the archive.
        char* copy = static_cast<char*>(std::malloc(text.size() + 1));
        std::memcpy(copy, text.data(), text.size());
        zip_source_t* src = zip_source_buffer(z, copy, text.size(), 1);
        ASSERT_NE(src, nullptr);
        ASSERT_GE(zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8), 0);
    }
    // The members are read and the archive written only at zip_close, so its result shows whether
    // the file was made.
    ASSERT_EQ(zip_close(z), 0);
}

}  // namespace quill::test
