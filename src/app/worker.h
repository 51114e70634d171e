// Long work off the user-interface thread. RunWithProgress runs a module function on a
// worker thread while TFmQueryProgress shows its caption and bar (and Cancel when asked);
// the window is modal to the application for the run, so no other command can start, and
// the user-interface thread keeps repainting. It returns when the work has ended, with the
// work's result; an exception thrown by the work is thrown again on the calling thread.
//
//   auto status = RunWithProgress(main.progressWindow(), "Verifying...", {.cancellable = true},
//       [&](Progress& p) { return quill::maint::Purge(snapshot, from, to, p); });
//
// REQUIRES: called on the user-interface thread. The work must not touch widgets; it may
// use the Workspace's main connection only when the user-interface thread leaves it alone for
// the run (the modal window sees to that for commands), else open its own with Connect().
#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

#include "base/progress.h"

namespace quill::app {

class TFmQueryProgress;

struct WorkOptions {
    bool cancellable = false;
    // Called on the user-interface thread for Progress::Log and Progress::SetCount.
    std::function<void(const QString&)> onLog;
    std::function<void(int64_t done, int64_t total)> onCount;
    // Keeps the window open after the work (the caller closes it); normally it is closed.
    bool keepWindowOpen = false;
};

// The core: runs `work` and returns when it ended. The window's caption is set to `caption`
// for the run and restored afterwards.
void RunWorkWithProgress(TFmQueryProgress& window, const QString& caption,
                         const WorkOptions& options, const std::function<void(Progress&)>& work);

template <typename F>
auto RunWithProgress(TFmQueryProgress& window, const QString& caption, const WorkOptions& options,
                     F&& work) -> std::invoke_result_t<F, Progress&> {
    using R = std::invoke_result_t<F, Progress&>;
    if constexpr (std::is_void_v<R>) {
        RunWorkWithProgress(window, caption, options, [&](Progress& p) { work(p); });
    } else {
        std::optional<R> result;
        RunWorkWithProgress(window, caption, options,
                            [&](Progress& p) { result.emplace(work(p)); });
        return std::move(*result);
    }
}

}  // namespace quill::app
