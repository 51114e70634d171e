/*
 * Checks that OpenLogStream gives the same bytes as the plain fixture for plain, gzip, bzip2 and
 * zstd logs, and for a compressed member of a zip archive found by ListLogInputs. Every read loops
 * on ByteStream::Read until it returns zero. Archive member paths must stay under the archive. A
 * truncated compressed file ends early, with CutShortAt giving the cut offset, while corrupted
 * bytes give kInvalidArgument. Directories, pipes and devices are refused with a named reason, and
 * a leading byte order mark is never part of the first line.
 */
#include "import/log_stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <optional>

#include "base/paths.h"
#include "import/line_reader.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace quill::import {
namespace {

namespace fs = std::filesystem;

fs::path Fixture(const std::string& name) {
    return test::DataDir() / "import" / name;
}

// Returns the first failing status from opening or reading. Otherwise it returns all bytes read
// once Read yields zero.
Result<std::string> ReadWhole(const LogInput& input) {
    Result<std::unique_ptr<ByteStream>> stream = OpenLogStream(input);
    if (!stream) return stream.status();
    std::string all;
    // An odd buffer size, so that codec output and reads do not line up.
    std::vector<char> buf(4093);
    for (;;) {
        Result<size_t> n = (*stream)->Read(buf.data(), buf.size());
        if (!n) return n.status();
        if (*n == 0) return all;
        all.append(buf.data(), *n);
    }
}

// This is the reference text that every decoded variant must equal.
std::string Plain() {
    std::string text;
    EXPECT_TRUE(ReadFile(Fixture("combined.log"), text));
    return text;
}

TEST(LogStreamTest, CompressedLogsReadAsThePlainFile) {
    for (const char* name :
         {"combined.log", "combined.log.gz", "combined.log.bz2", "combined.log.zst"}) {
        Result<std::vector<LogInput>> inputs = ListLogInputs(Fixture(name));
        ASSERT_TRUE(inputs.ok()) << name << ": " << inputs.status().ToString();
        ASSERT_EQ(inputs->size(), 1u);
        Result<std::string> text = ReadWhole(inputs->front());
        ASSERT_TRUE(text.ok()) << name << ": " << text.status().ToString();
        EXPECT_EQ(*text, Plain()) << name;
        // CountLines on a LogInput must see, through the decoder, the same 200 lines that the
        // plain file holds.
        EXPECT_EQ(*LineReader::CountLines(inputs->front()), 200) << name;
    }
}

TEST(LogStreamTest, ZipMemberThatIsCompressed) {
    Result<std::vector<LogInput>> inputs = ListLogInputs(Fixture("gz_inside.zip"));
    ASSERT_TRUE(inputs.ok()) << inputs.status().ToString();
    ASSERT_EQ(inputs->size(), 1u);
    const LogInput& member = inputs->front();
    EXPECT_EQ(member.member, "logs/combined.log.gz");
    EXPECT_EQ(member.Name(), "combined.log.gz");
    // DisplayPath joins the archive path with the member's stored path, taken one component at a
    // time.
    EXPECT_EQ(member.DisplayPath(), Fixture("gz_inside.zip") / "logs" / "combined.log.gz");
    Result<std::string> text = ReadWhole(member);
    ASSERT_TRUE(text.ok()) << text.status().ToString();
    EXPECT_EQ(*text, Plain());
}

TEST(LogStreamTest, MemberPathsNameNothingOutsideTheArchive) {
    const fs::path zip = "/logs/a.zip";
    const struct {
        const char* stored;
        const char* inside;
    } cases[] = {{"../../escape.log", "escape.log"},
                 {"/etc/passwd", "etc/passwd"},
                 {"a\\..\\b.log", "a/b.log"},
                 {"./x/./y.log", "x/y.log"}};
    for (const auto& c : cases)
        EXPECT_EQ((LogInput{zip, c.stored, 0}.DisplayPath()), zip / c.inside) << c.stored;
}

TEST(LogStreamTest, GzipOfSeveralMembers) {
    test::TempDir dir;
    const fs::path path = dir / "two.log.gz";
    for (const char* part : {"first line\n", "second line\n"}) {
        // Opening with "ab" appends a second complete gzip member after the first. The reader must
        // go on into it rather than stop where the first member ends.
        gzFile gz = gzopen(path.c_str(), "ab");
        ASSERT_NE(gz, nullptr);
        gzputs(gz, part);
        gzclose(gz);
    }
    // An empty member names the file itself rather than an entry inside an archive.
    Result<std::string> text = ReadWhole({path, {}, 0});
    ASSERT_TRUE(text.ok()) << text.status().ToString();
    EXPECT_EQ(*text, "first line\nsecond line\n");
}

TEST(LogStreamTest, CutShortIsAnEndAndDamageAnError) {
    test::TempDir dir;
    for (const char* name : {"combined.log.gz", "combined.log.bz2", "combined.log.zst"}) {
        std::string data;
        ASSERT_TRUE(ReadFile(Fixture(name), data));
        const fs::path cut = dir / name;
        // Keeps half of the compressed bytes, so the decoder runs out in mid-stream. For example,
        // a 10000-byte file is cut to 5000 bytes, and CutShortAt must then report 5000.
        const size_t half = data.size() / 2;
        ASSERT_TRUE(WriteFile(cut, data.substr(0, half)));
        // Cut short: what decompresses is the start of the log, and the stream says where it
        // stopped.
        Result<std::unique_ptr<ByteStream>> stream = OpenLogStream({cut, {}, 0});
        ASSERT_TRUE(stream.ok());
        std::string text;
        std::vector<char> buf(4093);
        for (;;) {
            Result<size_t> n = (*stream)->Read(buf.data(), buf.size());
            ASSERT_TRUE(n.ok()) << name << ": " << n.status().ToString();
            if (*n == 0) break;
            text.append(buf.data(), *n);
        }
        // The decoded text must be a prefix of the plain log and strictly shorter than it.
        EXPECT_EQ(text, Plain().substr(0, text.size())) << name;
        EXPECT_LT(text.size(), Plain().size()) << name;
        EXPECT_EQ((*stream)->CutShortAt(), std::optional<uint64_t>(half)) << name;

        // Flipping two bytes at the former cut point leaves a file of full length whose contents
        // the codec cannot decode. The error message must name the byte.
        data[half] ^= 0x55;
        data[half + 1] ^= 0x55;
        ASSERT_TRUE(WriteFile(cut, data));
        Result<std::string> damaged = ReadWhole({cut, {}, 0});
        ASSERT_FALSE(damaged.ok()) << name;
        EXPECT_EQ(damaged.status().code(), StatusCode::kInvalidArgument) << name;
        EXPECT_NE(damaged.status().message().find("damaged at byte "), std::string::npos)
            << damaged.status().message();
        // The line reader reports it too, instead of a short file read through.
        LineReader reader;
        ASSERT_TRUE(reader.Open(cut).ok());
        std::string_view line;
        while (reader.Next(line)) {
        }
        // error() keeps the stream failure after Next has returned false, so the caller can tell
        // damage from a normal end.
        EXPECT_EQ(reader.error().code(), StatusCode::kInvalidArgument) << name;
    }
}

TEST(LogStreamTest, WhatIsNoLogFileIsNamed) {
    test::TempDir dir;
    fs::create_directories(dir / "folder.log");
    // There are two FIFOs, with different extensions, so that both the plain path and the archive
    // path must refuse a pipe.
    ASSERT_EQ(::mkfifo((dir / "pipe.log").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir / "pipe.zip").c_str(), 0600), 0);
    const struct {
        fs::path path;
        StatusCode code;
        const char* says;
    } cases[] = {
        {dir / "missing.log", StatusCode::kNotFound, "no such file"},
        {dir / "folder.log", StatusCode::kInvalidArgument, "is a directory"},
        // Nobody writes to the pipes: opening them must not wait for a writer.
        {dir / "pipe.log", StatusCode::kInvalidArgument, "is a named pipe (FIFO)"},
        {dir / "pipe.zip", StatusCode::kInvalidArgument, "is a named pipe (FIFO)"},
        {"/dev/null", StatusCode::kInvalidArgument, "is a device"},
    };
    // Each path must be refused both when listed and when opened directly.
    for (const auto& c : cases) {
        Result<std::vector<LogInput>> inputs = ListLogInputs(c.path);
        ASSERT_FALSE(inputs.ok()) << c.path;
        EXPECT_EQ(inputs.status().code(), c.code) << c.path;
        EXPECT_NE(inputs.status().message().find(c.says), std::string::npos)
            << inputs.status().message();
        EXPECT_FALSE(OpenLogStream({c.path, {}, 0}).ok()) << c.path;
    }
}

TEST(LogStreamTest, ByteOrderMarkIsNoPartOfTheFirstLine) {
    test::TempDir dir;
    const fs::path path = dir / "bom.log";
    ASSERT_TRUE(WriteFile(path, "\xEF\xBB\xBF#Fields: date\r\nx\r\n"));
    LineReader reader;
    ASSERT_TRUE(reader.Open(path).ok());
    std::string_view line;
    ASSERT_TRUE(reader.Next(line));
    EXPECT_EQ(line, "#Fields: date");
    // Rewind must skip the mark again, not only on the first open.
    ASSERT_TRUE(reader.Rewind().ok());
    ASSERT_TRUE(reader.Next(line));
    EXPECT_EQ(line, "#Fields: date");
    EXPECT_EQ(*LineReader::CountLines(path), 2);
    // A mark alone is an empty file.
    ASSERT_TRUE(WriteFile(path, "\xEF\xBB\xBF"));
    EXPECT_EQ(*LineReader::CountLines(path), 0);
}

}  // namespace
}  // namespace quill::import
