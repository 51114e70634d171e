// What the import reads: compressed logs, zip members as streams (and nothing written
// anywhere), paths that are no log file, byte-order marks, and the stored form of names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>

#include "base/ini_file.h"
#include "base/paths.h"
#include "compressed_logs.h"
#include "import/import_driver.h"
#include "site_fixture.h"
#include "store/settings.h"
#include "support/test_paths.h"

namespace quill::import {
namespace {

namespace fs = std::filesystem;
using test::Codec;
using test::ImportAs;
using test::ImportFixture;
using test::MakeZip;
using test::RecordingProgress;
using test::SiteFixture;

// Every entry below `dir`: its kind and, for a file, its bytes (a symbolic link by target).
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
    // Keys are paths relative to dir, so two snapshots of the same folder compare by layout, and
    // the map sorts them by name.
    std::map<std::string, std::string> entries;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string name = fs::relative(e.path(), dir).string();
        // The link test comes first because is_regular_file follows links, and a link to a file
        // would otherwise be recorded as its target's bytes.
        if (e.is_symlink()) {
            entries[name] = "link to " + fs::read_symlink(e.path()).string();
        } else if (e.is_regular_file()) {
            std::string data;
            // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in
            // functions that return void.
            EXPECT_TRUE(ReadFile(e.path(), data));
            entries[name] = data;
        } else {
            entries[name] = "directory";
        }
    }
    return entries;
}

std::string LogLines() {
    // Two lines that differ in second and page, so they store as two hits.
    return "pc1.provider.de - - [10/Oct/2000:13:55:36 -0700] \"GET /a.html HTTP/1.0\" 200 1\n"
           "pc1.provider.de - - [10/Oct/2000:13:55:37 -0700] \"GET /b.html HTTP/1.0\" 200 2\n";
}

// Each compressed form of combined.log, gz_inside.zip included, must give the same lines, counts
// and hits as the plain file.
TEST(ImportInputsTest, CompressedLogsImportAsThePlainFile) {
    SiteFixture plain;
    ImportResult reference = ImportAs(plain, ImportFixture("combined.log"), LogFormat::Common);
    ASSERT_TRUE(reference.ok());
    for (const char* name :
         {"combined.log.gz", "combined.log.bz2", "combined.log.zst", "gz_inside.zip"}) {
        SiteFixture f;
        // The input sits alone in its own folder, so the final snapshot of size 1 shows that
        // nothing was written beside it.
        const fs::path dir = f.root() / "in";
        fs::create_directories(dir);
        fs::copy_file(ImportFixture(name), dir / name);
        RecordingProgress progress;
        ImportSettings s = f.Settings();
        ImportResult r = ImportLogFile(f.db(), s, dir / name, progress);
        ASSERT_TRUE(r.ok()) << name << ": " << r.status.ToString();
        ASSERT_EQ(r.files.size(), 1u) << name;
        EXPECT_EQ(r.files[0].lineCount, 200) << name;  // the progress knows the total
        EXPECT_EQ(r.files[0].linesRead, 200) << name;
        EXPECT_EQ(f.Hits(), plain.Hits()) << name;
        // The bookkeeping stamps the file handed in.
        IniFile ini(f.root() / "import.ini");
        // The stamped size is the compressed file's size on disk, not the size of the 200 unpacked
        // lines.
        EXPECT_EQ(ini.ReadInteger("demo", "filesize", 0),
                  static_cast<long long>(fs::file_size(dir / name)))
            << name;
        EXPECT_EQ(ini.ReadInteger("demo", "importcount", 0), 200) << name;
        // Read again: every line a duplicate. Nothing was written beside the input.
        r = ImportLogFile(f.db(), s, dir / name, progress);
        EXPECT_EQ(r.files[0].hitsStored, 0) << name;
        // The reference counts stored hits plus duplicates, so repeats within combined.log are
        // counted too.
        EXPECT_EQ(r.files[0].duplicates,
                  reference.files[0].hitsStored + reference.files[0].duplicates)
            << name;
        EXPECT_EQ(Snapshot(dir).size(), 1u) << name;
    }
}

TEST(ImportInputsTest, ZipMembersNeverTouchTheDisk) {
    // Each case plants files beside the archive that an extraction would overwrite or follow.
    struct Case {
        const char* what;
        const char* archive;
        const char* member;
        // Runs in the archive's folder before the archive is made.
        std::function<void(const fs::path& dir)> plant;
    } cases[] = {
        {"an existing file of the member's name", "logs.zip", "access.log",
         [](const fs::path& dir) { ASSERT_TRUE(WriteFile(dir / "access.log", "keep me\n")); }},
        {"a member named like the archive itself", "same.zip", "same.zip", [](const fs::path&) {}},
        {"a planted symbolic link where a part file would go", "logs.zip", "access.log",
         [](const fs::path& dir) {
             ASSERT_TRUE(WriteFile(dir / "target.txt", "precious\n"));
             // A link under a part file's name points at target.txt, so writing through it would
             // change that file.
             fs::create_symlink(dir / "target.txt", dir / "access.log.part");
         }},
        {"a member that climbs out", "logs.zip", "../../up.log", [](const fs::path&) {}},
    };
    for (const Case& c : cases) {
        SiteFixture f;
        const fs::path dir = f.root() / "in" / "deeper";
        fs::create_directories(dir);
        c.plant(dir);
        MakeZip(dir / c.archive, {{c.member, LogLines()}});
        // Taken after the archive exists, so a difference can come only from the import.
        const auto before = Snapshot(f.root() / "in");
        ImportResult r = ImportAs(f, dir / c.archive, LogFormat::Common);
        ASSERT_TRUE(r.ok()) << c.what << ": " << r.status.ToString();
        EXPECT_EQ(r.files[0].hitsStored, 2) << c.what;
        EXPECT_EQ(Snapshot(f.root() / "in"), before) << c.what;
    }
}

// A member of many bytes of one character, produced on the fly so that the test never holds it.
struct Repeated {
    zip_uint64_t size = 0, left = 0;
};

// libzip source callback that makes the data as it is read: open resets the count, each read fills
// the buffer with 'a' and reports how many bytes it gave, and stat reports the full size up front.
zip_int64_t Repeat(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* r = static_cast<Repeated*>(state);
    switch (cmd) {
        case ZIP_SOURCE_OPEN:
            r->left = r->size;
            return 0;
        case ZIP_SOURCE_READ: {
            // With 256 MiB left and a 64 KiB request, 65536 bytes are given; once left reaches 0,
            // reads return 0, which ends the data.
            const zip_uint64_t n = std::min(len, r->left);
            std::memset(data, 'a', n);
            r->left -= n;
            return static_cast<zip_int64_t>(n);
        }
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->size = r->size;
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return 2 * sizeof(int);
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
            return 0;
        // The -1 ends the variadic list of supported commands.
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                  ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        // Any other command is reported as unsupported.
        default:
            return -1;
    }
}

// A small archive that unpacks to 256 MiB of 'a' with no line end must be read as a stream: one
// dropped line, nothing stored, nothing written.
TEST(ImportInputsTest, CompressionBombIsReadAsAStream) {
    SiteFixture f;
    const fs::path dir = f.root() / "in";
    fs::create_directories(dir);
    const fs::path archive = dir / "bomb.zip";
    {
        int err = 0;
        zip_t* z = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        ASSERT_NE(z, nullptr);
        // 256ull << 20 is 268,435,456 bytes; left starts at 0 and is set on open.
        Repeated member{256ull << 20, 0};
        zip_source_t* src = zip_source_function(z, Repeat, &member);
        ASSERT_NE(src, nullptr);
        ASSERT_GE(zip_file_add(z, "huge.log", src, 0), 0);
        // The member is compressed while zip_close writes the archive, by pulling its data through
        // Repeat.
        ASSERT_EQ(zip_close(z), 0);
    }
    // A small archive that unpacks to 256 MiB.
    EXPECT_LT(fs::file_size(archive), 2u << 20);
    const auto before = Snapshot(dir);
    ImportResult r = ImportAs(f, archive, LogFormat::Common);
    ASSERT_TRUE(r.ok()) << r.status.ToString();
    // One line with no end: dropped with its reason, never held whole.
    EXPECT_EQ(r.files[0].linesRead, 1);
    EXPECT_EQ(r.files[0].linesDropped, 1);
    ASSERT_FALSE(r.files[0].dropReasons.empty());
    EXPECT_NE(r.files[0].dropReasons[0].find("longer than"), std::string::npos);
    EXPECT_EQ(f.Count(), 0);
    EXPECT_EQ(Snapshot(dir), before);
}

// Paths that are not regular log files fail by kind with a message naming the kind; a FIFO with no
// writer would block a read, so this test ending shows it was refused without waiting on it.
TEST(ImportInputsTest, WhatCannotBeReadIsReportedByKindAndNeverWaitedFor) {
    SiteFixture f;
    const fs::path dir = f.root() / "in";
    fs::create_directories(dir / "folder.log");
    ASSERT_EQ(::mkfifo((dir / "pipe.log").c_str(), 0600), 0);
    ASSERT_TRUE(WriteFile(dir / "broken.zip", "not a zip at all"));
    const struct {
        fs::path path;
        ImportFailure failure;
        const char* says;
    } cases[] = {
        {dir / "missing.log", ImportFailure::kMissingFile, "no such file"},
        {dir / "folder.log", ImportFailure::kNotALogFile, "is a directory"},
        {dir / "pipe.log", ImportFailure::kNotALogFile, "is a named pipe (FIFO)"},
        {"/dev/zero", ImportFailure::kNotALogFile, "is a device"},
        {dir / "broken.zip", ImportFailure::kBrokenArchive, "cannot read the archive"},
    };
    for (const auto& c : cases) {
        ImportResult r = ImportAs(f, c.path, LogFormat::Common);
        EXPECT_FALSE(r.ok()) << c.path;
        EXPECT_EQ(r.failure, c.failure) << c.path;
        EXPECT_NE(r.status.message().find(c.says), std::string::npos) << r.status.message();
        // These failures come before any file is read, so no file result is made.
        EXPECT_TRUE(r.files.empty());
    }
    EXPECT_EQ(f.Count(), 0);
}

// The numbers of the pages the site's hits asked for, in order.
std::vector<int> StoredPages(SiteFixture& f) {
    std::vector<int> pages;
    // SQLite's substr counts from 1, so this casts the rest of FILE_NAME from its sixth character
    // on to an integer and sorts on it.
    auto st =
        f.db().MustPrepare("SELECT CAST(substr(FILE_NAME, 6) AS INTEGER) AS n FROM LOG ORDER BY n");
    while (st.Step()) pages.push_back(static_cast<int>(st.Int64(0)));
    return pages;
}

// Pages(0, 3) gives {0, 1, 2}.
std::vector<int> Pages(int first, int count) {
    std::vector<int> pages(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) pages[static_cast<size_t>(i)] = first + i;
    return pages;
}

// Damage found in compressed data fails the whole file: no hit of it is kept, the stored hits and
// import.ini stay as they were, and the error names the damage.
TEST(ImportInputsTest, DamagedCompressedDataKeepsNothingOfTheFile) {
    SiteFixture f;
    const fs::path good = f.root() / "good.log";
    // Fifty lines numbered from 90000, apart from the 0–2999 of the damaged files, so any hit kept
    // from those would show as a change.
    ASSERT_TRUE(WriteFile(good, test::NumberedLogLines(50, 90000)));
    ASSERT_TRUE(ImportAs(f, good, LogFormat::Common).ok());
    const std::vector<std::string> before = f.Hits();
    std::string iniBefore;
    // Saved to show that the failed imports leave the bookkeeping untouched.
    ASSERT_TRUE(ReadFile(f.root() / "import.ini", iniBefore));

    const std::string text = test::NumberedLogLines(3000);
    // The same damaged gzip bytes are used both as a file of their own and as a member inside
    // logs.zip.
    const std::string damagedGz =
        test::DamagedInTheMiddle(test::Compress(Codec::kGzip, text).bytes);
    const fs::path zip = f.root() / "logs.zip";
    MakeZip(zip, {{"inner/access.log.gz", damagedGz}});
    // A plain member whose deflated bytes in the archive are damaged: libzip's own check.
    const fs::path zipDamaged = f.root() / "damaged.zip";
    MakeZip(zipDamaged, {{"access.log", text}});
    std::string archive;
    ASSERT_TRUE(ReadFile(zipDamaged, archive));
    // Here the whole archive is damaged after zipping, so libzip meets the damage in the member's
    // deflated data.
    ASSERT_TRUE(WriteFile(zipDamaged, test::DamagedInTheMiddle(archive)));

    const struct {
        fs::path path;
        std::string bytes;  // written first, unless empty
        const char* says;
    } cases[] = {
        {f.root() / "middle.log.gz", damagedGz, "the compressed data is damaged at byte "},
        {f.root() / "bad.log.zst",
         test::DamagedInTheMiddle(test::Compress(Codec::kZstd, text).bytes),
         "the compressed data is damaged at byte "},
        {f.root() / "bad.log.bz2",
         test::DamagedInTheMiddle(test::Compress(Codec::kBzip2, text).bytes),
         "the compressed data is damaged at byte "},
        {zip, "", "the compressed data is damaged at byte "},
        {zipDamaged, "", "the member's data in the archive is damaged"},
    };
    for (const auto& c : cases) {
        // The two zip archives were written above; only the other cases write their bytes here.
        if (!c.bytes.empty()) {
            ASSERT_TRUE(WriteFile(c.path, c.bytes));
        }
        ImportResult r = ImportAs(f, c.path, LogFormat::Common);
        EXPECT_FALSE(r.ok()) << c.path;
        EXPECT_EQ(r.failure, ImportFailure::kDamagedFile) << c.path;
        EXPECT_EQ(r.status.code(), StatusCode::kInvalidArgument) << c.path;
        ASSERT_EQ(r.files.size(), 1u) << c.path;
        EXPECT_TRUE(r.files[0].damaged) << c.path;
        EXPECT_EQ(r.files[0].hitsStored, 0) << c.path;
        EXPECT_NE(r.files[0].error.find(c.says), std::string::npos) << r.files[0].error;
        // The message names the file (the member, inside an archive).
        EXPECT_NE(r.status.message().find(r.files[0].path.string()), std::string::npos)
            << r.status.message();
        EXPECT_TRUE(r.candidates.empty()) << c.path;
        EXPECT_EQ(f.Hits(), before) << c.path;
        std::string ini;
        ASSERT_TRUE(ReadFile(f.root() / "import.ini", ini));
        EXPECT_EQ(ini, iniBefore) << c.path;
    }
}

// Damage that shows only after rows were stored and committed in batches: the file on disk
// is damaged after it was counted (a log overwritten meanwhile).
TEST(ImportInputsTest, DamageFoundWhileStoringRemovesTheFilesCommittedRows) {
    class DamagingProgress : public test::RecordingProgress {
    public:
        fs::path file;
        size_t at = 0;
        void FileStarted(const std::string& name, int64_t total) override {
            RecordingProgress::FileStarted(name, total);
            std::string bytes;
            ASSERT_TRUE(ReadFile(file, bytes));
            // XOR with 0x5A changes each of the 64 bytes, since no byte XOR a nonzero value equals
            // itself.
            for (size_t i = at; i < at + 64; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
            // Written in place: the reader that is open on it sees the damage.
            std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
            out.seekp(static_cast<std::streamoff>(at));
            out.write(bytes.data() + at, 64);
        }
    };
    const struct {
        bool deferIndexes;
        int lines;
    } cases[] = {{true, 30000}, {false, 6000}};
    for (const auto& c : cases) {
        SiteFixture f;
        const fs::path good = f.root() / "good.log";
        ASSERT_TRUE(WriteFile(good, test::NumberedLogLines(50, 90000)));
        ASSERT_TRUE(ImportAs(f, good, LogFormat::Common).ok());
        const std::vector<std::string> before = f.Hits();
        const std::vector<std::string> indexes = f.IndexNames();

        const fs::path gz = f.root() / "late.log.gz";
        const std::string bytes =
            test::Compress(Codec::kGzip, test::NumberedLogLines(c.lines)).bytes;
        ASSERT_TRUE(WriteFile(gz, bytes));
        DamagingProgress progress;
        progress.file = gz;
        // Nine tenths into the compressed bytes: 100,000 bytes put the damage at byte 90,000.
        progress.at = bytes.size() * 9 / 10;
        ImportSettings s = f.Settings();
        s.batchRows = 1;  // a commit at every chance
        s.allowDeferredIndexes = c.deferIndexes;
        ImportResult r = ImportLogFile(f.db(), s, gz, progress);
        EXPECT_EQ(r.failure, ImportFailure::kDamagedFile) << c.lines;
        ASSERT_EQ(r.files.size(), 1u);
        EXPECT_TRUE(r.files[0].damaged);
        EXPECT_EQ(r.files[0].hitsStored, 0);
        // Without a committed batch the test would not show that committed rows are taken back.
        const bool committed =
            std::any_of(progress.statusLines.begin(), progress.statusLines.end(),
                        [](const std::string& l) { return l.starts_with("Commit Updates on"); });
        EXPECT_TRUE(committed) << "no batch was committed before the damage showed";
        // The site's hits and indexes are exactly as they were before the damaged file, so its
        // committed rows were removed.
        EXPECT_EQ(f.Hits(), before) << c.lines;
        EXPECT_EQ(f.IndexNames(), indexes) << c.lines;
    }
}

// A gzip or zstd log cut inside a line keeps every complete line and drops the cut one with a
// reason giving the compressed byte where the data ended.
TEST(ImportInputsTest, CompressedLogCutShortKeepsItsCompleteLines) {
    const std::string text = test::NumberedLogLines(2000);
    // The cut falls in the middle of line 1234 (counted from 0).
    size_t lineStart = 0;
    for (int i = 0; i < 1234; ++i) lineStart = text.find('\n', lineStart) + 1;
    const size_t cutInside = lineStart + 40;
    for (Codec codec : {Codec::kGzip, Codec::kZstd}) {
        SiteFixture f;
        // cutAt is the count of compressed bytes kept, and the drop reason must report that same
        // count.
        const test::Compressed whole = test::Compress(codec, text, cutInside);
        const fs::path cut = f.root() / (codec == Codec::kGzip ? "cut.log.gz" : "cut.log.zst");
        ASSERT_TRUE(WriteFile(cut, whole.bytes.substr(0, whole.cutAt)));
        ImportResult r = ImportAs(f, cut, LogFormat::Common);
        EXPECT_TRUE(r.ok()) << cut << ": " << r.status.message();
        ASSERT_EQ(r.files.size(), 1u);
        const FileResult& fr = r.files[0];
        EXPECT_EQ(fr.hitsStored, 1234) << cut;
        EXPECT_EQ(fr.linesDropped, 1) << cut;
        ASSERT_EQ(fr.dropReasons.size(), 1u) << cut;
        EXPECT_EQ(fr.dropReasons[0],
                  "line 1235: incomplete last line: the compressed data ends early, after byte " +
                      std::to_string(whole.cutAt))
            << cut;
        EXPECT_EQ(StoredPages(f), Pages(0, 1234)) << cut;

        // Cut right after a line end: every line is whole, none is dropped.
        const test::Compressed atLineEnd = test::Compress(codec, text, lineStart);
        // Same site, same file name: the shorter input reimports lines already stored.
        ASSERT_TRUE(WriteFile(cut, atLineEnd.bytes.substr(0, atLineEnd.cutAt)));
        r = ImportAs(f, cut, LogFormat::Common);
        EXPECT_TRUE(r.ok()) << cut;
        EXPECT_EQ(r.files[0].linesDropped, 0) << cut;
        // Every whole line was stored by the first import, so all 1234 are duplicates.
        EXPECT_EQ(r.files[0].duplicates, 1234) << cut;
    }
}

// A UTF-8 byte-order mark in front of the first line must change nothing, in every format, the W3C
// directive line included.
TEST(ImportInputsTest, ByteOrderMarkInEveryFormat) {
    const struct {
        const char* file;
        LogFormat format;
    } cases[] = {{"combined.log", LogFormat::Common},
                 {"w3c.log", LogFormat::W3C},
                 {"windows.log", LogFormat::Windows},
                 {"iis.log", LogFormat::IIS}};
    for (const auto& c : cases) {
        SiteFixture plain;
        ImportResult reference = ImportAs(plain, ImportFixture(c.file), c.format);
        ASSERT_TRUE(reference.ok()) << c.file;
        SiteFixture f;
        std::string text;
        ASSERT_TRUE(ReadFile(ImportFixture(c.file), text));
        const fs::path marked = f.root() / c.file;
        ASSERT_TRUE(WriteFile(marked, "\xEF\xBB\xBF" + text));
        ImportResult r = ImportAs(f, marked, c.format);
        ASSERT_TRUE(r.ok()) << c.file;
        EXPECT_EQ(r.files[0].hitsStored, reference.files[0].hitsStored) << c.file;
        EXPECT_EQ(r.files[0].linesDropped, reference.files[0].linesDropped) << c.file;
        EXPECT_EQ(f.Hits(), plain.Hits()) << c.file;
    }
}

TEST(ImportInputsTest, NeighbouringPathsAreNoDuplicates) {
    // Same visitor and second: the paths differ only after a character that once cut them.
    SiteFixture f;
    const fs::path log = f.root() / "paths.log";
    {
        std::ofstream out(log);
        // The two paths of each pair differ only after "-", a percent escape or "(", so each pair
        // is two keys.
        for (const char* path : {"/a-b.html", "/a-c.html", "/x%20y", "/x%21y", "/p(1)", "/p(2)"})
            out << "pc1.provider.de - - [10/Oct/2000:13:55:36 -0700] \"GET " << path
                << " HTTP/1.0\" 200 1\n";
    }
    ImportResult r = ImportAs(f, log, LogFormat::Common);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.files[0].hitsStored, 6);
    EXPECT_EQ(r.files[0].duplicates, 0);
    // One path from each pair is stored.
    EXPECT_EQ(f.Count("SELECT count(*) FROM LOG WHERE FILE_NAME IN ('/a-b.html', '/x%21y', "
                      "'/p(2)')"),
              3);
}

TEST(ImportInputsTest, TwoDigitYearsAndDotlessVisitors) {
    SiteFixture f;
    const fs::path iis = f.root() / "iis.log";
    // IIS dates are month/day/two-digit year: 03/20/01 is read as 2001-03-20 and 12/31/99 as
    // 1999-12-31.
    ASSERT_TRUE(
        WriteFile(iis,
                  "10.1.2.3, -, 03/20/01, 13:55:36, W3SVC1, WEB1, s, 20, 300, 4000, 200, 0, "
                  "GET, /a.html, -,\n"
                  "10.1.2.3, -, 12/31/99, 13:55:36, W3SVC1, WEB1, s, 20, 300, 4000, 200, 0, "
                  "GET, /a.html, -,\n"));
    ImportResult r = ImportAs(f, iis, LogFormat::IIS);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(f.Count("SELECT count(*) FROM LOG WHERE LOG_DATE IN ('2001-03-20', '1999-12-31')"),
              2);

    // A W3C visitor of digits without "." is not queued for look-up and has no suffix.
    SiteFixture g;
    const fs::path w3c = g.root() / "w3c.log";
    // The "#Fields" directive sets the layout; the first visitor is digits without a dot.
    ASSERT_TRUE(WriteFile(w3c,
                          "#Fields: date time c-ip cs-uri-stem\n"
                          "2001-05-06 10:00:00 12345 /a.html\n"
                          "2001-05-06 10:00:01 10.1.2.3 /a.html\n"));
    r = ImportAs(g, w3c, LogFormat::W3C);
    ASSERT_TRUE(r.ok());
    // Only the dotted address is queued for look-up.
    EXPECT_EQ(r.candidates, std::vector<std::string>{"10.1.2.3"});
    EXPECT_EQ(g.Count("SELECT count(*) FROM LOG WHERE USER_NAME = '12345' AND DOMAIN_COUNTRY = ''"),
              1);
}

TEST(ImportInputsTest, ModernPlatformsFromTheSettings) {
    for (bool modern : {true, false}) {
        SiteFixture f;
        const fs::path log = f.root() / "agents.log";
        ASSERT_TRUE(WriteFile(log,
                              "h.example.de - - [10/Oct/2000:13:55:36 -0700] \"GET / "
                              "HTTP/1.0\" 200 1 \"-\" \"Mozilla/5.0 (Linux; Android 14)\"\n"));
        // Through the workspace's settings, as `settings set ModernPlatforms 0` leaves them.
        ASSERT_TRUE(
            store::SetSettingByName(f.ws().settings(), "ModernPlatforms", modern ? "1" : "0").ok());
        ImportSettings s = f.Settings();
        RecordingProgress progress;
        ASSERT_TRUE(ImportLogFile(f.db(), s, log, progress).ok());
        EXPECT_EQ(f.Count(std::string("SELECT count(*) FROM LOG WHERE PLATFORM = '") +
                          (modern ? "Android" : "Linux") + "'"),
                  1);
    }
}

}  // namespace
}  // namespace quill::import
