// The access-log formats: one row per format, read by the store (codes, the host-name
// filter rule), the dialogs (labels), the command line (names), the import (what it records)
// and the fuzzers (fuzz/CMakeLists.txt reads the names of the rows below). Adding a format is
// one row here plus its parser in import::MakeLineParser, which the compiler holds to every
// enumerator. Header only, so that the fuzzers need no store library.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quill::store {

// The codes stored in Sites.SITE_LOGFILE_TYPE and in the LogFormat setting.
enum class LogFormat { Prompt = 0, Common = 1, W3C = 2, Windows = 3, IIS = 4 };

struct LogFormatRow {
    LogFormat format;
    std::string_view name;        // the command line's name
    std::string_view siteLabel;   // the Web Sites dialog's radio button
    std::string_view widgetName;  // that button's object name
    std::string_view askLabel;    // the Select Log File Type dialog's; empty: not offered
    bool hostFilter;              // lines carry the server's host name to filter on
    // What import.ini records for a file: the lines read, or the lines the file holds.
    bool recordsLinesRead;
    std::string_view commitText;  // the import's status line while it commits
};

// Row i has code i. Prompt is a site's choice, not a format: it has no parser.
inline constexpr LogFormatRow kLogFormats[] = {
    {LogFormat::Prompt, "prompt", "&Prompt for Log Type", "rbPrompt", "", false, false, ""},
    {LogFormat::Common, "common", "&Common (or Extended Common)", "rbCommon",
     "Common or Extended Common Log Format", false, true, "Commit Transactions..."},
    {LogFormat::W3C, "w3c", "&W3C Extended Log Format", "rbW3c", "W3C Extended Log Format", false,
     true, "Commit Updates..."},
    {LogFormat::Windows, "windows", "&Windows Log Format", "rbWindows", "Windows Log Format", true,
     false, "Commit Updates..."},
    {LogFormat::IIS, "iis", "&Microsoft IIS (Standard or Extended)", "rbIIS",
     "Microsoft IIS (Standard or Extended)", true, false, "Commit Updates..."},
};
inline constexpr int kLogFormatCount = static_cast<int>(std::size(kLogFormats));

constexpr bool RowsInCodeOrder() {
    for (int i = 0; i < kLogFormatCount; ++i)
        if (static_cast<int>(kLogFormats[i].format) != i) return false;
    return true;
}
static_assert(RowsInCodeOrder(), "kLogFormats: row i holds code i");

// The row of a stored code; nullptr for a code no row has.
constexpr const LogFormatRow* FindLogFormat(int code) {
    return code >= 0 && code < kLogFormatCount ? &kLogFormats[code] : nullptr;
}
constexpr const LogFormatRow* FindLogFormat(LogFormat format) {
    return FindLogFormat(static_cast<int>(format));
}

// A format with a parser (every row but Prompt).
constexpr bool IsParsedFormat(LogFormat format) {
    return format != LogFormat::Prompt && FindLogFormat(format) != nullptr;
}

constexpr bool HostFilterApplies(LogFormat format) {
    const LogFormatRow* row = FindLogFormat(format);
    return row && row->hostFilter;
}

// The command line's name, any letter case; nullopt for a name no row has.
constexpr std::optional<LogFormat> LogFormatFromName(std::string_view name) {
    for (const LogFormatRow& row : kLogFormats) {
        if (row.name.size() != name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i) {
            char c = name[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            same = c == row.name[i];
        }
        if (same) return row.format;
    }
    return std::nullopt;
}

// The name of a stored code; codes no row has read as "prompt", as the import treats them.
constexpr std::string_view LogFormatName(LogFormat format) {
    const LogFormatRow* row = FindLogFormat(format);
    return row ? row->name : kLogFormats[0].name;
}

// The command line's names joined by `separator` ("common|w3c|windows|iis"), Prompt's last
// when `withPrompt`.
inline std::string LogFormatNames(std::string_view separator, bool withPrompt) {
    std::string names;
    for (const LogFormatRow& row : kLogFormats) {
        if (!IsParsedFormat(row.format)) continue;
        if (!names.empty()) names += separator;
        names += row.name;
    }
    if (withPrompt) (names += separator) += kLogFormats[0].name;
    return names;
}

}  // namespace quill::store
