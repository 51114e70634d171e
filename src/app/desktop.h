// The desktop program's entry: application object, splash window, workspace start-up, main
// window and event loop. src/cli/main.cpp calls it when no command is given.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace quill::app {

class TFmQOMain;

// Runs the desktop program on the workspace `workspace` (else the default workspace) and
// returns the exit code. With a `script`, the program runs it once the window is shown
// (instead of the first-start questions and the start-up messages) and quits after it: the
// review pictures' program (src/app/screenshots/) drives the window this way.
int RunDesktop(int argc, char** argv, const std::optional<std::string>& workspace,
               const std::function<void(TFmQOMain&)>& script = {});

}  // namespace quill::app
