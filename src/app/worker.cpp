#include "app/worker.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QPushButton>
#include <thread>

#include "app/progress_window.h"

namespace quill::app {
namespace {

// Hands what the work reports to the window on the user-interface thread.
class WindowProgress : public Progress {
public:
    WindowProgress(TFmQueryProgress* window, const WorkOptions& options)
        : m_window(window), m_options(options) {}

    void SetCaption(const std::string& caption) override {
        QPointer<TFmQueryProgress> w = m_window;
        QString text = QString::fromStdString(caption);
        QMetaObject::invokeMethod(
            m_window,
            [w, text] {
                if (w) w->SetCaption(text);
            },
            Qt::QueuedConnection);
    }
    void SetPercent(int percent) override {
        QPointer<TFmQueryProgress> w = m_window;
        QMetaObject::invokeMethod(
            m_window,
            [w, percent] {
                if (w) w->SetPercent(percent);
            },
            Qt::QueuedConnection);
    }
    void Log(const std::string& line) override {
        if (!m_options.onLog) return;
        auto onLog = m_options.onLog;
        QString text = QString::fromStdString(line);
        QMetaObject::invokeMethod(
            m_window, [onLog, text] { onLog(text); }, Qt::QueuedConnection);
    }
    void SetCount(int64_t done, int64_t total) override {
        if (!m_options.onCount) return;
        auto onCount = m_options.onCount;
        QMetaObject::invokeMethod(
            m_window, [onCount, done, total] { onCount(done, total); }, Qt::QueuedConnection);
    }

private:
    TFmQueryProgress* m_window;
    const WorkOptions& m_options;
};

}  // namespace

void RunWorkWithProgress(TFmQueryProgress& window, const QString& caption,
                         const WorkOptions& options, const std::function<void(Progress&)>& work) {
    const QString previousCaption = window.Caption();
    const bool wasCancellable = window.Cancellable();
    const Qt::WindowModality previousModality = window.windowModality();
    window.SetCaption(caption);
    window.SetPercent(0);
    window.SetCancellable(options.cancellable);
    window.setProperty("busy", true);
    if (!window.isVisible()) {
        window.setWindowModality(Qt::ApplicationModal);
        window.show();
    }

    WindowProgress progress(&window, options);
    auto cancelConnection = QObject::connect(&window, &TFmQueryProgress::cancelRequested, &window,
                                             [&progress, &window] {
                                                 progress.Cancel();
                                                 window.cancelButton()->setEnabled(false);
                                             });
    QEventLoop loop;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work(progress);
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    // Deliver what the worker posted last (bar, log lines) before the window goes.
    QCoreApplication::sendPostedEvents(&window);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    QObject::disconnect(cancelConnection);
    window.setProperty("busy", false);
    if (!options.keepWindowOpen) {
        window.hide();
        window.setWindowModality(previousModality);
        window.SetPercent(0);
    }
    window.SetCaption(previousCaption);
    window.SetCancellable(wasCancellable);
    if (failure) std::rethrow_exception(failure);
}

}  // namespace quill::app
