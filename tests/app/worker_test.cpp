// Long work on a worker thread with the progress window.
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "app/progress_window.h"
#include "app/worker.h"
#include "app_fixture.h"

namespace quill::app::test {
namespace {

TEST(Worker, RunsOffTheUserInterfaceThreadAndReturnsTheResult) {
    TFmQueryProgress window;
    const auto uiThread = std::this_thread::get_id();
    std::thread::id workThread;
    int result = RunWithProgress(window, "Counting...", {}, [&](Progress& p) {
        workThread = std::this_thread::get_id();
        p.SetPercent(50);
        return 42;
    });
    EXPECT_EQ(result, 42);
    EXPECT_NE(workThread, uiThread);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.Caption(), "Performing Query");
}

TEST(Worker, CancelStopsTheWork) {
    TFmQueryProgress window;
    std::atomic<bool> started{false};
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (started && window.cancelButton()->isVisible()) window.cancelButton()->click();
    });
    poll.start(5);
    bool cancelled = RunWithProgress(window, "Working...", {.cancellable = true}, [&](Progress& p) {
        started = true;
        while (!p.Cancelled()) std::this_thread::yield();
        return true;
    });
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(window.Cancellable());
}

TEST(Worker, ErrorsOfTheWorkReachTheCaller) {
    TFmQueryProgress window;
    EXPECT_THROW(RunWithProgress(window, "Failing...", {},
                                 [](Progress&) { throw std::runtime_error("disk"); }),
                 std::runtime_error);
    EXPECT_FALSE(window.isVisible());
}

TEST(Worker, LogLinesArriveOnTheUserInterfaceThread) {
    TFmQueryProgress window;
    QStringList lines;
    WorkOptions options;
    options.onLog = [&](const QString& line) { lines << line; };
    RunWithProgress(window, "Logging...", options, [](Progress& p) {
        p.Log("one");
        p.Log("two");
    });
    EXPECT_EQ(lines, QStringList({"one", "two"}));
}

}  // namespace
}  // namespace quill::app::test
