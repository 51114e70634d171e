// Times the desktop program where its window must stay responsive.
//
//   desktop_bench query DIR ROWS   a workspace in DIR whose site holds ROWS hits; runs a join
//                                  over LOG on the Queries page and prints the longest time the
//                                  user-interface thread did not serve its event loop
//   desktop_bench rawlog FILE      opens FILE on the Raw Log page and prints the time to the
//                                  first lines, to the whole line count, and the peak memory
#include <sys/resource.h>

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/main_window.h"
#include "app/prompter.h"
#include "app/query/query_page.h"
#include "app/query/query_result_model.h"
#include "app/rawlog/raw_log_model.h"
#include "app/rawlog/raw_log_page.h"
#include "store/sites.h"
#include "store/workspace.h"

using namespace quill;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

long PeakMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

void Check(const Status& s) {
    if (!s.ok()) {
        std::fprintf(stderr, "desktop_bench: %s\n", s.ToString().c_str());
        std::exit(1);
    }
}

class SilentPrompter : public app::Prompter {
public:
    void Message(QWidget*, Kind, const QString& text) override {
        std::fprintf(stderr, "message: %s\n", text.toStdString().c_str());
    }
    bool Confirm(QWidget*, const QString&) override { return false; }
};

// The longest gap between two turns of the event loop while it runs.
class StallMeter {
public:
    StallMeter() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    void Start() {
        m_last = Clock::now();
        m_longest = {};
        m_timer.start(1);
    }
    double StopMs() {
        m_timer.stop();
        return Ms(m_longest);
    }

private:
    QTimer m_timer;
    Clock::time_point m_last;
    Clock::duration m_longest{};
};

int Query(const std::filesystem::path& dir, int64_t rows) {
    store::Workspace ws(dir);
    Check(ws.Startup());
    if (!ws.HasActiveSite()) {
        store::Site site;
        site.name = "bench";
        site.httpAddress = "www.example.org";
        site.ftpAddress = "ftp.example.org";
        site.userName = "bench";
        Check(store::CreateSite(ws, site, ""));
    }
    if (ws.LogRecordCount() < rows) {
        std::printf("filling LOG with %lld hits (once)...\n", static_cast<long long>(rows));
        Check(ws.db().Exec(
            "INSERT INTO LOG (USER_NAME, COUNTRY_NAME, FILE_NAME, LOG_DATE, LOG_TIME, "
            "BYTES_TRANSFERRED, RESULT_CODE, REFERRER) "
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " +
            std::to_string(rows) +
            ") SELECT 'host' || (x % 5000) || '.example.com', 'Country' || (x % 200), "
            "'/page' || (x % 3000) || '.html', date('2025-01-01', '+' || (x % 365) || ' days'), "
            "time(x % 86400, 'unixepoch'), x % 90000, 200, '-' FROM c"));
    }
    app::TFmQOMain main(ws);
    main.SetFirstActivationDone();
    main.SetPrompter(std::make_unique<SilentPrompter>());
    auto* page = qobject_cast<app::TQueryPage*>(main.pageWidget(app::Page::Queries));
    // A join over LOG: every host's hits against every page of the same host.
    const QStringList statement = {
        "SELECT a.USER_NAME, a.FILE_NAME, COUNT(*) AS HITS, SUM(b.BYTES_TRANSFERRED) AS BYTES",
        "FROM LOG a JOIN LOG b ON b.USER_NAME = a.USER_NAME AND b.LOG_DATE = a.LOG_DATE",
        "GROUP BY a.USER_NAME, a.FILE_NAME ORDER BY HITS DESC"};
    page->SetEditor([&](const QStringList&) { return std::optional(statement); });
    main.show();
    QApplication::processEvents();

    StallMeter meter;
    meter.Start();
    const auto start = Clock::now();
    page->NewQuery();
    const auto opened = Clock::now();
    while (page->resultModel() && !page->resultModel()->AllRead()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const auto done = Clock::now();
    const double stall = meter.StopMs();
    std::printf("hits in LOG                      %lld\n",
                static_cast<long long>(ws.LogRecordCount()));
    std::printf("statement opened (first rows)    %.0f ms\n", Ms(opened - start));
    std::printf("all rows read and counted        %.0f ms (%s)\n", Ms(done - start),
                main.QueryStatus().toStdString().c_str());
    std::printf("longest user-interface stall     %.1f ms (target < 50 ms)\n", stall);
    return 0;
}

int RawLog(const QString& file) {
    app::TRawLogModel model;
    const auto start = Clock::now();
    QString error;
    if (!model.Open(file, &error)) {
        std::fprintf(stderr, "desktop_bench: %s\n", error.toStdString().c_str());
        return 1;
    }
    while (model.LineCount() == 0 && model.Indexing())
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    const auto first = Clock::now();
    const QString line = model.Line(0);
    model.WaitForIndex();
    const auto all = Clock::now();
    // Reading lines all over the file touches only their pages.
    for (int64_t i = 0; i < model.LineCount(); i += model.LineCount() / 1000 + 1)
        (void)model.Line(i);
    std::printf("first lines shown                %.0f ms (target < 200 ms): %s\n",
                Ms(first - start), line.left(40).toStdString().c_str());
    std::printf("line count known                 %.0f ms: %lld lines\n", Ms(all - start),
                static_cast<long long>(model.LineCount()));
    std::printf("peak memory                      %ld MB (target < 100 MB)\n", PeakMb());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "query" && argc == 4) return Query(argv[2], std::atoll(argv[3]));
    if (mode == "rawlog" && argc == 3) return RawLog(QString::fromLocal8Bit(argv[2]));
    std::fprintf(stderr, "usage: desktop_bench query DIR ROWS | desktop_bench rawlog FILE\n");
    return 2;
}
