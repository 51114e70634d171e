// `quillorbit import` of compressed logs that are damaged or cut short, run as the program:
// a damaged one keeps none of its hits, says once where the damage is and is not recorded in
// import.ini; one cut short keeps its complete lines.
#include <gtest/gtest.h>

#include "base/paths.h"
#include "compressed_logs.h"
#include "store/sqlite_db.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using test::Codec;

// Runs the built program against a workspace in a temporary directory; SetUp adds the site "demo"
// that every import names.
class DamagedLogsCli : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Quill({"sites", "add", "demo", "--http", "www.site.example", "--ftp",
                         "ftp.site.example", "--user", "u"})
                      .exitCode,
                  0);
    }
    test::ProgramResult Quill(std::vector<std::string> args) const {
        // Prepends the workspace option so each run uses this fixture's directory.
        args.insert(args.begin(), {"--workspace", (m_dir / "ws").string()});
        return test::RunProgram(args);
    }
    test::ProgramResult Import(const fs::path& file) const {
        return Quill({"import", "--site", "demo", "--format", "common", file.string()});
    }
    // Gives -1 when the site's database cannot be opened or counted, so a missing database never
    // matches an expected count.
    int64_t Rows() const {
        auto db = store::Database::Open(m_dir / "ws" / "Data" / "demo" / "log.dat", true);
        if (!db) return -1;
        return db->QueryInt("SELECT count(*) FROM LOG").value_or(-1);
    }
    std::string ImportIni() const {
        std::string text;
        ReadFile(m_dir / "ws" / "import.ini", text);
        return text;
    }
    // Restarts one byte past each match, so overlapping occurrences are counted too.
    static size_t Occurrences(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

    test::TempDir m_dir;
};

TEST_F(DamagedLogsCli, DamagedFilesKeepNoHitsAndSaySoOnce) {
    const fs::path good = m_dir / "good.log";
    // Lines numbered from 50000, unlike the 3000 lines of the damaged files, which start at 0.
    ASSERT_TRUE(WriteFile(good, test::NumberedLogLines(100, 50000)));
    ASSERT_EQ(Import(good).exitCode, 0);
    const int64_t rowsBefore = Rows();
    ASSERT_EQ(rowsBefore, 100);
    const std::string iniBefore = ImportIni();
    ASSERT_NE(iniBefore.find("good.log"), std::string::npos) << iniBefore;

    const std::string text = test::NumberedLogLines(3000);
    // The same damaged gzip goes to a file of its own and into the zip, so both paths meet the
    // same damage.
    const std::string damagedGz =
        test::DamagedInTheMiddle(test::Compress(Codec::kGzip, text).bytes);
    const fs::path middleGz = m_dir / "middle.log.gz";
    const fs::path badZst = m_dir / "bad.log.zst";
    const fs::path zip = m_dir / "logs.zip";
    ASSERT_TRUE(WriteFile(middleGz, damagedGz));
    ASSERT_TRUE(
        WriteFile(badZst, test::DamagedInTheMiddle(test::Compress(Codec::kZstd, text).bytes)));
    test::MakeZip(zip, {{"access.log.gz", damagedGz}});

    const struct {
        fs::path file;
        fs::path named;  // what the message names
    } cases[] = {{middleGz, middleGz}, {badZst, badZst}, {zip, zip / "access.log.gz"}};
    for (const auto& c : cases) {
        const test::ProgramResult r = Import(c.file);
        EXPECT_EQ(r.exitCode, 1) << c.file << "\n" << r.out << r.err;
        EXPECT_EQ(Rows(), rowsBefore) << c.file;
        EXPECT_EQ(ImportIni(), iniBefore) << c.file;
        // One message, naming the file and where the damage was found.
        EXPECT_EQ(Occurrences(r.err, "quillorbit: "), 1u) << r.err;
        EXPECT_EQ(Occurrences(r.err, "damaged at byte "), 1u) << r.err;
        EXPECT_NE(r.err.find("quillorbit: " + c.named.string() +
                             ": the compressed data is damaged at byte "),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.out.find("0 hits stored"), std::string::npos) << r.out;
    }
}

TEST_F(DamagedLogsCli, LogsCutShortKeepTheirCompleteLines) {
    const std::string text = test::NumberedLogLines(1000);
    size_t lineStart = 0;
    for (int i = 0; i < 600; ++i) lineStart = text.find('\n', lineStart) + 1;
    for (Codec codec : {Codec::kGzip, Codec::kZstd}) {
        const test::Compressed whole = test::Compress(codec, text, lineStart + 25);
        const fs::path cut = m_dir / (codec == Codec::kGzip ? "cut.log.gz" : "cut.log.zst");
        // Only the bytes up to the flush point are written, so the stream ends early without its
        // end marker.
        ASSERT_TRUE(WriteFile(cut, whole.bytes.substr(0, whole.cutAt)));
        const test::ProgramResult r = Import(cut);
        EXPECT_EQ(r.exitCode, 0) << cut << "\n" << r.out << r.err;
        // The same 600 lines from both files: the second finds them stored.
        EXPECT_EQ(Rows(), 600) << cut;
        EXPECT_NE(r.out.find("1 lines dropped"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("dropped line 601: incomplete last line: the compressed data ends "
                             "early, after byte " +
                             std::to_string(whole.cutAt)),
                  std::string::npos)
            << r.out;
        // A file cut short still counts as imported and is recorded by name.
        EXPECT_NE(ImportIni().find(cut.filename().string()), std::string::npos);
    }
}

}  // namespace
}  // namespace quill
