// Times the desktop program where its window must stay responsive.
//
//   desktop_bench query DIR ROWS   a workspace in DIR whose site holds ROWS hits; runs a join
//                                  over LOG and a sort of every hit on the Queries page and
//                                  prints, for each, the longest time the user-interface
//                                  thread did not serve its event loop
//   desktop_bench rawlog FILE      opens FILE on the Raw Log page and prints the time to the
//                                  first lines, to the whole line count, and the peak memory
//   desktop_bench import DIR LOG   Import Only of LOG into the active site of the workspace in
//                                  DIR, as the window runs it (status window, summary); prints
//                                  the wall and processor seconds
#include <sys/resource.h>
#include <time.h>

#include <QApplication>
#include <QEventLoop>
#include <QTableView>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "app/import/import_only.h"
#include "app/main_window.h"
#include "app/prompter.h"
#include "app/query/query_page.h"
#include "app/query/query_result_model.h"
#include "app/rawlog/raw_log_model.h"
#include "app/rawlog/raw_log_page.h"
#include "app/rawlog/raw_log_view.h"
#include "store/log_indexes.h"
#include "store/schema.h"
#include "store/sites.h"
#include "store/workspace.h"

using namespace quill;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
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

// The longest gap between two turns of the event loop while it runs, when it ended, and how
// many gaps went over the target. On a loaded machine a gap can be the scheduler's, not the
// program's: the most CPU time the thread itself spent within one gap tells them apart.
class StallMeter {
public:
    static constexpr auto kTarget = std::chrono::milliseconds(50);

    StallMeter() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            const double cpu = ThreadCpuMs();
            m_longestBusyMs = std::max(m_longestBusyMs, cpu - m_lastCpuMs);
            m_lastCpuMs = cpu;
            const auto gap = now - m_last;
            if (gap > m_longest) {
                m_longest = gap;
                m_longestEnd = now - m_start;
            }
            if (gap > kTarget) ++m_overTarget;
            m_last = now;
        });
    }
    void Start() {
        m_start = m_last = Clock::now();
        m_lastCpuMs = ThreadCpuMs();
        m_longestBusyMs = 0;
        m_longest = {};
        m_overTarget = 0;
        m_timer.start(1);
    }
    void Stop() { m_timer.stop(); }
    double LongestMs() const { return Ms(m_longest); }
    double LongestEndedS() const { return Ms(m_longestEnd) / 1000; }
    int OverTarget() const { return m_overTarget; }
    double LongestBusyMs() const { return m_longestBusyMs; }

private:
    static double ThreadCpuMs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1000 + static_cast<double>(t.tv_nsec) / 1e6;
    }
    QTimer m_timer;
    Clock::time_point m_start;
    Clock::time_point m_last;
    Clock::duration m_longest{};
    Clock::duration m_longestEnd{};
    int m_overTarget = 0;
    double m_lastCpuMs = 0;
    double m_longestBusyMs = 0;
};

// Serves the event loop, as the window does, until `done` says so.
void Serve(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    poll.start(10);
    loop.exec();
}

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
        // Rows first, indexes after, as a large import stores them: a million inserts into
        // eleven indexes at once take many minutes.
        const std::string schema = store::Info(store::Table::Log).schema;
        Check(ws.db().Exec("DELETE FROM " + schema + ".LOG"));
        Check(store::DropLogIndexes(ws.db(), schema).status());
        Check(ws.db().Exec(
            "INSERT INTO LOG (USER_NAME, COUNTRY_NAME, FILE_NAME, LOG_DATE, LOG_TIME, "
            "BYTES_TRANSFERRED, RESULT_CODE, REFERRER) "
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " +
            std::to_string(rows) +
            ") SELECT 'host' || (x % 5000) || '.example.com', 'Country' || (x % 200), "
            "'/page' || (x % 3000) || '.html', date('2025-01-01', '+' || (x % 365) || ' days'), "
            "time(x % 86400, 'unixepoch'), x % 90000, 200, '-' FROM c"));
        std::printf("building the indexes of LOG (once)...\n");
        Check(store::RestoreLogIndexes(ws.db(), schema).status());
    }
    app::TFmQOMain main(ws);
    main.SetFirstActivationDone();
    main.services().SetPrompter(std::make_unique<SilentPrompter>());
    auto* page = qobject_cast<app::QueryPage*>(main.pageWidget(app::Page::Queries));
    main.show();
    main.ShowPage(app::Page::Queries);
    QApplication::processEvents();
    std::printf("hits in LOG                      %lld\n",
                static_cast<long long>(ws.LogRecordCount()));

    struct Case {
        const char* name;
        QStringList statement;
    };
    const Case cases[] = {
        // A join over LOG whose first row needs all of it: every hit of a host against every
        // hit of the same host on the same page (tens of millions of index steps).
        {"join over LOG",
         {"SELECT a.USER_NAME, a.FILE_NAME, COUNT(*) AS HITS, MAX(b.LOG_DATE) AS LAST_DATE",
          "FROM LOG a JOIN LOG b ON b.USER_NAME = a.USER_NAME AND b.FILE_NAME = a.FILE_NAME",
          "GROUP BY a.USER_NAME, a.FILE_NAME ORDER BY HITS DESC"}},
        // Every hit, sorted without an index: the rows stream into the grid in batches.
        {"every hit by time",
         {"SELECT RECORD_NO, USER_NAME, FILE_NAME, LOG_DATE, LOG_TIME FROM LOG",
          "ORDER BY LOG_TIME, RECORD_NO"}},
    };
    for (const Case& c : cases) {
        page->SetEditor([&c](const QStringList&) { return std::optional(c.statement); });
        StallMeter meter;
        meter.Start();
        const double cpuStart = CpuSeconds();
        const auto start = Clock::now();
        page->NewQuery();
        const auto opened = Clock::now();
        // Until the reader has ended (a failure or a Cancel leaves the result incomplete),
        // waiting in the event loop as the window does.
        Serve([&] { return !page->Reading(); });
        const auto done = Clock::now();
        meter.Stop();
        const bool complete = page->resultModel() && page->resultModel()->AllRead();
        std::printf("%s\n", c.name);
        std::printf("  statement opened (first rows)  %.1f s\n", Ms(opened - start) / 1000);
        std::printf("  all rows read and counted      %.1f s wall, %.1f s CPU (%s)%s\n",
                    Ms(done - start) / 1000, CpuSeconds() - cpuStart,
                    main.QueryStatus().toStdString().c_str(), complete ? "" : " INCOMPLETE");
        std::printf(
            "  longest user-interface stall   %.1f ms (target < 50 ms), ending %.1f s in; "
            "%d over 50 ms\n",
            meter.LongestMs(), meter.LongestEndedS(), meter.OverTarget());
        std::printf("  most thread CPU within a gap   %.1f ms\n", meter.LongestBusyMs());
        // A click on the User heading orders every row read.
        StallMeter sortMeter;
        sortMeter.Start();
        const auto sortStart = Clock::now();
        page->grid()->sortByColumn(1, Qt::AscendingOrder);
        Serve([&] { return !page->resultModel()->Sorting(); });
        sortMeter.Stop();
        std::printf(
            "  a click on the User heading    %.0f ms to order the rows, longest stall "
            "%.1f ms (thread CPU %.1f ms)\n",
            Ms(Clock::now() - sortStart), sortMeter.LongestMs(), sortMeter.LongestBusyMs());
        const auto closeStart = Clock::now();
        page->CloseResult();
        std::printf("  closing the result             %.0f ms\n", Ms(Clock::now() - closeStart));
        if (!complete) return 1;
    }
    std::printf("peak memory                      %ld MB\n", PeakMb());
    return 0;
}

// The process's memory now, from /proc/self/status: private (anonymous) and mapped from
// files, in MB.
struct Memory {
    long anonMb = 0;
    long fileMb = 0;
};

Memory MemoryNow() {
    Memory m;
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return m;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, f)) {
        if (std::sscanf(line, "RssAnon: %ld kB", &kb) == 1) m.anonMb = kb / 1024;
        if (std::sscanf(line, "RssFile: %ld kB", &kb) == 1) m.fileMb = kb / 1024;
    }
    std::fclose(f);
    return m;
}

int RawLog(const QString& file) {
    app::RawLogModel model;
    app::RawLogView view(&model);
    view.resize(1280, 800);
    view.show();
    QApplication::processEvents();
    long anonPeak = 0;
    auto sample = [&anonPeak] { anonPeak = std::max(anonPeak, MemoryNow().anonMb); };

    StallMeter meter;
    meter.Start();
    const auto start = Clock::now();
    QString error;
    if (!model.Open(file, &error)) {
        std::fprintf(stderr, "desktop_bench: %s\n", error.toStdString().c_str());
        return 1;
    }
    while (model.LineCount() == 0 && model.Indexing())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    view.repaint();
    const auto first = Clock::now();
    const QString line = model.Line(view.FirstVisibleLine());
    while (model.Indexing()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        sample();
    }
    const auto all = Clock::now();
    meter.Stop();
    // Dragging the scroll bar through the whole file: each stop maps only the pages shown.
    const int64_t step = model.LineCount() / 1000 + 1;
    for (int64_t i = 0; i < model.LineCount(); i += step) {
        view.ScrollToLine(i);
        view.repaint();
        sample();
    }
    const auto scrolled = Clock::now();
    const Memory end = MemoryNow();
    std::printf("first lines shown                %.0f ms (target < 200 ms): %s\n",
                Ms(first - start), line.left(40).toStdString().c_str());
    std::printf("line count known                 %.0f ms: %lld lines\n", Ms(all - start),
                static_cast<long long>(model.LineCount()));
    std::printf("longest stall while indexing     %.1f ms (thread CPU %.1f ms)\n",
                meter.LongestMs(), meter.LongestBusyMs());
    std::printf("1000 pages shown across the file %.0f ms\n", Ms(scrolled - all));
    std::printf("private memory, highest sample   %ld MB (target < 100 MB)\n", anonPeak);
    std::printf(
        "peak resident set                %ld MB (at the end %ld MB of it the log's "
        "pages, shared with the page cache)\n",
        PeakMb(), end.fileMb);
    return 0;
}

int Import(const std::filesystem::path& dir, const QString& log) {
    store::Workspace ws(dir);
    Check(ws.Startup());
    if (!ws.HasActiveSite()) {
        std::fprintf(stderr, "desktop_bench: the workspace has no active site\n");
        return 1;
    }
    app::TFmQOMain main(ws);
    main.SetFirstActivationDone();
    main.services().SetPrompter(std::make_unique<SilentPrompter>());
    main.show();
    QApplication::processEvents();
    const double cpu = CpuSeconds();
    const auto start = Clock::now();
    app::ImportOnlySummary run = app::ImportFiles(main.services(), {log}, nullptr);
    const double wall = Ms(Clock::now() - start) / 1000;
    std::printf("window import                    %.2f s wall, %.2f s processor, %lld hits\n", wall,
                CpuSeconds() - cpu, static_cast<long long>(run.hitsStored));
    return run.filesRead == 1 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // The figures reach a pipe or a log file as they are measured, not at exit.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "query" && argc == 4) return Query(argv[2], std::atoll(argv[3]));
    if (mode == "rawlog" && argc == 3) return RawLog(QString::fromLocal8Bit(argv[2]));
    if (mode == "import" && argc == 4) return Import(argv[2], QString::fromLocal8Bit(argv[3]));
    std::fprintf(stderr,
                 "usage: desktop_bench query DIR ROWS | desktop_bench rawlog FILE | "
                 "desktop_bench import DIR LOG\n");
    return 2;
}
