// Times the Log Data page on a large hit table.
//
//   logview_bench make DIR ROWS   writes DIR/log.dat with ROWS generated hits (a year of them)
//   logview_bench run DIR         opens the page on it offscreen and prints the figures:
//                                 first rows shown, each order of the list, a one-week date
//                                 filter, scrolling, the longest stall of the window while
//                                 grouping by Time and by Referrer, and the peak memory
//   logview_bench savegrid DIR    Save Grid of every hit to a workbook, in table order and
//                                 sorted by Time (a column without an index)
#include <sys/resource.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QTableView>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/logview/log_view.h"
#include "base/date_time.h"
#include "import/import_driver.h"
#include "logview/grid_export.h"
#include "store/schema.h"
#include "store/sqlite_db.h"

using namespace quill;

namespace {

using Clock = std::chrono::steady_clock;

// Returns the milliseconds from `since` to the moment of the call, so each figure is taken right
// after the step it times.
double Ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// On Linux ru_maxrss is the peak resident set of the process in kilobytes; it never decreases, so
// a later reading includes every earlier peak.
long PeakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void Check(const Status& s) {
    if (!s.ok()) {
        std::fprintf(stderr, "logview_bench: %s\n", s.ToString().c_str());
        std::exit(1);
    }
}

// Opens an in-memory database and has OpenOrUpgradeTable bring in the LOG table of DIR, which the
// statements in Make then address under the log_db schema; any failure ends the process.
store::Database OpenLog(const std::filesystem::path& dir) {
    auto db = store::Database::Open(":memory:");
    Check(db.status());
    Check(store::OpenOrUpgradeTable(*db, store::Table::Log, dir));
    return std::move(*db);
}

// Builds the same connection as OpenLog but returns a failing status instead of exiting; `dir` is
// captured by value, so the function stays usable after the caller's path is gone, and each call
// opens a fresh connection.
logview::LogReader::Connector ConnectorOf(const std::filesystem::path& dir) {
    return [dir]() -> Result<store::Database> {
        auto db = store::Database::Open(":memory:");
        if (!db.ok()) return db.status();
        Status s = store::OpenOrUpgradeTable(*db, store::Table::Log, dir);
        if (!s.ok()) return s;
        return std::move(*db);
    };
}

// Serves the event loop until the view has read what it asked for.
void Settle(app::LogView& view) {
    // Three idle passes in a row are required because one idle pass can fall between two queued
    // reads; for example busy, idle, busy, idle, idle, idle ends after six passes, each pass
    // waiting at most 5 ms for events.
    int idle = 0;
    while (idle < 3) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        idle = view.Busy() ? 0 : idle + 1;
    }
}

// Runs `action` from the event loop and serves the loop until `done`, with a heartbeat
// timer ticking every millisecond: the longest gap between two ticks is the longest time
// the window could not answer the user. Returns {longest gap, time until done} in ms.
std::pair<double, double> Stall(const std::function<void()>& action,
                                const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    double longest = 0;
    QTimer beat;
    // A precise timer is asked for because a coarse one may fire late on purpose, which would add
    // gaps the window did not cause.
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        // A gap is the time between two beats; beats at 3.0 ms and 45.5 ms give 42.5 ms.
        longest = std::max(longest, (now - last) / 1e6);
        last = now;
    });
    beat.start();
    bool started = false;
    // The action is queued rather than called, so it runs inside the event loop as a click would,
    // and its own run time falls within a gap between beats; `started` keeps `done` from being
    // checked before the action has run.
    QTimer::singleShot(0, [&] {
        action();
        started = true;
    });
    while (!started || !done()) QApplication::processEvents(QEventLoop::AllEvents, 5);
    // The total starts at clock.start(), before the action is queued, so it includes the wait
    // until the action's first turn.
    const double total = clock.nsecsElapsed() / 1e6;
    // The gap that ends with the last event counts too.
    longest = std::max(longest, (clock.nsecsElapsed() - last) / 1e6);
    return {longest, total};
}

// Removes any earlier log.dat so CreateLogTable starts from an empty table.
int Make(const std::filesystem::path& dir, int64_t rows) {
    std::filesystem::create_directories(dir);
    std::filesystem::remove(dir / "log.dat");
    Check(store::CreateLogTable(dir));
    store::Database db = OpenLog(dir);
    // Rows first, indexes after: the way a large import builds them.
    std::vector<std::string> indexes;
    {
        // Only indexes with SQL text are collected: SQLite's automatic indexes have none and
        // cannot be dropped; the names are gathered in full before any DROP runs.
        store::Statement st = db.MustPrepare(
            "SELECT name FROM log_db.sqlite_master WHERE type = 'index' AND tbl_name = 'LOG' "
            "AND sql IS NOT NULL");
        while (st.Step()) indexes.push_back(st.Text(0));
    }
    for (const std::string& name : indexes) Check(db.Exec("DROP INDEX log_db." + name));
    // No syncing and no rollback journal during the fill; a crash can leave log.dat unusable, and
    // running make again removes and rebuilds it.
    Check(db.Exec("PRAGMA log_db.synchronous = OFF"));
    Check(db.Exec("PRAGMA log_db.journal_mode = OFF"));

    // These tables are indexed by the same `dom` value, so each domain pairs with the country at
    // the same position; position 7 is the numeric-address case.
    static const char* kDomains[] = {"com", "net", "org", "de", "fr", "uk", "jp", "??", "nl", "it"};
    static const char* kCountries[] = {"US Commercial", "Network",        "Non-Profit", "Germany",
                                       "France",        "United Kingdom", "Japan",      "[Unknown]",
                                       "Netherlands",   "Italy"};
    static const char* kTypes[] = {".html", ".gif", ".jpg", ".css", ".js", ".png", ".htm", ""};
    // Six of the twelve codes are 200, so about half of the hits get 200 when (r >> 50) % 12 is
    // spread evenly.
    static const char* kCodes[] = {"200", "200", "200", "200", "200", "200",
                                   "304", "304", "404", "302", "500", "206"};
    static const char* kPlatforms[] = {"Windows", "Linux", "Macintosh",
                                       "Android", "iOS",   "Unknown"};
    // A xorshift generator with the shifts 13, 7 and 17 and a fixed nonzero seed (a zero state
    // would stay zero): every make with the same ROWS writes the same rows.
    uint64_t seed = 88172645463325252ull;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    const Date first = *Date::Make(2025, 1, 1);
    store::Statement ins = db.MustPrepare(
        "INSERT INTO LOG (USER_NAME, DOMAIN_COUNTRY, COUNTRY_NAME, FILE_NAME, FILE_TYPE, "
        "LOG_DATE, LOG_TIME, RESULT_CODE, BYTES_TRANSFERRED, IS_IPADDRESS, REFERRER, PLATFORM) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Check(db.Exec("BEGIN"));
    std::string day;
    int64_t dayIndex = -1;
    for (int64_t i = 0; i < rows; ++i) {
        // With 1,000,000 rows, i = 500,000 gives d = 182, that is 182 days after the first day;
        // the date text is rebuilt only when d changes.
        const int64_t d = i * 365 / rows;  // a year, in date order as imports store it
        if (d != dayIndex) {
            dayIndex = d;
            day = first.AddDays(d).ToString();
        }
        const uint64_t r = next();
        // The fields of one row take different shifts of the same 64-bit draw, so one call to
        // `next` fills the whole row.
        const int host = static_cast<int>(r % 60000);
        const int dom = host % 10;
        // When dom is 7 the user becomes a numeric address, IS_IPADDRESS is bound true, and the
        // domain and country come from position 7 of the tables.
        const bool ip = dom == 7;
        char user[64];
        if (ip)
            std::snprintf(user, sizeof user, "198.%d.%d.%d", host % 256, (host / 256) % 256,
                          host % 97);
        else
            std::snprintf(user, sizeof user, "host%d.isp%d.example.%s", host, host % 300,
                          kDomains[dom]);
        const int type = static_cast<int>((r >> 20) % 8);
        char file[96];
        std::snprintf(file, sizeof file, "/section%d/page%d%s", static_cast<int>((r >> 24) % 40),
                      static_cast<int>((r >> 30) % 5000), kTypes[type]);
        char time[16];
        // The clock sweeps a whole day over each day's share of the rows; with 365,000 rows, row 1
        // gets second 86 (00:01:26). The product stays inside int64 for any realistic ROWS.
        const int sec = static_cast<int>((i * 86400 * 365 / rows) % 86400);
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", sec / 3600, (sec / 60) % 60, sec % 60);
        char referrer[96];
        // A third of the hits get the referrer "-"; the rest point at one of 2000 sites.
        if ((r >> 40) % 3 == 0)
            std::snprintf(referrer, sizeof referrer, "-");
        else
            std::snprintf(referrer, sizeof referrer, "http://www.site%d.example/links.html",
                          static_cast<int>((r >> 42) % 2000));
        // The parameters are bound by position in the order of the INSERT column list; Reset after
        // Run lets the same prepared statement take the next row.
        ins.Bind(1, user).Bind(2, kDomains[dom]).Bind(3, kCountries[dom]).Bind(4, file);
        ins.Bind(5, kTypes[type]).Bind(6, day).Bind(7, time);
        ins.Bind(8, kCodes[(r >> 50) % 12]);
        ins.Bind(9, static_cast<int64_t>((r >> 8) % 2000000));
        ins.Bind(10, ip).Bind(11, referrer).Bind(12, kPlatforms[(r >> 55) % 6]);
        ins.Run();
        ins.Reset();
        // Commits every 500,000 rows so that no single transaction grows with ROWS, and reports
        // progress.
        if (i % 500000 == 499999) {
            Check(db.Exec("COMMIT"));
            Check(db.Exec("BEGIN"));
            std::fprintf(stderr, "  %lld rows\n", static_cast<long long>(i + 1));
        }
    }
    Check(db.Exec("COMMIT"));
    std::fprintf(stderr, "  building indexes\n");
    // The dropped indexes are built once over all rows, then WAL journaling is turned back on,
    // since the journal was off during the fill.
    Check(import::EnsureLogIndexes(db));
    Check(db.Exec("PRAGMA log_db.journal_mode = WAL"));
    return 0;
}

int Run(int argc, char** argv, const std::filesystem::path& dir) {
    // The offscreen platform is used only when the caller has not chosen one, so the bench also
    // runs without a display.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // Peak before any data is opened: the baseline that the last line prints beside the final
    // peak.
    const long baseKb = PeakKb();
    store::Database db = OpenLog(dir);
    // The figure printed is the highest record number, not a count of the rows.
    const int64_t total = db.QueryInt("SELECT MAX(RECORD_NO) FROM LOG").value();

    app::LogView view;
    view.resize(1280, 800);
    view.show();
    QApplication::processEvents();

    // grab() renders the view into a pixmap, which forces a paint, so each timing includes drawing
    // the rows as well as reading them.
    auto shown = [&] {
        // The rows are on screen once they have been read and the grid has painted them.
        Settle(view);
        view.grab();
    };
    std::printf("rows in LOG (highest record number): %lld\n", static_cast<long long>(total));
    auto t = Clock::now();
    view.SetDatabase(&db, ConnectorOf(dir));
    shown();
    std::printf("first rows shown:                    %8.1f ms   (%s)\n", Ms(t),
                view.StatusText().toStdString().c_str());

    // Times every entry of the order list, from the call to OrderByChanged until the rows are read
    // and painted.
    for (int i = 0; i < view.orderBy()->count(); ++i) {
        view.orderBy()->setCurrentIndex(i);
        t = Clock::now();
        view.OrderByChanged();
        shown();
        std::printf("order %-28s  %8.1f ms\n", view.orderBy()->currentText().toStdString().c_str(),
                    Ms(t));
    }

    // Back to the first order before filtering; this switch is not timed.
    view.orderBy()->setCurrentIndex(0);
    view.OrderByChanged();
    view.begDate()->setDate(QDate(2025, 6, 2));
    view.endDate()->setDate(QDate(2025, 6, 8));
    // With Show All Data unchecked, ShowAllDataClicked applies the week set just above; only that
    // call and the redraw are timed.
    view.showAllData()->setChecked(false);
    t = Clock::now();
    view.ShowAllDataClicked();
    shown();
    std::printf("one-week filter (By Country):        %8.1f ms   (%s)\n", Ms(t),
                view.StatusText().toStdString().c_str());
    view.begDate()->setDate(QDate(2025, 9, 1));
    view.endDate()->setDate(QDate(2025, 9, 7));
    t = Clock::now();
    // The filter is already on, so this times only a change of range.
    view.ApplyDateClicked();
    shown();
    std::printf("apply another week:                  %8.1f ms   (%s)\n", Ms(t),
                view.StatusText().toStdString().c_str());
    // All data again for the scroll tests; not timed.
    view.showAllData()->setChecked(true);
    view.ShowAllDataClicked();

    for (const char* item : {"By Date", "By Bytes Transferred"}) {
        view.orderBy()->setCurrentText(QString::fromLatin1(item));
        view.OrderByChanged();
        // Jumps to the middle, near the end and back to a quarter; with 1,000,000 records, 0.999
        // asks for row 999,000.
        for (double at : {0.5, 0.999, 0.25}) {
            t = Clock::now();
            view.ScrollTo(static_cast<int64_t>(view.RecordCount() * at));
            shown();
            std::printf("%-20s scroll to %5.1f%%:     %8.1f ms\n", item, at * 100, Ms(t));
        }
        t = Clock::now();
        // Each of the 200 steps moves three rows down from the current first row and waits until
        // it is painted, like turns of a mouse wheel.
        for (int k = 0; k < 200; ++k) {
            view.ScrollTo(view.FirstRowShown() + 3);
            shown();
        }
        std::printf("%-20s 200 wheel steps:     %8.1f ms\n", item, Ms(t));
    }

    // Clears both the list selection and the order, so grouping is timed on unsorted data.
    view.orderBy()->setCurrentIndex(-1);
    view.SetOrder({});
    shown();
    for (const char* field : {"LOG_TIME", "REFERRER"}) {
        const int column = logview::LogColumnOf(field);
        // The pair holds the longest gap between heartbeats and the time until the first groups
        // are loaded and the view is idle.
        auto [longest, total] =
            Stall([&] { view.SetGroups({column}); },
                  [&] { return view.groupModel()->TopLoaded() && !view.Busy(); });
        std::printf(
            "group by %-10s longest UI stall %8.1f ms   (groups shown after %.0f ms, %lld "
            "groups, %d listed so far)\n",
            logview::LogColumns()[column].caption, longest, total,
            static_cast<long long>(view.groupModel()->GroupsArrived()),
            view.groupModel()->rowCount());
        // Scrolling down to the end lists the rest a chunk per step, each step in its own
        // turn of the event loop as the scroll bar would ask for it.
        app::LogGroupModel* model = view.groupModel();
        // The step queues itself again after each fetchMore, so every chunk is fetched in its own
        // turn of the event loop; it stops queuing once canFetchMore is false.
        std::function<void()> step = [&] {
            if (!model->canFetchMore({})) return;
            model->fetchMore({});
            QTimer::singleShot(0, step);
        };
        auto [scrollLongest, scrollTotal] = Stall(step, [&] { return !model->canFetchMore({}); });
        std::printf("group by %-10s list all %6d groups: %8.1f ms   (longest UI stall %.1f ms)\n",
                    logview::LogColumns()[column].caption, model->rowCount(), scrollTotal,
                    scrollLongest);
        // Grouping is cleared before the next field so each field starts from the plain list.
        view.SetGroups({});
        shown();
    }

    // Both peaks are in kilobytes and divided by 1024 to print MB.
    std::printf("peak memory:                         %8.1f MB   (Qt before opening: %.1f MB)\n",
                PeakKb() / 1024.0, baseKb / 1024.0);
    return 0;
}

// Writes every column of every hit to savegrid.xlsx twice and reports the second run against the
// first.
int SaveGridTimes(const std::filesystem::path& dir) {
    store::Database db = OpenLog(dir);
    const std::filesystem::path out = dir / "savegrid.xlsx";
    std::vector<int> columns;
    for (size_t i = 0; i < logview::LogColumns().size(); ++i)
        columns.push_back(static_cast<int>(i));
    double tableOrder = 0;
    for (const char* order : {"table order", "sorted by Time"}) {
        logview::LogQuery query;
        // The second pass adds one order term on LOG_TIME.
        if (std::string(order) != "table order")
            query.order = {{logview::LogColumnOf("LOG_TIME"), false}};
        auto t = Clock::now();
        auto written =
            logview::SaveGrid(db, query, columns, out, logview::GridFormat::Xlsx, "Log Data");
        Check(written.status());
        const double ms = Ms(t);
        // The first pass is the reference: 8 s then 12 s prints 1.00x and 1.50x.
        if (tableOrder == 0) tableOrder = ms;
        std::printf("Save Grid %-15s %10lld rows  %8.1f s   (%.2fx table order)\n", order,
                    static_cast<long long>(*written), ms / 1000, ms / tableOrder);
    }
    // The workbook is deleted after both passes.
    std::filesystem::remove(out);
    return 0;
}

}  // namespace

// Arguments beyond those needed are ignored; run also passes argc and argv on to QApplication.
int main(int argc, char** argv) {
    if (argc >= 4 && std::string(argv[1]) == "make") return Make(argv[2], std::atoll(argv[3]));
    if (argc >= 3 && std::string(argv[1]) == "run") return Run(argc, argv, argv[2]);
    if (argc >= 3 && std::string(argv[1]) == "savegrid") return SaveGridTimes(argv[2]);
    std::fprintf(stderr, "usage: logview_bench make DIR ROWS | run DIR | savegrid DIR\n");
    return 2;
}
