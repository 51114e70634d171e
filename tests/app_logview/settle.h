// Lets the log view finish what it reads on its own thread: events are processed until the
// view waits for nothing. A view that is still busy after a minute fails the test.
#pragma once

#include <gtest/gtest.h>
#include <QApplication>
#include <QElapsedTimer>

#include "app/logview/log_view.h"

namespace quill::test {

inline void Settle(app::LogView& view) {
    QElapsedTimer waited;
    waited.start();
    // Views read what they show when they paint: a few idle rounds in a row mean done.
    int idle = 0;
    while (idle < 3) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        idle = view.Busy() ? 0 : idle + 1;
        if (waited.elapsed() > 60000) {
            ADD_FAILURE() << "the log view is still reading after a minute";
            return;
        }
    }
}

}  // namespace quill::test
