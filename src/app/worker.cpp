/*
 * Runs work on a worker thread while the user-interface thread keeps serving its event loop. Each
 * report the work makes becomes a queued call on the BackgroundJob, so reports reach the sink in
 * the order sent, and the job's own Finish is queued behind them. Start launches the thread,
 * Cancel sets the flag and calls the interrupter, and Finish joins the thread and runs `done`.
 * Wait and the destructor pump events until the thread marks itself ended. RunJobAndWait nests a
 * QEventLoop around a job, and RunWorkWithProgress wires such a job to the progress window and
 * restores the window's state afterwards.
 */
#include "app/worker.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <chrono>
#include <future>
#include <memory>

#include "app/progress_window.h"
#include "store/workspace.h"

namespace quill::app {

// The call is queued even when the caller already is on the receiver's thread, so it never runs
// inside the caller and keeps its place after earlier posts.
void PostToThreadOf(QObject* receiver, std::function<void()> fn) {
    QMetaObject::invokeMethod(receiver, std::move(fn), Qt::QueuedConnection);
}

// ---- JobProgress ----------------------------------------------------------------------------

void JobProgress::Post(std::function<void()> fn) {
    // Queued on the job: a job destroyed first drops what is still waiting.
    PostToThreadOf(&m_job, std::move(fn));
}

void JobProgress::SetCaption(const std::string& caption) {
    // The caption is turned into a QString on the worker thread and captured by value. The sink is
    // looked up only when the call is delivered, so an empty sink member simply drops the report.
    Post([job = &m_job, text = QString::fromStdString(caption)] {
        if (job->m_sink.caption) job->m_sink.caption(text);
    });
}

void JobProgress::SetPercent(int percent) {
    Post([job = &m_job, percent] {
        if (job->m_sink.percent) job->m_sink.percent(percent);
    });
}

void JobProgress::Log(const std::string& line) {
    Post([job = &m_job, text = QString::fromStdString(line)] {
        if (job->m_sink.log) job->m_sink.log(text);
    });
}

void JobProgress::SetCount(int64_t done, int64_t total) {
    Post([job = &m_job, done, total] {
        if (job->m_sink.count) job->m_sink.count(done, total);
    });
}

void JobProgress::SetInterrupter(std::function<void()> interrupt) {
    // The mutex orders this against Interrupt on the user-interface thread. Interrupt holds it
    // while calling, so a work clearing its interrupter waits until a running interrupt has
    // returned.
    std::lock_guard lock(m_mutex);
    m_interrupt = std::move(interrupt);
}

void JobProgress::Interrupt() {
    std::lock_guard lock(m_mutex);
    if (m_interrupt) m_interrupt();
}

Status JobProgress::CallOnUiThread(std::function<Status()> fn) {
    // The promise is shared between the posted call and this waiter. A dropped call destroys its
    // copy without setting a value, which is why the loop below watches m_abandoned rather than
    // relying on the future alone.
    auto answer = std::make_shared<std::promise<Status>>();
    std::future<Status> future = answer->get_future();
    Post([this, answer, fn = std::move(fn)] {
        // A job on its way out runs nothing more for its work.
        answer->set_value(m_abandoned.load() ? Status::Cancelled("The work was abandoned") : fn());
    });
    // A job destroyed while the call waits drops the call; the wait must not outlive it.
    while (future.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
        if (m_abandoned.load()) return Status::Cancelled("The work was abandoned");
    // Reached only once the posted call has set fn's Status, or the Cancelled one.
    return future.get();
}

// ---- BackgroundJob --------------------------------------------------------------------------

BackgroundJob::BackgroundJob(QObject* parent) : QObject(parent), m_progress(*this) {}

// The order matters. Abandoned comes first, so queued CallOnUiThread calls answer Cancelled
// instead of running. m_destroying makes a Finish delivered while events are pumped skip `done`.
// The pumping lets a work that is waiting for this thread reach its end.
BackgroundJob::~BackgroundJob() {
    m_progress.m_abandoned.store(true);
    Cancel();
    m_destroying = true;
    while (!m_workEnded.load())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    if (m_thread.joinable()) m_thread.join();
}

// A previous thread has already posted its end by now, so this join returns quickly. The cancel
// flag and the interrupter are reset so that nothing from the last run carries over.
void BackgroundJob::Start(Work work, Done done) {
    if (m_thread.joinable()) m_thread.join();
    m_progress.ResetCancel();
    m_progress.SetInterrupter({});
    m_done = std::move(done);
    m_running = true;
    // Cleared before the thread exists, so Wait or the destructor never sees a stale true from an
    // earlier run.
    m_workEnded.store(false);
    m_thread = std::thread([this, work = std::move(work)] {
        std::exception_ptr failure;
        try {
            work(m_progress);
        } catch (...) {
            failure = std::current_exception();
        }
        // A Cancel arriving after the work returned must not call into a connection the work has
        // already closed.
        m_progress.SetInterrupter({});
        // Behind every report the work posted, so they are all delivered first.
        PostToThreadOf(this, [this, failure] { Finish(failure); });
        // Set only after Finish is queued, so whoever sees true can deliver Finish with the posted
        // events.
        m_workEnded.store(true);
    });
}

void BackgroundJob::Cancel() {
    if (!m_running) return;
    m_progress.Cancel();
    m_progress.Interrupt();
}

// Finish can be delivered either through the loop or through Wait's sendPostedEvents; clearing
// m_running makes any second delivery do nothing.
void BackgroundJob::Finish(std::exception_ptr failure) {
    if (!m_running || m_destroying) return;
    if (m_thread.joinable()) m_thread.join();
    m_running = false;
    // `done` is moved out and cleared before the call, so `done` may call Start again and install
    // a new one.
    Done done = std::move(m_done);
    m_done = {};
    if (done) done(failure);
}

void BackgroundJob::Wait() {
    if (!m_running) return;
    while (!m_workEnded.load())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    if (m_thread.joinable()) m_thread.join();
    // The reports and the end the work posted.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

// Exceptions other than Error thrown by RunInBackground are not caught here and propagate to the
// caller.
Status RunOnOwnConnection(const store::WorkspaceSnapshot& snapshot,
                          const std::function<Status(store::Database&)>& read) {
    try {
        return RunInBackground([&]() -> Status {
            QUILL_ASSIGN_OR_RETURN(store::Database db, store::Workspace::Connect(snapshot));
            return read(db);
        });
    } catch (const Error& e) {
        return e.status();
    }
}

void RunJobAndWait(const std::function<void(JobProgress&)>& work,
                   const std::function<void(BackgroundJob&)>& prepare) {
    BackgroundJob job;
    if (prepare) prepare(job);
    QEventLoop loop;
    std::exception_ptr failure;
    bool ended = false;
    job.Start(work, [&](std::exception_ptr f) {
        failure = f;
        ended = true;
        loop.quit();
    });
    // If `done` already ran, no quit would be pending and exec would never return.
    if (!ended) loop.exec();
    if (failure) std::rethrow_exception(failure);
}

// ---- with the progress window ---------------------------------------------------------------

void RunWorkWithProgress(TFmQueryProgress& window, const QString& caption,
                         const WorkOptions& options,
                         const std::function<void(JobProgress&)>& work) {
    // The window's caption, cancellability and modality are saved so that a run nested on an
    // already visible window hands it back unchanged.
    const QString previousCaption = window.Caption();
    const bool wasCancellable = window.Cancellable();
    const Qt::WindowModality previousModality = window.windowModality();
    window.SetCaption(caption);
    window.SetPercent(0);
    window.SetCancellable(options.cancellable);
    window.SetNote(options.cancellable ? QString() : options.noCancelReason);
    window.setProperty("busy", true);
    // A window that is already shown keeps its current modality.
    if (!window.isVisible()) {
        window.setWindowModality(Qt::ApplicationModal);
        window.show();
    }

    QMetaObject::Connection cancelConnection;
    std::exception_ptr failure;
    try {
        RunJobAndWait(work, [&](BackgroundJob& job) {
            ProgressSink sink;
            sink.caption = [&window](const QString& text) { window.SetCaption(text); };
            sink.percent = [&window](int percent) { window.SetPercent(percent); };
            sink.log = options.onLog;
            sink.count = options.onCount;
            job.SetSink(std::move(sink));
            // The connection's context is the job, which dies when RunJobAndWait returns.
            // Disabling the button stops repeated Cancel clicks.
            cancelConnection = QObject::connect(&window, &TFmQueryProgress::cancelRequested, &job,
                                                [&job, &window] {
                                                    job.Cancel();
                                                    window.cancelButton()->setEnabled(false);
                                                });
        });
    } catch (...) {
        failure = std::current_exception();
    }
    QObject::disconnect(cancelConnection);
    // Delivers what is still queued before the window is reset or hidden.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    window.setProperty("busy", false);
    window.SetNote(QString());
    if (!options.keepWindowOpen) {
        window.hide();
        window.setWindowModality(previousModality);
        window.SetPercent(0);
    }
    window.SetCaption(previousCaption);
    window.SetCancellable(wasCancellable);
    // The rethrow comes only after the window has been restored, so a failing work still leaves
    // the window in its previous state.
    if (failure) std::rethrow_exception(failure);
}

}  // namespace quill::app
