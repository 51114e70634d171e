// The drawing commands of a build without Qt Widgets: Qt Charts and the map painter's printing
// need them, so such a build draws no charts or maps and says so.
#include <ostream>

#include "cli/command.h"

namespace quill::cli {

namespace {

int Unavailable(Context& ctx, const char* what) {
    ctx.err << "quillorbit: " << what
            << " is not available: this build has no Qt Widgets (built with "
               "QUILL_BUILD_GUI=OFF)\n";
    return kExitFailure;
}

}  // namespace

int ChartCommand(Context& ctx, const std::vector<std::string>&) {
    return Unavailable(ctx, "chart");
}

int MapImageCommand(Context& ctx, const std::vector<std::string>&) {
    return Unavailable(ctx, "map-image");
}

int MapCommand(Context& ctx, const std::vector<std::string>&) {
    return Unavailable(ctx, "map");
}

}  // namespace quill::cli
