// Parameter macros in query text: {GETDATERANGE}, {GETDATE}, {TODAY}, {GETCOUNTRYNAME},
// {GETFILENAME}, {GETREFERRERNAME}, {GETUSERNAME}, and the marker line "^" that receives the
// conditions they resolve to. The query view, the traffic map and the charts expand their
// statements through ExpandMacros; each supplies a Prompter that asks for the values (the
// desktop with its dialogs, the command line with its options, tests with a table).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/date_time.h"
#include "base/status.h"

namespace quill::query {

enum class Macro { DateRange, Date, Today, CountryName, FileName, ReferrerName, UserName };

// The macros in the order each line is tested.
const std::vector<Macro>& AllMacros();
// "{GETDATERANGE}", …
std::string_view MacroText(Macro macro);

struct DateRange {
    Date from;
    Date to;
};

// A chosen file and the name the traffic map shows for it (its document alias, or the file
// name itself when it has none).
struct FileChoice {
    std::string fileName;
    std::string displayName;
};

// Asks for the value of one macro. Each call returns nullopt when the user did not confirm;
// the macro then stays in the text. A prompter may throw quill::Error to abandon the whole
// expansion (the command line does when an option is missing).
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual std::optional<DateRange> PromptDateRange() = 0;
    virtual std::optional<Date> PromptDate() = 0;
    virtual std::optional<std::string> PromptCountry() = 0;
    virtual std::optional<FileChoice> PromptFileName() = 0;
    virtual std::optional<std::string> PromptReferrer() = 0;
    virtual std::optional<std::string> PromptUser() = 0;
    // The value of {TODAY}.
    virtual Date Today() { return Date::Today(); }
};

struct Expansion {
    // One condition per resolved macro, in the order of resolution.
    std::vector<std::string> conditions;
    bool whereFound = false;
    int markerLine = -1;  // the line that received the conditions (or would have), -1 for none
    // Set when {GETFILENAME} was prompted: the choice, or empty strings when not confirmed.
    std::optional<FileChoice> file;
};

// The condition a macro resolves to, with its value written as a quoted SQLite literal.
std::string DateRangeCondition(const DateRange& range);
std::string DateCondition(const Date& date);
std::string FieldCondition(Macro macro, std::string_view value);

// Refuses a text that holds a parameter macro but no marker line: its condition would have
// nowhere to go and the statement would run without it (a DELETE meant for one visitor would
// delete every hit). kInvalidArgument with the message the user sees; Ok otherwise.
Status CheckMarkerLine(const std::vector<std::string>& lines);

// Expands the macros of `lines` in place, after CheckMarkerLine has passed (a refused text is
// returned unchanged and nobody is asked anything):
// pass 1 finds the where-flag (any line containing "where" in any case) and the last marker
// line (first character '^'); pass 2 walks the lines and, per line, each macro in the order
// of AllMacros(), prompting for its first occurrence only; a confirmed macro is removed from
// the line and its condition appended. When the where-flag is set, the marker line is
// replaced by the conditions joined with " AND "; otherwise the conditions are dropped.
Result<Expansion> ExpandMacros(std::vector<std::string>& lines, Prompter& prompter);

// Query text <-> lines. Lines split on LF, CRLF or CR; joined with LF.
std::vector<std::string> SplitLines(std::string_view text);
std::string JoinLines(const std::vector<std::string>& lines);

}  // namespace quill::query
