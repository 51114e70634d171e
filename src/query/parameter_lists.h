// The lists of the parameter dialogs (country, file name, referrer, user) and the prompter
// that answers macros from values given up front (the command line, tests, scripts).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/progress.h"
#include "base/status.h"
#include "query/macro_expansion.h"
#include "store/sqlite_db.h"

namespace quill::query {

enum class ParameterList { Country, FileName, Referrer, User };

// The statement that fills a dialog's list. The file-name list has a second column: the
// document alias from docnames, NULL when the file has none.
const char* ParameterListSql(ParameterList list);

// One row of a list: the value (empty for NULL) and, for file names, the alias column.
struct ListRow {
    std::string value;
    std::string alias;  // "(None on File)" when the file has no alias
};

// Streams the list in batches of at most `batchSize` rows, so a dialog can show the first
// rows of a list with 200,000 entries at once and stay responsive. `onBatch` returns false
// to stop; progress is polled between rows (kCancelled when it asked to stop).
Status StreamParameterList(store::Database& db, ParameterList list, size_t batchSize,
                           const std::function<bool(std::vector<ListRow>&)>& onBatch,
                           Progress* progress = nullptr);

inline constexpr const char* kNoAlias = "(None on File)";
// The name the traffic map shows for a chosen file: its alias, or the file name itself when
// the alias is empty or reads "(none on file)" in any letter case.
std::string FileDisplayName(const std::string& fileName, const std::string& alias);

// Answers from values given beforehand. A macro without its value throws quill::Error
// (kInvalidArgument) whose message names `optionNames` entry for it, e.g. "--from and --to": a
// prompter is a callback, and the caller that hands it in catches (base/status.h).
struct MacroValues {
    std::optional<DateRange> range;
    std::optional<Date> date;
    std::optional<std::string> country;
    std::optional<FileChoice> file;
    std::optional<std::string> referrer;
    std::optional<std::string> user;
    std::optional<Date> today;  // the value of {TODAY}; the real date when empty
};

class ValuePrompter : public Prompter {
public:
    explicit ValuePrompter(MacroValues values) : m_values(std::move(values)) {}
    std::optional<DateRange> PromptDateRange() override;
    std::optional<Date> PromptDate() override;
    std::optional<std::string> PromptCountry() override;
    std::optional<FileChoice> PromptFileName() override;
    std::optional<std::string> PromptReferrer() override;
    std::optional<std::string> PromptUser() override;
    Date Today() override { return m_values.today.value_or(Date::Today()); }

private:
    MacroValues m_values;
};

// The command-line option that gives a macro its value: "--from and --to", "--date", …
const char* MacroOption(Macro macro);

// Parses "FROM..TO" (or a single date, meaning that day) as a date range.
std::optional<DateRange> ParseDateRange(const std::string& text);

}  // namespace quill::query
