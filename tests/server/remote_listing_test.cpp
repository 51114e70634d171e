/*
 * Checks ParseListLine and ParseListing against Unix ls-style and Windows DIR-style directory
 * lines. kToday is fixed, so dates without a year resolve the same on every run. ParseListLine
 * turns one line into a RemoteEntry of kind, name, size and optional modification time.
 * ParseListing splits a whole listing and drops total and blank lines. IsSubdirectory decides
 * which entries become tree nodes.
 */
#include "server/remote_listing.h"

#include <gtest/gtest.h>

namespace quill::server {
namespace {

// Fixed reference date for Unix times that carry no year. With today as 2026-03-10, Dec 30
// resolves to 2025, while Mar 11, tomorrow, stays in 2026.
const Date kToday{2026, 3, 10};

struct Case {
    const char* line;
    EntryKind kind;
    const char* name;
    int64_t size;
    const char* when;  // "YYYY-MM-DD HH:MM:SS", "" for none
};

// Renders the optional modification time in the same form as Case::when, so an entry with no time
// compares equal to the empty string.
std::string When(const RemoteEntry& e) {
    if (!e.modified) return "";
    return e.modified->date.ToString() + " " + e.modified->time.ToString();
}

TEST(RemoteListing, ParsesUnixAndWindowsLines) {
    const Case cases[] = {
        {"drwxr-xr-x   2 web  web      4096 Mar  1 10:15 logs", EntryKind::kDirectory, "logs", 4096,
         "2026-03-01 10:15:00"},
        {"-rw-r--r--   1 web  web  5000000000 Dec 24  2025 access log.txt", EntryKind::kFile,
         "access log.txt", 5000000000, "2025-12-24 00:00:00"},
        // A time without a year later than tomorrow is last year's.
        {"-rw-r--r--   1 web  web       120 Dec 30 23:59 old.log", EntryKind::kFile, "old.log", 120,
         "2025-12-30 23:59:00"},
        {"-rw-r--r--   1 web  web       120 Mar 11 08:00 tomorrow.log", EntryKind::kFile,
         "tomorrow.log", 120, "2026-03-11 08:00:00"},
        {"lrwxrwxrwx   1 web  web        11 Mar  1 10:15 current -> logs/2026", EntryKind::kLink,
         "current", 11, "2026-03-01 10:15:00"},
        // No group column.
        {"-rw-r--r--   1 web       77 Feb  2  2024 short.log", EntryKind::kFile, "short.log", 77,
         "2024-02-02 00:00:00"},
        {"03-01-26  10:15AM       <DIR>          W3SVC1", EntryKind::kDirectory, "W3SVC1", 0,
         "2026-03-01 10:15:00"},
        {"12-31-1999  12:05PM              1234 ex991231.log", EntryKind::kFile, "ex991231.log",
         1234, "1999-12-31 12:05:00"},
        {"03-01-26  12:30AM                 9 midnight.log", EntryKind::kFile, "midnight.log", 9,
         "2026-03-01 00:30:00"},
        {"something the parser cannot read", EntryKind::kUnparsed,
         "something the parser cannot read", 0, ""},
    };
    // Every line must parse to some entry, even unreadable text, which comes back as kUnparsed
    // with the whole line as its name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto e = ParseListLine(c.line, kToday);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->kind, c.kind);
        EXPECT_EQ(e->name, c.name);
        EXPECT_EQ(e->size, c.size);
        EXPECT_EQ(When(*e), c.when);
    }
}

TEST(RemoteListing, SkipsTotalsAndBlankLines) {
    // The lines end in CRLF, and the expected name "x" shows that the carriage return is not kept
    // in the name.
    auto entries = ParseListing("total 8\r\n\r\n-rw-r--r-- 1 a b 1 Mar  1 10:15 x\r\n", kToday);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "x");
}

TEST(RemoteListing, DotAndDotDotAreNeverTreeNodes) {
    auto entries = ParseListing(
        "drwxr-xr-x 2 a b 4096 Mar  1 10:15 .\n"
        "drwxr-xr-x 2 a b 4096 Mar  1 10:15 ..\n"
        "drwxr-xr-x 2 a b 4096 Mar  1 10:15 logs\n"
        "-rw-r--r-- 1 a b 10 Mar  1 10:15 index.html\n",
        kToday);
    std::vector<std::string> nodes;
    // The . and .. entries are directories by their d flag but name the folder itself and its
    // parent, so IsSubdirectory must reject them as well as the plain file.
    for (const auto& e : entries)
        if (IsSubdirectory(e)) nodes.push_back(e.name);
    EXPECT_EQ(nodes, std::vector<std::string>{"logs"});
}

}  // namespace
}  // namespace quill::server
