// Macro expansion of query text (see macro_expansion.h for the contract).
#include "query/macro_expansion.h"

#include "base/strings.h"

namespace quill::query {

// The order matters: within a line macros are prompted in this order, and CheckMarkerLine reports
// the first one it meets in it.
const std::vector<Macro>& AllMacros() {
    static const std::vector<Macro> kAll = {
        Macro::DateRange, Macro::Date,         Macro::Today,   Macro::CountryName,
        Macro::FileName,  Macro::ReferrerName, Macro::UserName};
    return kAll;
}

std::string_view MacroText(Macro macro) {
    switch (macro) {
        case Macro::DateRange:
            return "{GETDATERANGE}";
        case Macro::Date:
            return "{GETDATE}";
        case Macro::Today:
            return "{TODAY}";
        case Macro::CountryName:
            return "{GETCOUNTRYNAME}";
        case Macro::FileName:
            return "{GETFILENAME}";
        case Macro::ReferrerName:
            return "{GETREFERRERNAME}";
        case Macro::UserName:
            return "{GETUSERNAME}";
    }
    return "";
}

std::string DateRangeCondition(const DateRange& range) {
    // Both forms end in a blank after the closing quote, as the statements expect.
    if (range.from == range.to) return " LOG_DATE=" + SqlQuote(range.from.ToString()) + " ";
    return " LOG_DATE BETWEEN " + SqlQuote(range.from.ToString()) + " AND " +
           SqlQuote(range.to.ToString()) + " ";
}

std::string DateCondition(const Date& date) {
    // No trailing blank here, unlike DateRangeCondition.
    return " LOG_DATE=" + SqlQuote(date.ToString());
}

std::string FieldCondition(Macro macro, std::string_view value) {
    const char* field = "";
    switch (macro) {
        case Macro::CountryName:
            field = " COUNTRY_NAME=";
            break;
        case Macro::FileName:
            field = " FILE_NAME=";
            break;
        case Macro::ReferrerName:
            field = " REFERRER=";
            break;
        case Macro::UserName:
            field = " USER_NAME=";
            break;
        case Macro::DateRange:
        case Macro::Date:
        case Macro::Today:
            // The date macros share LOG_DATE= before the quoted value.
            field = " LOG_DATE=";
            break;
    }
    return field + SqlQuote(value);
}

namespace {

// Prompts for one macro; the condition when confirmed.
std::optional<std::string> Resolve(Macro macro, Prompter& prompter, Expansion& expansion) {
    switch (macro) {
        case Macro::DateRange:
            if (auto range = prompter.PromptDateRange()) return DateRangeCondition(*range);
            return std::nullopt;
        case Macro::Date:
            if (auto date = prompter.PromptDate()) return DateCondition(*date);
            return std::nullopt;
        case Macro::Today:
            // {TODAY} never prompts and always resolves, to the prompter's Today().
            return DateCondition(prompter.Today());
        case Macro::CountryName:
            if (auto v = prompter.PromptCountry()) return FieldCondition(macro, *v);
            return std::nullopt;
        case Macro::FileName: {
            auto choice = prompter.PromptFileName();
            // The choice is recorded before it is tested, so a declined file prompt still leaves
            // an empty FileChoice in expansion.file.
            expansion.file = choice.value_or(FileChoice{});
            if (choice) return FieldCondition(macro, choice->fileName);
            return std::nullopt;
        }
        case Macro::ReferrerName:
            if (auto v = prompter.PromptReferrer()) return FieldCondition(macro, *v);
            return std::nullopt;
        case Macro::UserName:
            if (auto v = prompter.PromptUser()) return FieldCondition(macro, *v);
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

Status CheckMarkerLine(const std::vector<std::string>& lines) {
    std::string_view found;
    bool marker = false;
    for (const std::string& line : lines) {
        if (!line.empty() && line[0] == '^') marker = true;
        for (Macro macro : AllMacros()) {
            // found keeps the first macro met, line by line and in AllMacros order within a line;
            // any line starting with '^' sets marker, wherever it stands.
            if (found.empty() && line.find(MacroText(macro)) != std::string::npos)
                found = MacroText(macro);
        }
    }
    if (found.empty() || marker) return Status::Ok();
    return Status::Invalid("The query uses the parameter " + std::string(found) +
                           " but has no line beginning with \"^\" to receive its condition. "
                           "Put a line holding only \"^\" after WHERE; nothing was run.");
}

Result<Expansion> ExpandMacros(std::vector<std::string>& lines, Prompter& prompter) {
    QUILL_RETURN_IF_ERROR(CheckMarkerLine(lines));
    Expansion expansion;
    for (size_t i = 0; i < lines.size(); ++i) {
        // A plain substring test on the lowered line, so any word containing "where" sets the
        // flag.
        if (ToLower(lines[i]).find("where") != std::string::npos) expansion.whereFound = true;
        // Each later marker line overwrites the earlier one, so the last wins.
        if (!lines[i].empty() && lines[i][0] == '^') expansion.markerLine = static_cast<int>(i);
    }

    for (std::string& line : lines) {
        for (Macro macro : AllMacros()) {
            std::string_view text = MacroText(macro);
            // Only this line's first occurrence is found; the same macro on another line is
            // prompted again.
            size_t pos = line.find(text);
            if (pos == std::string::npos) continue;
            std::optional<std::string> condition = Resolve(macro, prompter, expansion);
            // A declined macro stays in the text and adds no condition.
            if (!condition) continue;
            line.erase(pos, text.size());
            expansion.conditions.push_back(std::move(*condition));
        }
    }

    if (expansion.whereFound && expansion.markerLine >= 0) {
        // With no confirmed condition the marker line becomes empty; without the where-flag the
        // marker stays and the conditions live only in the result.
        lines[static_cast<size_t>(expansion.markerLine)] = Join(expansion.conditions, " AND ");
    }
    return expansion;
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string current;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(current));
            current.clear();
            // CRLF counts as one break: "a\r\nb" gives two lines, "a\n\nb" three with an empty
            // middle one.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            current += c;
        }
    }
    // A final empty piece is dropped, so "a\n" gives one line and empty text none.
    if (!current.empty()) lines.push_back(std::move(current));
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    return Join(lines, "\n");
}

}  // namespace quill::query
