// quillorbit verify
#include <iostream>

#include "base/strings.h"
#include "cli/command.h"
#include "store/verify.h"
#include "store/workspace.h"

namespace quill::cli {

namespace {
constexpr const char* kUsage =
    "Usage: quillorbit verify [--yes]\n"
    "Tests the integrity of every data table and repairs what is damaged.\n";
}

int VerifyCommand(Context& ctx, const std::vector<std::string>& argv) {
    Args args;
    int code = kExitOk;
    if (!ParseOrUsage(ctx, argv, {{"yes", false}}, kUsage, args, code)) return code;
    if (!args.Positional().empty()) {
        ctx.err << kUsage;
        return kExitUsage;
    }
    // The question is asked only on a terminal and without --yes; a run that is not interactive
    // goes straight ahead.
    if (!args.Has("yes") && ctx.stderrIsTerminal) {
        ctx.err << "This procedure will test the integrity of your data files and repair corrupt "
                   "data, if necessary.\nFor large databases, this procedure may take several "
                   "minutes.  Do you want to continue ? [y/N] ";
        std::string answer;
        std::getline(std::cin, answer);
        // Declining exits with kExitFailure before the workspace is even opened.
        if (!IEquals(Trim(answer), "y") && !IEquals(Trim(answer), "yes")) return kExitFailure;
    }
    store::Workspace* ws = ctx.OpenWorkspace();
    if (!ws) return kExitFailure;
    TerminalProgress progress(ctx);
    store::VerifyResult r = store::VerifyRepair(*ws, progress);
    // Ends the bar's line so the list of checked tables starts on its own line.
    progress.Finish();
    for (const std::string& t : r.checked) ctx.out << "checked " << t << "\n";
    for (const std::string& e : r.errors) ctx.err << "quillorbit: " << e << "\n";
    // The exit is kExitOk only when the repair reported no error at all.
    return r.errors.empty() ? kExitOk : kExitFailure;
}

}  // namespace quill::cli
