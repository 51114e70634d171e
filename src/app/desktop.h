// The desktop program's entry: application object, splash window, workspace start-up, main
// window and event loop. src/cli/main.cpp calls it when no command is given.
#pragma once

#include <optional>
#include <string>

namespace quill::app {

// Runs the desktop program on the workspace `workspace` (else the default workspace) and
// returns the exit code. With QUILLORBIT_SCREENSHOTS=<dir> in the environment it writes a
// PNG of every page and dialog into <dir> and quits instead of waiting for the user.
int RunDesktop(int argc, char** argv, const std::optional<std::string>& workspace);

}  // namespace quill::app
