// Long work on a worker thread with the progress window.
#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/progress_window.h"
#include "app/worker.h"
#include "app_fixture.h"
#include "store/sqlite_db.h"

namespace quill::app::test {
namespace {

TEST(Worker, RunsOffTheUserInterfaceThreadAndReturnsTheResult) {
    TFmQueryProgress window;
    const auto uiThread = std::this_thread::get_id();
    std::thread::id workThread;
    // RunWithProgress returns only when the work does, runs it on another thread and hands back
    // its return value.
    int result = RunWithProgress(window, "Counting...", {}, [&](Progress& p) {
        workThread = std::this_thread::get_id();
        p.SetPercent(50);
        return 42;
    });
    EXPECT_EQ(result, 42);
    EXPECT_NE(workThread, uiThread);
    // Afterwards the window is hidden, and its caption reads "Performing Query", not the message
    // passed.
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.Caption(), "Performing Query");
}

TEST(Worker, CancelStopsTheWork) {
    TFmQueryProgress window;
    std::atomic<bool> started{false};
    QTimer poll;
    // The timer fires every 5 ms on the interface thread while the work runs; it clicks Cancel
    // only once the work has started and the button is shown, so the click is not spent before the
    // work can see it.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (started && window.cancelButton()->isVisible()) window.cancelButton()->click();
    });
    poll.start(5);
    WorkOptions cancellable;
    cancellable.cancellable = true;
    bool cancelled = RunWithProgress(window, "Working...", cancellable, [&](Progress& p) {
        started = true;
        while (!p.Cancelled()) std::this_thread::yield();
        return true;
    });
    EXPECT_TRUE(cancelled);
    // Once the run ends, the window no longer reports itself cancellable.
    EXPECT_FALSE(window.Cancellable());
}

TEST(Worker, ErrorsOfTheWorkReachTheCaller) {
    TFmQueryProgress window;
    // An exception thrown by the work is rethrown to the caller of RunWithProgress, and the window
    // is hidden even then.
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
    // onLog receives the Log lines in the order the work wrote them.
    EXPECT_EQ(lines, QStringList({"one", "two"}));
}

TEST(Worker, WhatTheWorkPostsArrivesInOrderBeforeItsEnd) {
    BackgroundJob job;
    QStringList seen;
    bool ended = false;
    job.Start(
        [](JobProgress& p) {
            // The hundred posted callbacks do nothing; they queue ahead of the log line, and
            // "last" before "end" shows posts and logs keep their order and all come before the
            // done callback.
            for (int i = 0; i < 100; ++i) p.Post([i] { (void)i; });
            p.Log("last");
        },
        [&](std::exception_ptr failure) {
            EXPECT_FALSE(failure);
            seen << "end";
            ended = true;
        });
    ProgressSink sink;
    sink.log = [&](const QString& line) { seen << line; };
    // The sink is set after Start, while the work may already be running, yet "last" still reaches
    // it.
    job.SetSink(sink);
    // Wait returns only after the done callback, since ended is already true when it is checked.
    job.Wait();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(job.Running());
    EXPECT_EQ(seen, QStringList({"last", "end"}));
}

TEST(Worker, CancelInterruptsAStatementInTheMiddleOfAStep) {
    // A statement whose first step never ends: only sqlite3_interrupt stops it.
    auto db = store::Database::Open(":memory:");
    ASSERT_TRUE(db.ok());
    BackgroundJob job;
    std::atomic<bool> stepping{false};
    Status outcome = Status::Ok();
    job.Start([&](JobProgress& p) {
        // The interrupter is set before stepping so that Cancel, on another thread, can call
        // Interrupt on the database; it is cleared once the statement has returned.
        p.SetInterrupter([&] { db->Interrupt(); });
        // The recursive query counts an endless sequence, so Step never returns by itself.
        auto st = db->Prepare(
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) "
            "FROM c");
        ASSERT_TRUE(st.ok());
        stepping = true;
        try {
            // The interrupted Step throws Error, whose status is kept for the check below.
            st->Step();
        } catch (const Error& e) {
            outcome = e.status();
        }
        p.SetInterrupter({});
    });
    while (!stepping) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    job.Cancel();
    job.Wait();
    EXPECT_FALSE(outcome.ok());
    // CancelRequested still reports the cancel after the job has ended.
    EXPECT_TRUE(job.CancelRequested());
}

TEST(Worker, CallsOnTheUserInterfaceThreadAnswerTheWork) {
    const auto uiThread = std::this_thread::get_id();
    std::thread::id calledOn;
    Status answer = Status::Internal("not called");
    RunJobAndWait([&](JobProgress& p) {
        // CallOnUiThread holds the work until the lambda has run on the interface thread and
        // returns the lambda's Status.
        answer = p.CallOnUiThread([&] {
            calledOn = std::this_thread::get_id();
            return Status::Ok();
        });
    });
    EXPECT_TRUE(answer.ok());
    EXPECT_EQ(calledOn, uiThread);
}

TEST(Worker, AJobDestroyedWhileRunningStopsItsWork) {
    std::atomic<bool> stopped{false};
    bool doneRan = false;
    {
        BackgroundJob job;
        job.Start(
            [&](JobProgress& p) {
                while (!p.Cancelled()) std::this_thread::yield();
                // A call the user-interface thread will never answer ends with the job.
                EXPECT_EQ(p.CallOnUiThread([] { return Status::Ok(); }).code(),
                          StatusCode::kCancelled);
                stopped = true;
            },
            [&](std::exception_ptr) { doneRan = true; });
    }
    // Leaving the block destroyed the running job: destruction cancelled the work and waited for
    // it, as stopped is set, and the done callback never ran.
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(doneRan);
}

// Callbacks of an engine's own thread reach a widget through PostToThreadOf: on the
// widget's thread, in the order sent, and never once the widget is gone.
TEST(Worker, PostsReachTheReceiversThreadInOrderAndNotAfterItIsGone) {
    const auto uiThread = std::this_thread::get_id();
    std::vector<int> seen;
    bool allOnUiThread = true;
    auto receiver = std::make_unique<QObject>();
    // A raw pointer is captured because the owner is reset later in the test.
    QObject* target = receiver.get();
    std::thread engine([&] {
        for (int i = 0; i < 5; ++i)
            PostToThreadOf(target, [&, i] {
                allOnUiThread = allOnUiThread && std::this_thread::get_id() == uiThread;
                seen.push_back(i);
            });
    });
    engine.join();
    // The five posts are queued by the time join returns; sendPostedEvents delivers them here, on
    // the interface thread.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(allOnUiThread);

    bool ranLate = false;
    std::thread late([&] { PostToThreadOf(target, [&] { ranLate = true; }); });
    late.join();
    // This post is queued while the receiver lives, but the receiver is destroyed before delivery,
    // so the callback is dropped.
    receiver.reset();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(ranLate);
}

TEST(Worker, AReasonInsteadOfCancel) {
    TFmQueryProgress window;
    QString shown;
    WorkOptions options;
    options.noCancelReason = "This step cannot be cancelled.";
    // noCancelReason is the window's note while the work runs, read on the interface thread from
    // inside the work, and it is cleared after the run.
    RunWithProgress(window, "Indexing...", options, [&](JobProgress& p) {
        (void)p.CallOnUiThread([&] {
            shown = window.Note();
            return Status::Ok();
        });
    });
    EXPECT_EQ(shown, "This step cannot be cancelled.");
    EXPECT_TRUE(window.Note().isEmpty());
}

}  // namespace
}  // namespace quill::app::test
