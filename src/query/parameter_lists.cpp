/*
 * Supplies the value lists that parameter prompts offer, and a prompter that answers macros from
 * values given beforehand. ParameterListSql picks each list's statement, StreamParameterList steps
 * it and hands the rows to a callback in batches, and FileDisplayName turns a file row's alias
 * into the name shown. ValuePrompter returns the stored value for each macro and, where one is
 * absent, throws an Error naming the option to give, which ends the whole expansion instead of
 * leaving the macro in the text.
 */
#include "query/parameter_lists.h"

#include "base/strings.h"
#include "query/row_source.h"

namespace quill::query {

const char* ParameterListSql(ParameterList list) {
    switch (list) {
        case ParameterList::Country:
            return "SELECT COUNTRY_NAME FROM countries ORDER BY COUNTRY_NAME";
        case ParameterList::FileName:
            // The correlated subquery gives each distinct file its alias, or NULL when docnames
            // has no row for it; unlike the other lists this one has no ORDER BY.
            return "SELECT F.FILE_NAME, (SELECT D.DOC_ALIAS FROM docnames D "
                   "WHERE D.DOC_REALNAME = F.FILE_NAME) "
                   "FROM (SELECT DISTINCT FILE_NAME FROM LOG) F";
        case ParameterList::Referrer:
            return "SELECT DISTINCT REFERRER FROM LOG ORDER BY REFERRER";
        case ParameterList::User:
            return "SELECT DISTINCT USER_NAME FROM LOG ORDER BY USER_NAME";
    }
    return "";
}

Status StreamParameterList(store::Database& db, ParameterList list, size_t batchSize,
                           const std::function<bool(std::vector<ListRow>&)>& onBatch,
                           Progress* progress) {
    try {
        Result<store::Statement> stmt = db.Prepare(ParameterListSql(list));
        if (!stmt) return stmt.status();
        std::vector<ListRow> batch;
        batch.reserve(batchSize);
        bool files = list == ParameterList::FileName;
        while (stmt->Step()) {
            ListRow row;
            row.value = stmt->Text(0);
            // A missing alias is stored as kNoAlias, which FileDisplayName treats like no alias.
            if (files) row.alias = stmt->IsNull(1) ? kNoAlias : stmt->Text(1);
            batch.push_back(std::move(row));
            // With batchSize 0 every row goes out alone; cancellation is tested only after a full
            // batch, and a false return from onBatch stops early with Ok.
            if (batch.size() >= batchSize) {
                if (!onBatch(batch)) return Status::Ok();
                batch.clear();
                if (progress && progress->Cancelled()) return Status::Cancelled();
            }
        }
        // The return value for the last partial batch is not consulted.
        if (!batch.empty()) onBatch(batch);
        return Status::Ok();
    } catch (const Error& e) {
        return e.status();
    }
}

std::string FileDisplayName(const std::string& fileName, const std::string& alias) {
    // The comparison ignores case; an empty or kNoAlias alias shows the file name itself.
    if (alias.empty() || IEquals(alias, kNoAlias)) return fileName;
    return alias;
}

const char* MacroOption(Macro macro) {
    switch (macro) {
        case Macro::DateRange:
            return "--from and --to";
        case Macro::Date:
            return "--date";
        case Macro::Today:
            // {TODAY} is never prompted, so it has no option.
            return "";
        case Macro::CountryName:
            return "--country";
        case Macro::FileName:
            return "--file";
        case Macro::ReferrerName:
            return "--referrer";
        case Macro::UserName:
            return "--user";
    }
    return "";
}

namespace {
template <typename T>
T Required(const std::optional<T>& value, Macro macro) {
    // A missing value throws rather than returning nullopt, so the macro is never left in the text
    // for lack of an option.
    if (!value) {
        throw Error(Status::Invalid("the query asks for " + std::string(MacroText(macro)) +
                                    ": give its value with " + MacroOption(macro)));
    }
    return *value;
}
}  // namespace

std::optional<DateRange> ValuePrompter::PromptDateRange() {
    return Required(m_values.range, Macro::DateRange);
}
std::optional<Date> ValuePrompter::PromptDate() {
    return Required(m_values.date, Macro::Date);
}
std::optional<std::string> ValuePrompter::PromptCountry() {
    return Required(m_values.country, Macro::CountryName);
}
std::optional<FileChoice> ValuePrompter::PromptFileName() {
    return Required(m_values.file, Macro::FileName);
}
std::optional<std::string> ValuePrompter::PromptReferrer() {
    return Required(m_values.referrer, Macro::ReferrerName);
}
std::optional<std::string> ValuePrompter::PromptUser() {
    return Required(m_values.user, Macro::UserName);
}

std::optional<DateRange> ParseDateRange(const std::string& text) {
    size_t dots = text.find("..");
    if (dots == std::string::npos) {
        // Text without ".." is a single day with from and to equal; each side is trimmed, and
        // either side failing to parse gives nullopt.
        auto d = Date::Parse(Trim(text));
        if (!d) return std::nullopt;
        return DateRange{*d, *d};
    }
    auto from = Date::Parse(Trim(text.substr(0, dots)));
    auto to = Date::Parse(Trim(text.substr(dots + 2)));
    if (!from || !to) return std::nullopt;
    return DateRange{*from, *to};
}

}  // namespace quill::query
