// The raw log view's line index and model: every line ending, block boundaries, large files.
#include <QSignalSpy>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "app/rawlog/line_index.h"
#include "app/rawlog/raw_log_model.h"
#include "support/temp_dir.h"

namespace quill::app::test {
namespace {

// Scans `text` in blocks of `block` bytes and reads every line back.
std::vector<std::string> Lines(const std::string& text, size_t block) {
    // The scanner sees the text only in slices of `block` bytes, each with its absolute offset, so
    // a line or a CR LF pair can be split between two Feed calls; Finish gets the total length,
    // and the cases below expect a last line without a break to still count.
    LineScanner scanner;
    for (size_t at = 0; at < text.size(); at += block)
        scanner.Feed(std::string_view(text).substr(at, block), static_cast<int64_t>(at));
    scanner.Finish(static_cast<int64_t>(text.size()));
    std::vector<std::string> lines;
    // Each line is cut back out of the original text through the checkpoints alone, so every
    // expected string checks both the line count and where each line starts and ends.
    for (int64_t i = 0; i < scanner.Lines(); ++i)
        lines.emplace_back(LineAt(text, scanner.Checkpoints(), i));
    return lines;
}

TEST(LineIndex, EveryLineEndingInEveryBlockSize) {
    using V = std::vector<std::string>;
    struct {
        const char* name;
        std::string text;
        V lines;
    } cases[] = {
        {"empty", "", {}},
        {"no final break", "a\nbb", {"a", "bb"}},
        {"final break adds no line", "a\nbb\n", {"a", "bb"}},
        {"CR LF", "a\r\nbb\r\n", {"a", "bb"}},
        {"lone CR", "a\rbb\rc", {"a", "bb", "c"}},
        {"empty lines", "\n\r\n\n", {"", "", ""}},
        {"mixed", "a\r\n\rb\nc", {"a", "", "b", "c"}},
    };
    // Small blocks put breaks on block edges: "a\r\nbb\r\n" in blocks of 2 is fed as "a\r", "\nb",
    // "b\r", "\n", and the CR ending one block with the LF opening the next must still make one
    // break, giving "a", "bb" and not an extra empty line; 64 is longer than every text, so it
    // covers the single-block case.
    for (const auto& c : cases)
        for (size_t block : {1, 2, 3, 64})
            EXPECT_EQ(Lines(c.text, block), c.lines) << c.name << " in blocks of " << block;
}

TEST(LineIndex, LinesBetweenCheckpointsAndTheLongestLine) {
    std::string text;
    // Odd numbers end in CR LF and even ones in LF, so both endings alternate through all 1000
    // lines, and blocks of 7 bytes end at shifting places within them.
    for (int i = 0; i < 1000; ++i) text += std::to_string(i) + (i % 2 ? "\r\n" : "\n");
    const auto lines = Lines(text, 7);
    ASSERT_EQ(lines.size(), 1000u);
    // 0 and 999 are the first and last lines; 63, 64, 65, 127 and 128 sit on either side of
    // multiples of 64.
    for (int i : {0, 63, 64, 65, 127, 128, 999}) EXPECT_EQ(lines[size_t(i)], std::to_string(i));

    LineScanner scanner;
    // "x\nlongest\nyy" is 12 bytes, hence Finish(12); the longest line is "longest" at 7, so the
    // break after it is not counted in its length.
    scanner.Feed("x\nlongest\nyy", 0);
    scanner.Finish(12);
    EXPECT_EQ(scanner.LongestLine(), 7);
}

TEST(RawLogModel, OpensIndexesAndCloses) {
    quill::test::TempDir dir;
    const auto file = dir.path() / "access.log";
    {
        // Binary mode writes each "\r\n" byte for byte, so the file holds CR LF endings on every
        // platform.
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < 5000; ++i) out << "line " << i << "\r\n";
    }
    RawLogModel model;
    // The spy is attached before Open so that no indexChanged emission from opening or indexing is
    // missed.
    QSignalSpy changed(&model, &RawLogModel::indexChanged);
    QString error;
    ASSERT_TRUE(model.Open(QString::fromStdString(file.string()), &error));
    // Open may return while indexing still runs; after WaitForIndex, Indexing reports false and
    // the counts are final.
    model.WaitForIndex();
    EXPECT_FALSE(model.Indexing());
    EXPECT_EQ(model.LineCount(), 5000);
    EXPECT_EQ(model.rowCount(), 5000);
    EXPECT_EQ(model.Line(0), "line 0");
    EXPECT_EQ(model.Line(4999), "line 4999");
    EXPECT_EQ(model.data(model.index(130), Qt::DisplayRole).toString(), "line 130");
    EXPECT_GE(changed.count(), 1);

    // A file that cannot be opened leaves the one shown.
    EXPECT_FALSE(model.Open(QString::fromStdString((dir.path() / "missing").string()), &error));
    // The refusal comes with a message in `error`, while the count still shows the 5000 lines
    // already open.
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(model.LineCount(), 5000);

    model.Close();
    EXPECT_FALSE(model.IsOpen());
    // After Close the model reports no rows, so any attached view empties.
    EXPECT_EQ(model.rowCount(), 0);
}

}  // namespace
}  // namespace quill::app::test
