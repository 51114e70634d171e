// Runs work on a thread of its own while the calling thread keeps serving its event loop
// (windows repaint, Cancel buttons work, questions from the work can be answered), and
// returns the work's result when it ends. An exception thrown by the work is thrown again
// here.
//
// REQUIRES: called on the user-interface thread; the work touches no widget.
#pragma once

#include <QEventLoop>
#include <QMetaObject>
#include <exception>
#include <optional>
#include <thread>
#include <type_traits>

namespace quill::app {

template <typename F>
auto RunInBackground(F&& work) -> std::invoke_result_t<F> {
    using R = std::invoke_result_t<F>;
    QEventLoop loop;
    std::exception_ptr failure;
    std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> result{};
    std::thread worker([&] {
        try {
            if constexpr (std::is_void_v<R>)
                work();
            else
                result.emplace(work());
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued behind every report the work posted, so they are all shown first.
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    if (failure) std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<R>) return std::move(*result);
}

}  // namespace quill::app
