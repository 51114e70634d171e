/*
 * Checks ExpandMacros, which rewrites statement lines in place. Each upper-case {MACRO} asks the
 * Prompter for a value and empties its line, and the resulting conditions replace the last line
 * that starts with "^", joined by AND. The conditions are kept only when a WHERE appears
 * somewhere; otherwise they are dropped. The returned Expansion reports whether WHERE was found,
 * the marker's index, the conditions and the file choice. CheckMarkerLine refuses a macro with no
 * marker before any prompt, and SplitLines and JoinLines convert between text and lines.
 */
#include "query/macro_expansion.h"

#include <gtest/gtest.h>

#include <map>

#include "base/strings.h"

namespace quill::query {
namespace {

// Answers from a table and records the order in which it was asked.
class TablePrompter : public Prompter {
public:
    // A nullopt answer stands for a dialog the user did not confirm. The asked list records each
    // prompt in call order.
    std::optional<DateRange> range;
    std::optional<Date> date;
    std::optional<std::string> country, referrer, user;
    std::optional<FileChoice> file;
    std::vector<std::string> asked;

    std::optional<DateRange> PromptDateRange() override { return Ask("range", range); }
    std::optional<Date> PromptDate() override { return Ask("date", date); }
    std::optional<std::string> PromptCountry() override { return Ask("country", country); }
    std::optional<FileChoice> PromptFileName() override { return Ask("file", file); }
    std::optional<std::string> PromptReferrer() override { return Ask("referrer", referrer); }
    std::optional<std::string> PromptUser() override { return Ask("user", user); }
    // A fixed Today makes {TODAY} expand to 2024-03-05 in every run.
    Date Today() override { return *Date::Parse("2024-03-05"); }

private:
    template <typename T>
    std::optional<T> Ask(const char* what, const std::optional<T>& v) {
        asked.push_back(what);
        return v;
    }
};

Date D(const char* s) {
    return *Date::Parse(s);
}

TEST(MacroExpansion, DateRangeFillsMarkerAndEmptiesMacroLine) {
    std::vector<std::string> lines = {"SELECT * FROM LOG", "WHERE", "^", "{GETDATERANGE}"};
    TablePrompter p;
    p.range = DateRange{D("2024-01-01"), D("2024-01-31")};
    // The marker line at index 2 becomes the range condition, padded with a space on both sides,
    // and the macro line is emptied.
    Expansion e = *ExpandMacros(lines, p);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"SELECT * FROM LOG", "WHERE",
                                        " LOG_DATE BETWEEN '2024-01-01' AND '2024-01-31' ", ""}));
    EXPECT_TRUE(e.whereFound);
    EXPECT_EQ(e.markerLine, 2);
}

TEST(MacroExpansion, EqualDatesGiveSingleDateCondition) {
    std::vector<std::string> lines = {"SELECT * FROM LOG", "WHERE", "^", "{GETDATERANGE}"};
    TablePrompter p;
    // A range whose two ends are equal collapses to a single LOG_DATE equality.
    p.range = DateRange{D("2024-02-29"), D("2024-02-29")};
    ASSERT_TRUE(ExpandMacros(lines, p).ok());
    EXPECT_EQ(lines[2], " LOG_DATE='2024-02-29' ");
}

TEST(MacroExpansion, TwoMacrosOnMarkerLinePromptInTableOrder) {
    std::vector<std::string> lines = {"SELECT * FROM LOG", "where",
                                      "^{GETUSERNAME} {GETCOUNTRYNAME}"};
    TablePrompter p;
    p.country = "Germany";
    p.user = "host.example.de";
    ASSERT_TRUE(ExpandMacros(lines, p).ok());
    // The prompts follow the macro table's order, country before user, not the order in the text.
    // The conditions are joined in that same order.
    EXPECT_EQ(p.asked, (std::vector<std::string>{"country", "user"}));
    // Each condition starts with a space, so " AND " before the user condition leaves two spaces.
    EXPECT_EQ(lines[2], " COUNTRY_NAME='Germany' AND  USER_NAME='host.example.de'");
}

TEST(MacroExpansion, WithoutWhereLineConditionsAreDropped) {
    std::vector<std::string> lines = {"SELECT * FROM LOG", "^", "{GETCOUNTRYNAME}",
                                      "ORDER BY LOG_DATE"};
    TablePrompter p;
    p.country = "France";
    // Without a WHERE the condition is dropped, the "^" line is kept as it is, and the macro line
    // is still emptied.
    Expansion e = *ExpandMacros(lines, p);
    EXPECT_FALSE(e.whereFound);
    EXPECT_EQ(lines, (std::vector<std::string>{"SELECT * FROM LOG", "^", "", "ORDER BY LOG_DATE"}));
}

TEST(MacroExpansion, WhereInAnyCaseAnywhereInALineSetsTheFlag) {
    // "WhErE" in the middle of a line counts as the WHERE. The marker with no macro after it is
    // emptied.
    std::vector<std::string> lines = {"SELECT * FROM LOG x WhErE 1=1 AND", "^"};
    TablePrompter p;
    ASSERT_TRUE(ExpandMacros(lines, p).ok());
    EXPECT_EQ(lines[1], "");
}

TEST(MacroExpansion, MarkerWithoutMacroBecomesEmpty) {
    std::vector<std::string> lines = {"SELECT * FROM LOG", "WHERE", "^", "1=1"};
    TablePrompter p;
    ASSERT_TRUE(ExpandMacros(lines, p).ok());
    EXPECT_EQ(lines[2], "");
    EXPECT_TRUE(p.asked.empty());
}

TEST(MacroExpansion, OnlyTheLastMarkerIsReplaced) {
    std::vector<std::string> lines = {"SELECT * FROM LOG", "WHERE", "^ first", "^ second",
                                      "{GETDATE}"};
    TablePrompter p;
    p.date = D("2024-05-01");
    // Of the two "^" lines only the last (index 3) takes the condition, and the earlier one is
    // left as written.
    Expansion e = *ExpandMacros(lines, p);
    EXPECT_EQ(e.markerLine, 3);
    EXPECT_EQ(lines[2], "^ first");
    EXPECT_EQ(lines[3], " LOG_DATE='2024-05-01'");
}

TEST(MacroExpansion, LowerCaseMacroIsNotAMacro) {
    // Macros match in upper case only, so nothing is asked and the lower-case text stays. The
    // marker is emptied anyway.
    std::vector<std::string> lines = {"SELECT * FROM LOG", "WHERE", "^", "{getdaterange}"};
    TablePrompter p;
    ASSERT_TRUE(ExpandMacros(lines, p).ok());
    EXPECT_TRUE(p.asked.empty());
    EXPECT_EQ(lines[3], "{getdaterange}");
    EXPECT_EQ(lines[2], "");
}

TEST(MacroExpansion, UnconfirmedDialogLeavesMacroInText) {
    std::vector<std::string> lines = {"SELECT * FROM LOG", "WHERE", "^", "{GETREFERRERNAME}",
                                      "{GETDATE}"};
    TablePrompter p;  // nothing confirmed for the referrer
    p.date = D("2024-01-02");
    // The unconfirmed referrer leaves its macro text and adds no condition. The date is the only
    // condition, so the marker holds it alone.
    Expansion e = *ExpandMacros(lines, p);
    EXPECT_EQ(lines[3], "{GETREFERRERNAME}");
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[2], " LOG_DATE='2024-01-02'");
    EXPECT_EQ(e.conditions.size(), 1u);
}

TEST(MacroExpansion, RepeatedMacroOnOneLinePromptsOnceOnTwoLinesTwice) {
    // One line's two copies are asked once, removing only the first copy and leaving the second in
    // the line. The next line is asked again, so there are two prompts and two conditions.
    std::vector<std::string> lines = {"WHERE", "^", "{GETUSERNAME}{GETUSERNAME}", "{GETUSERNAME}"};
    TablePrompter p;
    p.user = "u";
    ASSERT_TRUE(ExpandMacros(lines, p).ok());
    EXPECT_EQ(p.asked.size(), 2u);
    EXPECT_EQ(lines[2], "{GETUSERNAME}");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[1], " USER_NAME='u' AND  USER_NAME='u'");
}

// Each value becomes a single-quoted literal with inner quotes doubled. So the referrer's "' OR
// 1=1 --" stays inside the string, and {TODAY} takes its date from Today().
TEST(MacroExpansion, ValuesAreQuotedLiterals) {
    struct Case {
        const char* macroLine;
        const char* expected;
    } cases[] = {
        {"{GETCOUNTRYNAME}", " COUNTRY_NAME='Cote d''Ivoire'"},
        {"{GETREFERRERNAME}", " REFERRER='http://x/?q='' OR 1=1 --'"},
        {"{GETFILENAME}", " FILE_NAME='/it''s.html'"},
        {"{TODAY}", " LOG_DATE='2024-03-05'"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = {"WHERE", "^", c.macroLine};
        TablePrompter p;
        p.country = "Cote d'Ivoire";
        p.referrer = "http://x/?q=' OR 1=1 --";
        p.file = FileChoice{"/it's.html", "It"};
        ASSERT_TRUE(ExpandMacros(lines, p).ok());
        EXPECT_EQ(lines[1], c.expected) << c.macroLine;
    }
}

TEST(MacroExpansion, FileChoiceIsRecordedAndClearedWhenNotConfirmed) {
    std::vector<std::string> lines = {"WHERE", "^", "{GETFILENAME}"};
    TablePrompter p;
    p.file = FileChoice{"/a.html", "Home"};
    Expansion e = *ExpandMacros(lines, p);
    // A confirmed file choice is returned with its display name for the map title.
    ASSERT_TRUE(e.file);
    EXPECT_EQ(e.file->displayName, "Home");

    lines = {"WHERE", "^", "{GETFILENAME}"};
    TablePrompter none;
    // Even when the dialog is not confirmed, e.file is set, with both names empty.
    e = *ExpandMacros(lines, none);
    ASSERT_TRUE(e.file);
    EXPECT_EQ(e.file->fileName, "");
    EXPECT_EQ(e.file->displayName, "");
}

// A macro whose condition has no marker line to go to would be dropped and the statement run
// without it; such a text is refused before anyone is asked for a value.
TEST(MacroExpansion, MacroWithoutMarkerLineIsRefusedBeforeAnyPrompt) {
    struct Case {
        std::vector<std::string> lines;
        bool refused;
    } cases[] = {
        {{"DELETE FROM LOG", "WHERE", "{GETUSERNAME}"}, true},
        {{"DELETE FROM LOG WHERE {GETUSERNAME}"}, true},
        {{"SELECT * FROM LOG", "WHERE", " ^", "{GETDATE}"}, true},  // '^' not first
        {{"SELECT * FROM LOG", "WHERE", "^", "{GETDATE}"}, false},
        {{"SELECT * FROM LOG", "WHERE", "^{GETDATE}"}, false},
        {{"SELECT * FROM LOG WHERE 1=1"}, false},
        {{"SELECT '{getdate}' FROM LOG"}, false},  // not a macro
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = c.lines;
        TablePrompter p;
        p.user = "a.example.com";
        p.date = D("2024-01-01");
        // For every case CheckMarkerLine agrees with ExpandMacros. The "^" counts only as a line's
        // first character, and a lower-case "{getdate}" is not a macro.
        Result<Expansion> e = ExpandMacros(lines, p);
        EXPECT_EQ(!e.ok(), c.refused) << Join(c.lines, "|");
        EXPECT_EQ(CheckMarkerLine(c.lines).ok(), !c.refused);
        // A refused text returns kInvalidArgument with a message naming "^". It asks nothing and
        // leaves the lines untouched.
        if (c.refused) {
            EXPECT_EQ(e.status().code(), StatusCode::kInvalidArgument);
            EXPECT_NE(e.status().message().find("\"^\""), std::string::npos);
            EXPECT_TRUE(p.asked.empty());
            EXPECT_EQ(lines, c.lines);
        }
    }
}

TEST(MacroExpansion, SplitAndJoinLines) {
    // CRLF, LF and CR all end a line. An inner blank line is kept, but a trailing newline adds no
    // last empty line, and JoinLines joins with LF and adds no final newline.
    EXPECT_EQ(SplitLines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(SplitLines("a\n\nb\n"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(JoinLines({"a", "", "b"}), "a\n\nb");
}

}  // namespace
}  // namespace quill::query
