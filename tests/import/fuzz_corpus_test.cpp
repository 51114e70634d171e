// Replays the committed fuzzing corpus through the line parsers (the inputs that once found
// faults stay here as cases).
#include <gtest/gtest.h>

#include "base/paths.h"
#include "import/classify.h"
#include "import/line_parsers.h"
#include "support/test_paths.h"

namespace quill::import {
namespace {

// Walks each parsed format in the store's format table and feeds every file in the corpus folder
// of that format's name through a fresh parser, one line at a time; a line passes when parsing
// returns, and any hit must keep its file name, file type and referrer within their sizes.
TEST(FuzzCorpusTest, EveryInputParses) {
    int inputs = 0;
    for (const store::LogFormatRow& t : store::kLogFormats) {
        // Formats that are not parsed line by line have no corpus folder and are passed over.
        if (!store::IsParsedFormat(t.format)) continue;
        const auto dir = test::SourceDir() / "fuzz" / "corpus" / t.name;
        // A missing folder fails the test instead of letting a format pass with no input.
        ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            std::string data;
            ASSERT_TRUE(ReadFile(entry.path(), data));
            auto parser = MakeLineParser(t.format);
            std::string_view input(data);
            RawHit hit;
            std::string reason;
            while (!input.empty()) {
                // Cutting at either "\r" or "\n" turns a CRLF pair into a line and an empty line,
                // so the parsers see empty lines too; npos takes the rest as the last line.
                size_t end = input.find_first_of("\r\n");
                if (parser->Parse(input.substr(0, end), hit, reason) == LineKind::Hit) {
                    EXPECT_LE(hit.fileName.size(), kFileNameSize) << entry.path();
                    EXPECT_LE(hit.fileType.size(), kFileTypeSize) << entry.path();
                    EXPECT_LE(hit.referrer.size(), kReferrerSize) << entry.path();
                }
                if (end == std::string_view::npos) break;
                input.remove_prefix(end + 1);
            }
            ++inputs;
        }
    }
    // Guards against an empty corpus passing the test without parsing anything.
    EXPECT_GT(inputs, 0);
}

}  // namespace
}  // namespace quill::import
