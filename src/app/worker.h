// The one way the desktop program runs work off the user-interface thread.
//
// BackgroundJob owns one worker thread. The work is a plain function taking a Progress&;
// what it reports (caption, percent, log lines, counts) and what it hands over in pieces
// (Post) arrive on the user-interface thread in the order they were sent, followed by the
// end of the work. Cancel() sets the Progress's cancel flag and runs what the work asked to
// run on cancel (SetInterrupter: sqlite3_interrupt of the work's own connection, so a
// statement stops in the middle of a step).
//
//   m_job.Start([snapshot](JobProgress& p) { ... p.Post([rows] { model->Append(rows); }); },
//               [this](std::exception_ptr failure) { ... });
//
// On top of it, two blocking forms that keep the calling thread serving its event loop
// (windows repaint, Cancel works) and return the work's result, throwing again what the
// work threw:
//   RunInBackground(work)                          for dialogs that show progress themselves
//       (ReadOnOwnConnection(snapshot, read) when the work reads the workspace);
//   RunWithProgress(window, caption, options, work)  with the main window's progress window,
//       modal to the application for the run.
//
// REQUIRES: everything here is called on the user-interface thread. The work touches no
// widget and never uses the Workspace's main connection (opened without a mutex): it opens
// its own with Workspace::Connect(snapshot).
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

#include "base/progress.h"
#include "base/status.h"

namespace quill::store {
class Database;
struct WorkspaceSnapshot;
}  // namespace quill::store

namespace quill::app {

class TFmQueryProgress;
class BackgroundJob;

// What the work of a BackgroundJob sees.
class JobProgress : public Progress {
public:
    void SetCaption(const std::string& caption) override;
    void SetPercent(int percent) override;
    void Log(const std::string& line) override;
    void SetCount(int64_t done, int64_t total) override;
    // Runs `fn` on the user-interface thread, after what was posted before it. Nothing runs
    // once the job has been destroyed.
    void Post(std::function<void()> fn);
    // Called (on the user-interface thread) by Cancel() while set; the work clears it before
    // the thing it stops (a connection) goes away.
    void SetInterrupter(std::function<void()> interrupt);
    // Runs `fn` on the user-interface thread and waits for its answer (for what belongs to
    // that thread, such as its connection's attached tables). kCancelled when the job is
    // destroyed before the call ran.
    Status CallOnUiThread(std::function<Status()> fn);

private:
    friend class BackgroundJob;
    explicit JobProgress(BackgroundJob& job) : m_job(job) {}
    void Interrupt();
    BackgroundJob& m_job;
    std::mutex m_mutex;
    std::function<void()> m_interrupt;
    std::atomic<bool> m_abandoned{false};
};

// Runs `fn` on the thread of `receiver` (the user-interface thread for a widget or a model),
// after what was posted to it before; nothing runs once `receiver` has been destroyed. The
// one way back to that thread for code that runs outside a BackgroundJob's work (callbacks
// of an engine's own threads, a blocking RunInBackground); a job's work uses its Post or
// CallOnUiThread. Callable from any thread.
void PostToThreadOf(QObject* receiver, std::function<void()> fn);

// Where a job's reports go; each is called on the user-interface thread.
struct ProgressSink {
    std::function<void(const QString&)> caption;
    std::function<void(int)> percent;
    std::function<void(const QString&)> log;
    std::function<void(int64_t done, int64_t total)> count;
};

class BackgroundJob : public QObject {
    Q_OBJECT
public:
    using Work = std::function<void(JobProgress&)>;
    using Done = std::function<void(std::exception_ptr failure)>;

    explicit BackgroundJob(QObject* parent = nullptr);
    // Cancels the work and waits for it (serving the event loop as Wait does); `done` does
    // not run then.
    ~BackgroundJob() override;

    void SetSink(ProgressSink sink) { m_sink = std::move(sink); }
    // Starts `work`; `done` runs on this thread after everything the work reported.
    // REQUIRES: !Running().
    void Start(Work work, Done done = {});
    // True from Start until `done` has run.
    bool Running() const { return m_running; }
    void Cancel();
    bool CancelRequested() const { return m_progress.Cancelled(); }
    // Returns when the work has ended, after its reports and `done`. It serves the event loop
    // (without user input) meanwhile: the work may be waiting for this thread (a chart drawn
    // for a report, CallOnUiThread).
    void Wait();

private:
    friend class JobProgress;
    void Finish(std::exception_ptr failure);

    JobProgress m_progress;
    ProgressSink m_sink;
    std::thread m_thread;
    Done m_done;
    bool m_running = false;
    bool m_destroying = false;
    std::atomic<bool> m_workEnded{true};
};

// Runs `work` on a BackgroundJob and returns when it ended, serving the event loop meanwhile.
// `prepare` gets the job before it starts (to set its sink or wire a Cancel button).
void RunJobAndWait(const std::function<void(JobProgress&)>& work,
                   const std::function<void(BackgroundJob&)>& prepare = {});

template <typename F>
auto RunInBackground(F&& work) -> std::invoke_result_t<F> {
    using R = std::invoke_result_t<F>;
    if constexpr (std::is_void_v<R>) {
        RunJobAndWait([&](JobProgress&) { work(); });
    } else {
        std::optional<R> result;
        RunJobAndWait([&](JobProgress&) { result.emplace(work()); });
        return std::move(*result);
    }
}

// Runs `read` (Database& -> Result<T>) as RunInBackground does, on a connection of its own to
// `snapshot`'s workspace. Failing to connect, and an Error the read throws, come back as the
// Status of the result.
Status RunOnOwnConnection(const store::WorkspaceSnapshot& snapshot,
                          const std::function<Status(store::Database&)>& read);
template <typename F>
auto ReadOnOwnConnection(const store::WorkspaceSnapshot& snapshot, F&& read)
    -> std::invoke_result_t<F, store::Database&> {
    std::optional<std::invoke_result_t<F, store::Database&>> result;
    const Status run = RunOnOwnConnection(snapshot, [&](store::Database& db) {
        result.emplace(read(db));
        return Status::Ok();
    });
    if (!run.ok()) return run;
    return std::move(*result);
}

struct WorkOptions {
    bool cancellable = false;
    // Called on the user-interface thread for Progress::Log and Progress::SetCount.
    std::function<void(const QString&)> onLog;
    std::function<void(int64_t done, int64_t total)> onCount;
    // Keeps the window open after the work (the caller closes it); normally it is closed.
    bool keepWindowOpen = false;
    // Why Cancel is not offered, shown in the window while the work runs (empty: nothing).
    QString noCancelReason;
};

// Runs `work` with the progress window showing `caption` (restored afterwards), its bar and,
// when asked, Cancel.
void RunWorkWithProgress(TFmQueryProgress& window, const QString& caption,
                         const WorkOptions& options, const std::function<void(JobProgress&)>& work);

template <typename F>
auto RunWithProgress(TFmQueryProgress& window, const QString& caption, const WorkOptions& options,
                     F&& work) -> std::invoke_result_t<F, JobProgress&> {
    using R = std::invoke_result_t<F, JobProgress&>;
    if constexpr (std::is_void_v<R>) {
        RunWorkWithProgress(window, caption, options, [&](JobProgress& p) { work(p); });
    } else {
        std::optional<R> result;
        RunWorkWithProgress(window, caption, options,
                            [&](JobProgress& p) { result.emplace(work(p)); });
        return std::move(*result);
    }
}

}  // namespace quill::app
