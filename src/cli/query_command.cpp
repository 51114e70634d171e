// quillorbit query: runs SQL (typed, from a file or from the query book) over a site's hits,
// with the parameter macros answered by options, and prints or writes the result.
#include <algorithm>
#include <fstream>
#include <iostream>

#include "base/number_format.h"
#include "base/paths.h"
#include "base/strings.h"
#include "base/utf8.h"
#include "cli/command.h"
#include "cli/site_access.h"
#include "query/exports.h"
#include "query/macro_expansion.h"
#include "query/parameter_lists.h"
#include "query/query_book.h"
#include "query/query_runner.h"
#include "store/sites.h"
#include "store/workspace.h"

namespace quill::cli {

namespace {

// Printed by ParseOrUsage and after the one-statement message below.
constexpr const char* kUsage =
    "Usage: quillorbit query [--site NAME] (SQL | --book NAME | --sql-file FILE)\n"
    "                        [--from D --to D] [--date D] [--country C] [--file F]\n"
    "                        [--referrer R] [--user U]\n"
    "                        [--format table|csv|json|xlsx|html] [--out FILE] [--raw]\n"
    "Runs SQLite SQL over the site's LOG table (countries, DNS and docnames can be joined).\n"
    "Parameter macros take their values from the options: {GETDATERANGE} from --from and\n"
    "--to (dates YYYY-MM-DD; --range FROM..TO says the same, and one date there means that\n"
    "day), {GETDATE} from --date, {GETCOUNTRYNAME} from --country,\n"
    "{GETFILENAME} from --file, {GETREFERRERNAME} from --referrer, {GETUSERNAME} from --user;\n"
    "{TODAY} is today's date. Without --site the active site is used. Without --format the\n"
    "format follows the --out file's extension (.xlsx/.xls workbook, .csv comma-separated,\n"
    "anything else HTML), or is a table on standard output. A statement that changes data\n"
    "runs in one transaction. Comma-separated cells that a spreadsheet would run as a formula\n"
    "(beginning with = + - @, a tab or a carriage return) get a leading apostrophe; --raw\n"
    "writes them as they are.\n";

// The output chosen by --format, or otherwise by the --out file's extension.
enum class Output { Table, Csv, Json, Xlsx, Html };

// Columns padded to the widths of the first rows; later, longer values just run over.
Result<int64_t> WriteTable(query::RowSource& rows, std::ostream& out) {
    // A row source reports failures by throwing Error; the catch turns them into the returned
    // status.
    try {
        // Only the first 200 rows are held in memory to measure widths. Later rows are streamed,
        // and any longer value simply widens its own line.
        constexpr size_t kMeasureRows = 200;
        constexpr size_t kMaxWidth = 60;
        // Everything shown passes ForTerminal: a log value must not drive the terminal.
        std::vector<std::string> heads = query::ColumnCaptions(rows.ColumnNames());
        for (std::string& h : heads) h = ForTerminal(h);
        std::vector<query::Row> first;
        query::Row row;
        bool more = true;
        while (first.size() < kMeasureRows && (more = rows.Next(row))) first.push_back(row);
        std::vector<size_t> width(heads.size());
        std::vector<bool> numeric(heads.size(), false);
        for (size_t i = 0; i < heads.size(); ++i) width[i] = heads[i].size();
        for (const auto& r : first) {
            for (size_t i = 0; i < r.size(); ++i) {
                // Each width is the largest of header and value lengths, capped at 60. For
                // example, header "hits" (4) with values up to "12345" (5) gives 5; a 90-character
                // referrer gives 60.
                width[i] =
                    std::min(kMaxWidth, std::max(width[i], ForTerminal(DisplayText(r[i])).size()));
                if (r[i].IsNumber()) numeric[i] = true;
            }
        }
        // Columns are joined by two blanks. A cell whose own value is a number is right-aligned.
        // Other cells are left-aligned, and the last one is not padded, so lines get no trailing
        // blanks. With width 5, the number 42 prints as "   42". Header and rule lines pass no
        // source, so they are always left-aligned. A cell longer than its width gets no padding.
        auto line = [&](const std::vector<std::string>& cells, const query::Row* source) {
            std::string text;
            for (size_t i = 0; i < cells.size(); ++i) {
                if (i) text += "  ";
                size_t pad = cells[i].size() < width[i] ? width[i] - cells[i].size() : 0;
                bool right = source && (*source)[i].IsNumber();
                if (right) text.append(pad, ' ');
                text += cells[i];
                if (!right && i + 1 < cells.size()) text.append(pad, ' ');
            }
            out << text << "\n";
        };
        // A statement with no columns prints neither a header nor a rule.
        if (!heads.empty()) {
            line(heads, nullptr);
            std::vector<std::string> rule;
            for (size_t w : width) rule.push_back(std::string(w, '-'));
            line(rule, nullptr);
        }
        int64_t count = 0;
        auto print = [&](const query::Row& r) {
            std::vector<std::string> cells;
            for (const auto& c : r) cells.push_back(ForTerminal(DisplayText(c)));
            line(cells, &r);
            ++count;
        };
        // The buffered rows are printed first, then the rest as the source yields them. count
        // covers both.
        for (const auto& r : first) print(r);
        while (more && rows.Next(row)) print(row);
        return count;
    } catch (const Error& e) {
        return e.status();
    }
}

// Matches the five names without regard to case; anything else leaves out unchanged and returns
// false.
bool ParseOutput(const std::string& text, Output& out) {
    static const std::pair<const char*, Output> kNames[] = {{"table", Output::Table},
                                                            {"csv", Output::Csv},
                                                            {"json", Output::Json},
                                                            {"xlsx", Output::Xlsx},
                                                            {"html", Output::Html}};
    for (const auto& [name, value] : kNames) {
        if (IEquals(text, name)) {
            out = value;
            return true;
        }
    }
    return false;
}

// Fills the macro values from the options; false (message printed) on a bad value.
bool ReadMacroValues(Context& ctx, const Args& args, query::MacroValues& v) {
    std::ostream& err = ctx.err;
    if (!ParseRangeOption(ctx, args, v.range)) return false;
    if (auto d = args.Value("date")) {
        // The text is trimmed before parsing, so " 2024-01-31 " is accepted.
        v.date = Date::Parse(Trim(*d));
        if (!v.date) {
            err << "quillorbit: --date takes a date as YYYY-MM-DD\n";
            return false;
        }
    }
    if (auto c = args.Value("country")) v.country = *c;
    // The same --file text fills both fields of the choice.
    if (auto f = args.Value("file")) v.file = query::FileChoice{*f, *f};
    if (auto r = args.Value("referrer")) v.referrer = *r;
    if (auto u = args.Value("user")) v.user = *u;
    return true;
}

}  // namespace

// Options are checked before the workspace is opened. The statement is read and the site chosen
// next. The macros are then expanded with the option values, and the SQL runs on the site's
// tables. The rows are written in the chosen format, and the record count is printed last.
int QueryCommand(Context& ctx, const std::vector<std::string>& argv) {
    Args args;
    int code = kExitOk;
    if (!ParseOrUsage(ctx, argv,
                      {{"site"},
                       {"book"},
                       {"sql-file"},
                       {"from"},
                       {"to"},
                       {"range"},
                       {"date"},
                       {"country"},
                       {"file"},
                       {"referrer"},
                       {"user"},
                       {"format"},
                       {"out"},
                       {"raw", false}},
                      kUsage, args, code)) {
        return code;
    }
    // Counts the statement sources. For example, SQL text plus --book gives 2 and is refused. Two
    // positional words give 1 source but are refused by the size test.
    int sources =
        static_cast<int>(!args.Positional().empty()) + args.Has("book") + args.Has("sql-file");
    if (sources != 1 || args.Positional().size() > 1) {
        ctx.err << "quillorbit: query takes one statement: SQL, --book NAME or --sql-file FILE\n"
                << kUsage;
        return kExitUsage;
    }

    Output output = Output::Table;
    std::optional<std::string> outFile = args.Value("out");
    // An explicit --format always wins. The --out extension decides only when --format is absent.
    if (auto f = args.Value("format")) {
        if (!ParseOutput(*f, output)) {
            ctx.err << "quillorbit: --format takes one of: table csv json xlsx html\n";
            return kExitUsage;
        }
    } else if (outFile) {
        switch (query::FormatForPath(*outFile)) {
            case query::ExportFormat::Xlsx:
                output = Output::Xlsx;
                break;
            case query::ExportFormat::Csv:
                output = Output::Csv;
                break;
            case query::ExportFormat::Html:
                output = Output::Html;
                break;
        }
    }
    // WriteXlsx writes to the file path itself, so a workbook cannot go to standard output.
    if (output == Output::Xlsx && !outFile) {
        ctx.err << "quillorbit: --format xlsx needs --out FILE\n";
        return kExitUsage;
    }
    query::MacroValues values;
    // Bad macro values fail before the workspace is opened.
    if (!ReadMacroValues(ctx, args, values)) return kExitUsage;

    store::Workspace* ws = ctx.OpenWorkspace();
    if (!ws) return kExitFailure;

    // The statement, and the title the HTML output carries.
    std::string sql;
    std::string title = "Query";
    if (!args.Positional().empty()) {
        sql = args.Positional().front();
    } else if (auto file = args.Value("sql-file")) {
        if (!ReadFile(*file, sql)) {
            ctx.err << "quillorbit: cannot read " << *file << "\n";
            return kExitFailure;
        }
    } else {
        std::string name = *args.Value("book");
        // The query book is read from the workspace database. A read failure gives kExitFailure;
        // an unknown name is a usage error.
        Result<std::optional<query::BookEntry>> entry = query::FindQuery(ws->db(), name);
        if (!entry) {
            ctx.err << "quillorbit: cannot read the query book: " << entry.status().message()
                    << "\n";
            return kExitFailure;
        }
        if (!entry->has_value()) {
            ctx.err << "quillorbit: the query book has no query named \"" << name << "\"\n";
            return kExitUsage;
        }
        sql = (*entry)->sql;
        // A book query's HTML title is its name, such as "Top pages - main" once the site is
        // appended.
        title = name;
    }

    // The site whose hits are queried; the active site stays as it is.
    store::WorkspaceSnapshot snap = ws->Snapshot();
    if (auto name = args.Value("site")) {
        Result<store::WorkspaceSnapshot> site = store::SiteSnapshot(*ws, *name);
        if (!site) {
            ctx.err << "quillorbit: " << site.status().message() << "\n";
            // Only an unknown site name is the user's mistake; other snapshot failures are
            // kExitFailure.
            return site.status().code() == StatusCode::kNotFound ? kExitUsage : kExitFailure;
        }
        snap = std::move(*site);
    }
    // An empty name here means no --site was given and the workspace has no active site.
    if (snap.site.name.empty()) {
        ctx.err << "quillorbit: There is no active web site\n";
        return kExitUsage;
    }
    title += " - " + snap.site.name;

    std::vector<std::string> lines = query::SplitLines(sql);
    // The prompter answers each macro from the option values read above; nothing is asked on the
    // terminal.
    query::ValuePrompter prompter(values);
    // A failed expansion result and a thrown Error are both treated as bad input.
    try {
        Result<query::Expansion> expanded = query::ExpandMacros(lines, prompter);
        if (!expanded.ok()) {
            ctx.err << "quillorbit: " << expanded.status().message() << "\n";
            return kExitUsage;
        }
    } catch (const Error& e) {
        ctx.err << "quillorbit: " << e.status().message() << "\n";
        return kExitUsage;
    }

    TerminalProgress progress(ctx);
    Result<store::Database> db = store::Workspace::Connect(snap, &progress);
    if (!db) {
        ctx.err << "quillorbit: cannot open the site's tables: " << db.status().message() << "\n";
        return kExitFailure;
    }
    auto result = query::RunQuery(*db, query::JoinLines(lines), &progress);
    // kIoError is reported as is. Any other failure of RunQuery is reported as a syntax error in
    // the statement.
    if (!result && result.status().code() == StatusCode::kIoError) {
        // The site's writer lock: a read-only workspace.
        ctx.err << "quillorbit: " << result.status().message() << "\n";
        return kExitFailure;
    }
    if (!result) {
        ctx.err << "quillorbit: The Query Expression contains a syntax error: "
                << result.status().message() << "\n";
        return kExitFailure;
    }
    query::RowSource& rows = **result;

    // This status remains only if no case of the switch below assigns written.
    Result<int64_t> written = Status::Internal("no output");
    std::ofstream file;
    // Binary mode avoids newline translation, and trunc replaces any earlier content. The workbook
    // path is left for WriteXlsx to create.
    if (outFile && output != Output::Xlsx) {
        file.open(*outFile, std::ios::binary | std::ios::trunc);
        if (!file) {
            ctx.err << "quillorbit: cannot create " << *outFile << "\n";
            return kExitFailure;
        }
    }
    std::ostream& out = outFile ? static_cast<std::ostream&>(file) : ctx.out;
    std::vector<std::string> captions = query::ColumnCaptions(rows.ColumnNames());
    switch (output) {
        case Output::Table:
            written = WriteTable(rows, out);
            break;
        case Output::Csv:
            // Unless --raw is given, CSV cells that a spreadsheet would run as formulas get the
            // leading apostrophe described in the usage.
            written = query::WriteCsv(rows, out, nullptr,
                                      query::CsvOptions{.guardFormulas = !args.Has("raw")});
            break;
        case Output::Json:
            written = query::WriteJson(rows, out);
            break;
        case Output::Html:
            written = query::WriteHtml(rows, captions, title, out);
            break;
        case Output::Xlsx:
            written = query::WriteXlsx(rows, captions, *outFile);
            break;
    }
    // Closing flushes the stream, so a write error that shows only at close still turns a
    // successful count into an I/O error. An earlier writer error is kept as it is.
    if (file.is_open()) {
        file.close();
        if (written.ok() && !file) written = Status::Io("cannot write " + *outFile);
    }
    if (!written) {
        ctx.err << "quillorbit: " << written.status().message() << "\n";
        return kExitFailure;
    }
    std::string count = FormatCount(*written) + " Matching Records";
    // Changes() is nonzero only for a statement that modified rows; the count then also shows how
    // many.
    if ((*result)->Changes() > 0) count += " (" + FormatCount((*result)->Changes()) + " changed)";
    // The count goes with a table; beside data on standard output it goes to stderr.
    (output == Output::Table && !outFile ? ctx.out : ctx.err) << count << "\n";
    return kExitOk;
}

}  // namespace quill::cli
