/*
 * Checks IniFile against real files in a temporary directory. Reads fall back to the given
 * defaults, and section and key names match in any letter case. A write changes only its own line
 * or appends a new section at the end. A write holding a line break or a zero byte is refused and
 * leaves the file as it was. The last test expects a write from one object to keep keys that
 * another object on the same path wrote in between.
 */
#include "base/ini_file.h"

#include <gtest/gtest.h>

#include "base/paths.h"
#include "support/temp_dir.h"

namespace quill {
namespace {

TEST(IniFile, MissingFileGivesDefaults) {
    test::TempDir dir;
    IniFile ini(dir / "none.ini");
    EXPECT_EQ(ini.ReadString("settings", "x", "def"), "def");
    EXPECT_EQ(ini.ReadInteger("settings", "n", 4), 4);
    EXPECT_TRUE(ini.ReadBool("settings", "b", true));
    // Reading a file that is not there must not create it.
    EXPECT_FALSE(FileExists(dir / "none.ini"));
}

TEST(IniFile, SectionsAndKeysIgnoreLetterCase) {
    test::TempDir dir;
    WriteFile(dir / "a.ini", "[Settings]\nDontDoUnResolved=0\nDnsTimeout = 9\n");
    IniFile ini(dir / "a.ini");
    EXPECT_FALSE(ini.ReadBool("settings", "DontDoUnresolved", true));
    // The line reads "DnsTimeout = 9", with spaces around the equals sign, yet the key still
    // matches and its value reads as 9.
    EXPECT_EQ(ini.ReadInteger("SETTINGS", "dnstimeout", 4), 9);
}

TEST(IniFile, WritingOneKeyKeepsEverythingElse) {
    test::TempDir dir;
    WriteFile(dir / "a.ini", "; comment\n[one]\na=1\nb=2\n\n[two]\nc=3\n");
    IniFile ini(dir / "a.ini");
    ASSERT_TRUE(ini.WriteString("ONE", "B", "20"));
    ASSERT_TRUE(ini.WriteBool("three", "flag", true));
    std::string text;
    ASSERT_TRUE(ReadFile(dir / "a.ini", text));
    // The comment and the blank line survive, b is replaced where it stood, and the new section
    // three is appended after the last line, with a bool written as 1.
    EXPECT_EQ(text, "; comment\n[one]\na=1\nb=20\n\n[two]\nc=3\n[three]\nflag=1\n");
    IniFile again(dir / "a.ini");
    EXPECT_EQ(again.ReadString("one", "a"), "1");
    EXPECT_EQ(again.ReadString("two", "c"), "3");
    EXPECT_TRUE(again.ReadBool("three", "flag", false));
}

TEST(IniFile, NothingWithALineBreakIsWritten) {
    test::TempDir dir;
    WriteFile(dir / "a.ini", "[one]\na=1\n");
    IniFile ini(dir / "a.ini");
    // Each of these would add a line or a section if it were written: CR LF in a value, LF in a
    // key, LF in a section name, and a zero byte in a value. The file text afterwards proves
    // nothing reached the disk.
    EXPECT_FALSE(ini.WriteString("one", "a", "2\r\n[two]\r\nb=3"));
    EXPECT_FALSE(ini.WriteString("one", "k\ney", "1"));
    EXPECT_FALSE(ini.WriteString("o]\n[ne", "a", "1"));
    EXPECT_FALSE(ini.WriteString("one", "a", std::string("x\0y", 3)));
    std::string text;
    ASSERT_TRUE(ReadFile(dir / "a.ini", text));
    EXPECT_EQ(text, "[one]\na=1\n");
}

TEST(IniFile, BadIntegerGivesDefault) {
    test::TempDir dir;
    WriteFile(dir / "a.ini", "[s]\nn=abc\nb=maybe\n");
    IniFile ini(dir / "a.ini");
    EXPECT_EQ(ini.ReadInteger("s", "n", 7), 7);
    // "maybe" is no bool, so the default false comes back.
    EXPECT_FALSE(ini.ReadBool("s", "b", false));
}

TEST(IniFile, AWriteKeepsWhatAnotherObjectWroteMeanwhile) {
    test::TempDir dir;
    const auto path = dir / "a.ini";
    IniFile first(path);
    IniFile second(path);
    ASSERT_TRUE(first.WriteString("s", "a", "1"));
    ASSERT_TRUE(second.WriteString("s", "b", "2"));
    // Deleting a key that does not exist still succeeds. As a later write by the first object, it
    // must not drop b, which the second object wrote.
    ASSERT_TRUE(first.DeleteKey("s", "missing"));
    IniFile read(path);
    EXPECT_EQ(read.ReadString("s", "a"), "1");
    EXPECT_EQ(read.ReadString("s", "b"), "2");
}

}  // namespace
}  // namespace quill
