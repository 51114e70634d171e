// quillorbit query: not built yet.
#include <ostream>

#include "cli/command.h"

namespace quill::cli {

int QueryCommand(Context& ctx, const std::vector<std::string>& /*argv*/) {
    ctx.err << "quillorbit: the query command is not available in this build\n";
    return kExitFailure;
}

}  // namespace quill::cli
