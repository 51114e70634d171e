// The Log Data page's view: the date filter and its status line, the order list, groups with
// their summaries, Save Grid read back by another program, deleting with confirmation.
#include "app/logview/log_view.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QProcess>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QWheelEvent>

#include <fstream>
#include <sstream>

#include "app/logview/group_panel.h"
#include "app_logview/settle.h"
#include "base/number_format.h"
#include "support/log_fixture.h"

namespace quill::app {
namespace {

using quill::test::LogFixture;

struct ViewFixture : LogFixture {
    ViewFixture(int rows = 3000) {
        Fill(rows);
        view.resize(1000, 600);
        QObject::connect(&view, &LogView::statusChanged,
                         [this](const QString& text) { status = text; });
        view.SetDatabase(&db, Connector());
        view.show();
        Settle();
    }
    void Settle() { test::Settle(view); }
    LogView view;
    QString status;
};

QString Records(int64_t n) {
    return QString::fromStdString(FormatCount(n)) + QStringLiteral(" Log Records");
}

TEST(LogView, OneDayFilterShowsThatDaysHitsAndCountsThem) {
    ViewFixture f(30000);  // 1,500 hits a day: the count needs its separator
    EXPECT_FALSE(f.view.begDate()->isEnabled());
    EXPECT_FALSE(f.view.applyDateButton()->isVisible());
    f.view.begDate()->setDate(QDate(2026, 3, 5));
    f.view.endDate()->setDate(QDate(2026, 3, 5));
    f.view.showAllData()->setChecked(false);
    f.view.ShowAllDataClicked();
    f.Settle();
    const int64_t day = f.Count("LOG_DATE = '2026-03-05'");
    ASSERT_EQ(day, 1500);
    EXPECT_EQ(f.status, QStringLiteral("1,500 Log Records"));
    EXPECT_EQ(f.view.RecordCount(), day);
    EXPECT_TRUE(f.view.begDate()->isEnabled());
    EXPECT_TRUE(f.view.applyDateButton()->isVisible());
    for (int r = 0; r < f.view.tableModel()->rowCount(); ++r)
        EXPECT_EQ(f.view.tableModel()->index(r, LogColumnOf("LOG_DATE")).data().toString(),
                  QStringLiteral("2026-03-05"));

    // Checking the box again shows everything and hides Apply.
    f.view.showAllData()->setChecked(true);
    f.view.ShowAllDataClicked();
    f.Settle();
    EXPECT_EQ(f.status, QStringLiteral("30,000 Log Records"));
    EXPECT_FALSE(f.view.applyDateButton()->isVisible());
    EXPECT_FALSE(f.view.endDate()->isEnabled());
}

TEST(LogView, APickerChangeWithoutApplyChangesNothing) {
    ViewFixture f;
    f.view.begDate()->setDate(QDate(2026, 3, 2));
    f.view.endDate()->setDate(QDate(2026, 3, 3));
    f.view.showAllData()->setChecked(false);
    f.view.ShowAllDataClicked();
    f.Settle();
    const QString twoDays = f.status;
    EXPECT_EQ(twoDays, Records(f.Count("LOG_DATE BETWEEN '2026-03-02' AND '2026-03-03'")));

    f.view.endDate()->setDate(QDate(2026, 3, 9));
    EXPECT_TRUE(f.view.applyDateButton()->isVisible());
    EXPECT_EQ(f.status, twoDays);
    EXPECT_EQ(f.view.Query().dateRange->second, "2026-03-03");

    f.view.ApplyDateClicked();
    f.Settle();
    EXPECT_EQ(f.status, Records(f.Count("LOG_DATE BETWEEN '2026-03-02' AND '2026-03-09'")));
    EXPECT_TRUE(f.view.applyDateButton()->isVisible());  // Apply stays
}

TEST(LogView, ByBytesTransferredShowsTheLargestFirst) {
    ViewFixture f;
    EXPECT_EQ(f.view.orderBy()->currentIndex(), -1);
    f.view.orderBy()->setCurrentText(QStringLiteral("By Bytes Transferred"));
    f.view.OrderByChanged();
    f.Settle();
    const int bytes = LogColumnOf("BYTES_TRANSFERRED");
    const int64_t max = f.db.QueryInt("SELECT MAX(BYTES_TRANSFERRED) FROM LOG").value();
    LogTableModel* m = f.view.tableModel();
    ASSERT_GT(m->rowCount(), 5);
    EXPECT_EQ((*m->RowAt(0))[bytes + 1].integer, max);
    for (int r = 1; r < m->rowCount(); ++r)
        EXPECT_GE((*m->RowAt(r - 1))[bytes + 1].integer, (*m->RowAt(r))[bytes + 1].integer);
    // Scrolled to the end: the smallest.
    f.view.ScrollTo(m->Count());
    f.Settle();
    const int64_t min = f.db.QueryInt("SELECT MIN(BYTES_TRANSFERRED) FROM LOG").value();
    EXPECT_EQ((*m->RowAt(m->rowCount() - 1))[bytes + 1].integer, min);
}

// The flat grid holds only the rows in view; keys and the wheel move that window over the
// whole table and stop at its ends. Positions are hits counted from the first row.
TEST(LogView, KeysAndWheelMoveTheWindowAndStopAtTheEnds) {
    ViewFixture f;
    LogTableModel* m = f.view.tableModel();
    QTableView* grid = f.view.grid();
    const int64_t n = m->Count();
    const int64_t v = grid->viewport()->height() / grid->verticalHeader()->defaultSectionSize();
    ASSERT_EQ(n, 3000);
    ASSERT_GT(v, 5);
    const int64_t last = n - v;  // the first row shown at the end
    struct Case {
        const char* what;
        int64_t offset, pos;  // before
        int key;              // 0: a wheel turn of `wheel`
        Qt::KeyboardModifiers modifiers;
        int wheel;
        int64_t wantOffset, wantPos;  // wantPos -1: not looked at
    };
    const Case cases[] = {
        {"Down in the middle", 100, 100, Qt::Key_Down, {}, 0, 100, 101},
        {"Down on the last row in view scrolls one",
         100,
         100 + v - 1,
         Qt::Key_Down,
         {},
         0,
         101,
         100 + v},
        {"Up on the first row", 0, 0, Qt::Key_Up, {}, 0, 0, 0},
        {"Down on the last row", last, n - 1, Qt::Key_Down, {}, 0, last, n - 1},
        {"Page Down past the last row", last, n - 3, Qt::Key_PageDown, {}, 0, last, n - 1},
        {"Page Down a page", 0, 0, Qt::Key_PageDown, {}, 0, 1, v},
        {"Page Up before the first row", 0, 5, Qt::Key_PageUp, {}, 0, 0, 0},
        {"Ctrl+End", 0, 0, Qt::Key_End, Qt::ControlModifier, 0, last, n - 1},
        {"Ctrl+Home", last, n - 1, Qt::Key_Home, Qt::ControlModifier, 0, 0, 0},
        {"End alone keeps the row", 100, 105, Qt::Key_End, {}, 0, 100, 105},
        {"a notch down", 100, 100, 0, {}, -120, 103, -1},
        {"a notch up", 100, 100, 0, {}, 120, 97, -1},
        {"a notch down at the end", last, last, 0, {}, -120, last, -1},
        {"a notch up at the top", 0, 0, 0, {}, 120, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.view.ScrollTo(c.offset);
        grid->selectionModel()->setCurrentIndex(
            m->index(static_cast<int>(c.pos - c.offset), 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        ASSERT_EQ(f.view.FirstRowShown(), c.offset);
        if (c.key) {
            QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
            QApplication::sendEvent(grid, &press);
        } else {
            const QPointF at(10, 10);
            QWheelEvent turn(at, grid->viewport()->mapToGlobal(at), {}, {0, c.wheel}, Qt::NoButton,
                             Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(grid->viewport(), &turn);
        }
        EXPECT_EQ(f.view.FirstRowShown(), c.wantOffset);
        if (c.wantPos >= 0) {
            ASSERT_TRUE(grid->currentIndex().isValid());
            EXPECT_EQ(f.view.FirstRowShown() + grid->currentIndex().row(), c.wantPos);
        }
    }
    f.Settle();
}

// A grouped column's chip dragged off the panel ungroups it; put back on the panel, it stays.
TEST(GroupPanel, AChipDraggedOffThePanelLeavesTheGroups) {
    GroupPanel panel;
    const int code = LogColumnOf("RESULT_CODE");
    const int country = LogColumnOf("DOMAIN_COUNTRY");
    panel.SetGroups({code, country});
    std::vector<std::vector<int>> asked;
    QObject::connect(&panel, &GroupPanel::groupsChanged,
                     [&](const std::vector<int>& groups) { asked.push_back(groups); });
    panel.EndChipDrag(1, true);
    EXPECT_TRUE(asked.empty());
    panel.EndChipDrag(0, false);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], std::vector<int>{country});
}

TEST(LogView, GroupRowsCountTheirHits) {
    ViewFixture f;
    const int code = LogColumnOf("RESULT_CODE");
    f.view.SetGroups({code});
    f.Settle();
    EXPECT_TRUE(f.view.groupGrid()->isVisible());
    LogGroupModel* m = f.view.groupModel();
    ASSERT_EQ(m->rowCount(), 4);  // 200, 304, 404, 500
    const QModelIndex ok = m->index(0, 0);
    const int64_t n200 = f.Count("RESULT_CODE = '200'");
    EXPECT_EQ(ok.data().toString(), QStringLiteral("Result : 200") + GroupSummary(n200));
    EXPECT_EQ(GroupSummary(1234567), QStringLiteral("   [ 1,234,567 Item(s) ]"));
    // Hits are read as the group is scrolled into.
    EXPECT_TRUE(m->canFetchMore(ok));
    m->fetchMore(ok);
    f.Settle();
    EXPECT_EQ(m->rowCount(ok), std::min<int64_t>(n200, 500));
    EXPECT_EQ(m->index(0, code, ok).data().toString(), QStringLiteral("200"));
    // A second level.
    f.view.SetGroups({code, LogColumnOf("DOMAIN_COUNTRY")});
    f.Settle();
    int64_t sum = 0;
    const QModelIndex first = m->index(0, 0);
    m->rowCount(first);  // the inner groups are read when first asked for
    f.Settle();
    for (int r = 0; r < m->rowCount(first); ++r) sum += m->GroupCount(m->index(r, 0, first));
    EXPECT_EQ(sum, n200);
    f.view.SetGroups({});
    f.Settle();
    EXPECT_TRUE(f.view.grid()->isVisible());
}

// Thousands of groups go into the tree a chunk at a time, each in its own turn of the event
// loop, so that no single turn holds the window for all of them.
TEST(LogView, ManyGroupsAreListedAChunkAtATime) {
    ViewFixture f;  // 3,000 hits, each at its own time
    LogGroupModel* m = f.view.groupModel();
    std::vector<int> inserted;
    // The shown tree asks for more from the layout that follows each insertion; that must
    // not start another insertion before the event loop has turned.
    int inserting = 0, nested = 0;
    QObject::connect(m, &QAbstractItemModel::rowsAboutToBeInserted, [&] {
        nested += inserting > 0;
        ++inserting;
    });
    QObject::connect(m, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex& parent, int first, int last) {
                         --inserting;
                         if (!parent.isValid()) inserted.push_back(last - first + 1);
                     });
    f.view.SetGroups({LogColumnOf("LOG_TIME")});
    f.Settle();
    while (m->canFetchMore({})) {  // as scrolling down asks for them
        m->fetchMore({});
        f.Settle();
    }
    EXPECT_EQ(m->GroupsArrived(), 3000);
    ASSERT_EQ(m->rowCount(), 3000);
    ASSERT_GE(inserted.size(), 3u);
    for (int n : inserted) EXPECT_LE(n, 1000);
    EXPECT_EQ(nested, 0);
    int64_t sum = 0;
    for (int r = 0; r < m->rowCount(); ++r) sum += m->GroupCount(m->index(r, 0));
    EXPECT_EQ(sum, 3000);
    EXPECT_TRUE(m->index(2999, 0).data().toString().startsWith(QStringLiteral("Time : ")));

    // A group row is drawn across the columns: its caption goes on past a narrow first column.
    QTreeView* tree = f.view.groupGrid();
    tree->header()->resizeSection(0, 40);
    tree->scrollToTop();
    f.Settle();
    const QImage shot = tree->viewport()->grab().toImage();
    const QRect row = tree->visualRect(m->index(0, 0));
    const int from = tree->columnViewportPosition(1);
    int ink = 0;
    for (int x = from; x < from + tree->header()->sectionSize(1); ++x)
        for (int y = row.top(); y <= row.bottom(); ++y) ink += qGray(shot.pixel(x, y)) < 128;
    EXPECT_GT(ink, 0);
}

// The heading of the first sort column shows its direction, in both grids.
TEST(LogView, HeadingsShowTheOrder) {
    ViewFixture f(200);
    const int bytes = LogColumnOf("BYTES_TRANSFERRED");
    const int user = LogColumnOf("USER_NAME");
    auto indicator = [&](QHeaderView* h) {
        return std::pair(h->sortIndicatorSection(), h->sortIndicatorOrder());
    };
    for (QHeaderView* h : {f.view.grid()->horizontalHeader(), f.view.groupGrid()->header()})
        EXPECT_EQ(h->sortIndicatorSection(), -1);
    f.view.HeaderClicked(user, false);
    f.Settle();
    for (QHeaderView* h : {f.view.grid()->horizontalHeader(), f.view.groupGrid()->header()}) {
        EXPECT_TRUE(h->isSortIndicatorShown());
        EXPECT_EQ(indicator(h), std::pair(user, Qt::AscendingOrder));
    }
    f.view.HeaderClicked(user, false);  // again: the other way
    f.Settle();
    EXPECT_EQ(indicator(f.view.grid()->horizontalHeader()), std::pair(user, Qt::DescendingOrder));
    // A second key (Shift) leaves the first one shown.
    f.view.HeaderClicked(bytes, true);
    f.Settle();
    EXPECT_EQ(indicator(f.view.grid()->horizontalHeader()), std::pair(user, Qt::DescendingOrder));
    // The order list's choice shows its column too.
    f.view.orderBy()->setCurrentText(QStringLiteral("By Bytes Transferred"));
    f.view.OrderByChanged();
    f.Settle();
    EXPECT_EQ(f.view.grid()->horizontalHeader()->sortIndicatorSection(), bytes);
    f.view.SetOrder({});
    f.Settle();
    EXPECT_EQ(f.view.grid()->horizontalHeader()->sortIndicatorSection(), -1);
}

TEST(LogView, DeletingAsksFirst) {
    ViewFixture f;
    const int64_t before = f.Count();
    QString asked;
    bool answer = false;
    f.view.SetConfirm([&](const QString& q) {
        asked = q;
        return answer;
    });
    const int64_t record = f.view.tableModel()->RecordNo(2);
    f.view.grid()->selectRow(2);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(f.view.grid(), &del);
    f.Settle();
    EXPECT_EQ(asked, QStringLiteral("Delete record?"));
    EXPECT_EQ(f.Count(), before);
    answer = true;
    f.view.DeleteSelected();
    f.Settle();
    EXPECT_EQ(f.Count(), before - 1);
    EXPECT_EQ(f.Count("RECORD_NO = " + std::to_string(record)), 0);
    EXPECT_EQ(f.status, Records(before - 1));
}

// Reads a workbook's first sheet with openpyxl (Debian's python3-openpyxl): one line per row,
// cells separated by tabs.
std::vector<std::string> ReadXlsx(const std::filesystem::path& file) {
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import sys, openpyxl\n"
                             "wb = openpyxl.load_workbook(sys.argv[1], read_only=True)\n"
                             "for row in wb.worksheets[0].iter_rows(values_only=True):\n"
                             "    print('\\t'.join('' if v is None else str(v) for v in row))\n"),
              QString::fromStdString(file.string())});
    EXPECT_TRUE(py.waitForFinished(60000));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    std::vector<std::string> lines;
    std::stringstream out(py.readAllStandardOutput().toStdString());
    std::string line;
    while (std::getline(out, line)) lines.push_back(line);
    return lines;
}

TEST(LogView, SaveGridWritesEveryRowOfTheOrderAndFilter) {
    ViewFixture f(2500);
    f.view.orderBy()->setCurrentText(QStringLiteral("By Domain"));
    f.view.OrderByChanged();
    f.Settle();
    f.view.begDate()->setDate(QDate(2026, 3, 1));
    f.view.endDate()->setDate(QDate(2026, 3, 10));
    f.view.showAllData()->setChecked(false);
    f.view.ShowAllDataClicked();
    f.Settle();

    // The rows as the table holds them, in the grid's order.
    std::vector<std::string> expected;
    store::Statement st = f.db.MustPrepare(
        "SELECT USER_NAME, DOMAIN_COUNTRY, COUNTRY_NAME, LOG_DATE, LOG_TIME, FILE_NAME, "
        "FILE_TYPE, BYTES_TRANSFERRED, RESULT_CODE, REFERRER, PLATFORM, IS_ROBOT, BROWSER FROM "
        "LOG WHERE LOG_DATE "
        "BETWEEN '2026-03-01' AND '2026-03-10' ORDER BY USER_NAME, RECORD_NO");
    while (st.Step()) {
        std::string line;
        for (int c = 0; c < st.ColumnCount(); ++c) line += (c ? "\t" : "") + st.Text(c);
        expected.push_back(line);
    }
    ASSERT_EQ(static_cast<int64_t>(expected.size()), f.view.RecordCount());
    ASSERT_GT(expected.size(), 1000u);

    // A name ending in .xls is written as .xlsx.
    auto written = f.view.SaveGridTo(QString::fromStdString((f.dir / "grid.xls").string()));
    ASSERT_TRUE(written.ok()) << written.status().ToString();
    EXPECT_EQ(*written, static_cast<int64_t>(expected.size()));
    ASSERT_TRUE(std::filesystem::exists(f.dir / "grid.xlsx"));
    std::vector<std::string> sheet = ReadXlsx(f.dir / "grid.xlsx");
    ASSERT_EQ(sheet.size(), expected.size() + 1);
    EXPECT_EQ(sheet[0],
              "User\tDomain\tCountry\tDate\tTime\tFile or Document\tFile Type\tBandwidth\tResult"
              "\tReferrer\tPlatform\tRobot\tBrowser");
    sheet.erase(sheet.begin());
    EXPECT_EQ(sheet, expected);

    // HTML: one table row per hit plus the heading, every value escaped.
    ASSERT_TRUE(f.view.SaveGridTo(QString::fromStdString((f.dir / "grid.htm").string())).ok());
    std::ifstream in(f.dir / "grid.htm");
    std::string html((std::istreambuf_iterator<char>(in)), {});
    size_t rows = 0;
    for (size_t at = html.find("<tr"); at != std::string::npos; at = html.find("<tr", at + 1))
        ++rows;
    EXPECT_EQ(rows, expected.size() + 1);
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;"), std::string::npos);
}

}  // namespace
}  // namespace quill::app
