// quillorbit book: not built yet.
#include <ostream>

#include "cli/command.h"

namespace quill::cli {

int BookCommand(Context& ctx, const std::vector<std::string>& /*argv*/) {
    ctx.err << "quillorbit: the book command is not available in this build\n";
    return kExitFailure;
}

}  // namespace quill::cli
