// quillorbit dns list|export [FILE]|import FILE|delete-unresolved: the shared DNS cache.
#include <iostream>
#include <string>

#include "base/number_format.h"
#include "base/strings.h"
#include "base/utf8.h"
#include "cli/command.h"
#include "resolve/dns_data.h"
#include "store/workspace.h"

namespace quill::cli {

namespace {

// The operand counts this text gives for each action are the ones DnsCommand checks.
constexpr const char* kUsage =
    "Usage: quillorbit dns list [--limit N]\n"
    "       quillorbit dns export [FILE]\n"
    "       quillorbit dns import FILE\n"
    "       quillorbit dns delete-unresolved [--yes]\n"
    "list: the cached addresses and host names (\"Not Resolved\" marks a failed look-up).\n"
    "export: writes every entry as \"address,host name\" lines to FILE (default dns.txt in\n"
    "the workspace's Data folder). import: adds the entries of such a file whose address is\n"
    "not cached yet. delete-unresolved: deletes every \"Not Resolved\" entry so the next\n"
    "resolution pass tries those addresses again; asks first unless --yes.\n";

// --yes skips the question. When stdout is not a terminal it refuses instead of reading stdin, so
// scripts must pass --yes. End of input counts as no, and only "y" or "yes" counts as yes,
// case-insensitive and after trimming.
bool Confirm(Context& ctx, const std::string& question, bool yes) {
    if (yes) return true;
    if (!ctx.stdoutIsTerminal) {
        ctx.err << "quillorbit: dns delete-unresolved asks for confirmation: give --yes\n";
        return false;
    }
    ctx.out << question << " [y/N] " << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer)) return false;
    return IEquals(Trim(answer), "y") || IEquals(Trim(answer), "yes");
}

int Fail(Context& ctx, const Status& s) {
    ctx.err << "quillorbit: " << s.message() << "\n";
    return kExitFailure;
}

}  // namespace

int DnsCommand(Context& ctx, const std::vector<std::string>& argv) {
    Args args;
    int code = kExitOk;
    // Both actions and options are checked before the workspace is opened, so a usage error never
    // touches the store.
    if (!ParseOrUsage(ctx, argv, {{"limit"}, {"yes", false}}, kUsage, args, code)) return code;
    const auto& pos = args.Positional();
    if (pos.empty()) {
        ctx.err << kUsage;
        return kExitUsage;
    }
    const std::string& action = pos[0];
    // -1 means no --limit was given. An explicit value must parse as an integer of 0 or more:
    // "abc" and "-3" are both usage errors.
    long long limit = -1;
    if (auto v = args.Value("limit"); v && (!ParseInt(*v, limit) || limit < 0)) {
        ctx.err << "quillorbit: --limit takes a number\n";
        return kExitUsage;
    }
    // The operand counts that are allowed: export takes an optional FILE, import needs exactly
    // one, list and delete-unresolved take none.
    bool known = (action == "list" && pos.size() == 1) || (action == "export" && pos.size() <= 2) ||
                 (action == "import" && pos.size() == 2) ||
                 (action == "delete-unresolved" && pos.size() == 1);
    if (!known) {
        ctx.err << kUsage;
        return kExitUsage;
    }
    store::Workspace* ws = ctx.OpenWorkspace();
    if (!ws) return kExitFailure;
    store::Database& db = ws->db();

    if (action == "list") {
        auto rows = resolve::ListDnsEntries(db, 0, limit);
        if (!rows.ok()) return Fail(ctx, rows.status());
        for (const auto& r : *rows)
            ctx.out << ForTerminal(r.ipAddress) << "\t" << ForTerminal(r.hostName) << "\n";
        auto count = resolve::CountDnsEntries(db);
        if (!count.ok()) return Fail(ctx, count.status());
        // The total comes from a separate count, not the number of rows printed, and goes to
        // stderr so stdout holds only the entries.
        ctx.err << FormatCount(*count) << " Records\n";
        return kExitOk;
    }
    if (action == "export") {
        // Without a FILE operand the default path is derived from the workspace's Data folder.
        std::filesystem::path file =
            pos.size() == 2 ? std::filesystem::path(pos[1]) : resolve::DnsExportPath(ws->DataDir());
        auto n = resolve::ExportDnsData(db, file);
        if (!n.ok()) return Fail(ctx, n.status());
        ctx.out << FormatFloat("###,###,##0", static_cast<double>(*n)) << " DNS entries exported\n"
                << "The export file: " << file.string() << " has been created\n";
        return kExitOk;
    }
    if (action == "import") {
        std::filesystem::path file = pos[1];
        // The file's lines are counted first so the import's progress has a total to measure
        // against.
        auto total = resolve::CountFileLines(file);
        if (!total.ok()) return Fail(ctx, total.status());
        ctx.out << FormatFloat("###,###,##0", static_cast<double>(*total))
                << " records will be processed\n";
        TerminalProgress progress(ctx);
        progress.SetCaption("Import DNS Entries");
        auto result = resolve::ImportDnsData(db, file, *total, progress);
        // The progress is finished before the result is checked, so an error is written after the
        // progress output ends.
        progress.Finish();
        if (!result.ok()) return Fail(ctx, result.status());
        ctx.out << "Items Added: " << FormatCount(result->added) << "\n";
        if (result->refused > 0)
            ctx.out << "Lines refused (no address before the comma): "
                    << FormatCount(result->refused) << "\n";
        return kExitOk;
    }
    // delete-unresolved
    if (!Confirm(ctx, "Delete all unresolved DNS entries, Are You Sure ?", args.Has("yes")))
        return kExitFailure;
    auto deleted = resolve::DeleteUnresolvedEntries(db);
    if (!deleted.ok()) return Fail(ctx, deleted.status());
    // Unlike the other counts, this one is printed as a plain number.
    ctx.out << *deleted << " records were deleted\n";
    return kExitOk;
}

}  // namespace quill::cli
