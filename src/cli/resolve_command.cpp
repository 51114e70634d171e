// quillorbit resolve: not built yet.
#include <ostream>

#include "cli/command.h"

namespace quill::cli {

int ResolveCommand(Context& ctx, const std::vector<std::string>& /*argv*/) {
    ctx.err << "quillorbit: the resolve command is not available in this build\n";
    return kExitFailure;
}

}  // namespace quill::cli
