// quillorbit whois: not built yet.
#include <ostream>

#include "cli/command.h"

namespace quill::cli {

int WhoisCommand(Context& ctx, const std::vector<std::string>& /*argv*/) {
    ctx.err << "quillorbit: the whois command is not available in this build\n";
    return kExitFailure;
}

}  // namespace quill::cli
