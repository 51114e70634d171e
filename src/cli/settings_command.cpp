// quillorbit settings show|set KEY VALUE
#include <ostream>

#include "cli/command.h"
#include "store/settings.h"
#include "store/workspace.h"

namespace quill::cli {

namespace {
constexpr const char* kUsage =
    "Usage: quillorbit settings show\n"
    "       quillorbit settings set KEY VALUE\n"
    "Keys are those of the [settings] section of quillorbit.ini (any letter case); booleans\n"
    "take 1 or 0. The mail password is not a setting: it lives in the system keyring.\n";
}

// "show" must stand alone and "set" needs exactly KEY and VALUE after it; any other shape prints
// the usage.
int SettingsCommand(Context& ctx, const std::vector<std::string>& argv) {
    Args args;
    int code = kExitOk;
    if (!ParseOrUsage(ctx, argv, {}, kUsage, args, code)) return code;
    const auto& pos = args.Positional();
    bool show = pos.size() == 1 && pos[0] == "show";
    bool set = pos.size() == 3 && pos[0] == "set";
    if (!show && !set) {
        ctx.err << kUsage;
        return kExitUsage;
    }
    // The workspace is opened only after the arguments have the right shape.
    store::Workspace* ws = ctx.OpenWorkspace();
    if (!ws) return kExitFailure;
    if (show) {
        for (const auto& [key, value] : store::ListSettings(ws->settings()))
            ctx.out << key << "=" << value << "\n";
        return kExitOk;
    }
    // A bad value (or one that the other settings rule out) changes nothing.
    if (Status set = store::SetSettingByName(ws->settings(), pos[1], pos[2]); !set.ok()) {
        ctx.err << "quillorbit: " << set.message() << "\n";
        return kExitUsage;
    }
    // The change is written out only here. A save that fails exits with kExitFailure, while a
    // refused value exits with kExitUsage.
    Status s = ws->SaveSettings();
    if (!s.ok()) {
        ctx.err << "quillorbit: " << s.message() << "\n";
        return kExitFailure;
    }
    return kExitOk;
}

}  // namespace quill::cli
