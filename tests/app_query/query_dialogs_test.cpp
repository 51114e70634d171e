// The parameter dialogs' OK and Select rules, and the SQL editor.
#include <QCalendarWidget>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include "app/query/book_dialogs.h"
#include "app/query/parameter_dialogs.h"
#include "query_app_fixture.h"

namespace quill::app::test {
namespace {

// The error callback receives the refusal text. A reversed range stays unaccepted, while equal
// begin and end dates are accepted. The begin calendar starts on today's date.
TEST(QueryDialogs, DateRangeRefusesAReversedRange) {
    QString error;
    TFmGetDateRange dialog([&](QWidget*, const QString& text) { error = text; });
    EXPECT_EQ(dialog.windowTitle(), "Select Date Range");
    EXPECT_EQ(dialog.beginCalendar()->selectedDate(), QDate::currentDate());
    dialog.beginCalendar()->setSelectedDate(QDate(2024, 2, 1));
    dialog.endCalendar()->setSelectedDate(QDate(2024, 1, 31));
    dialog.okButton()->click();
    EXPECT_EQ(error, "The ending date must be after the beginning date");
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    dialog.endCalendar()->setSelectedDate(QDate(2024, 2, 1));  // equal dates are fine
    dialog.okButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Range().to.ToString(), "2024-02-01");
}

// The calendar has the focus and takes Enter for itself: Enter on a day still presses OK.
TEST(QueryDialogs, EnterInACalendarPressesOk) {
    TFmGetDate single;
    single.show();
    // The focus goes to the calendar's inner day table, the widget that would take the key itself.
    auto* days = single.calendar()->findChild<QTableView*>();
    ASSERT_NE(days, nullptr);
    days->setFocus();
    QTest::keyClick(days, Qt::Key_Return);
    EXPECT_EQ(single.result(), QDialog::Accepted);

    TFmGetDateRange range([](QWidget*, const QString&) {});
    range.show();
    auto* endDays = range.endCalendar()->findChild<QTableView*>();
    ASSERT_NE(endDays, nullptr);
    endDays->setFocus();
    // The range dialog is checked with Enter where the single dialog used Return, so both keys
    // count as OK.
    QTest::keyClick(endDays, Qt::Key_Enter);
    EXPECT_EQ(range.result(), QDialog::Accepted);
}

TEST_F(QueryAppTest, ListDialogSelectFollowsTheSelection) {
    // An extra hit with an empty referrer makes the list include a blank value.
    ASSERT_TRUE(m_ws->db().Exec("INSERT INTO LOG (USER_NAME, REFERRER) VALUES ('d', '')").ok());
    ParameterListDialog dialog(query::ParameterList::Referrer, *m_ws);
    EXPECT_EQ(dialog.windowTitle(), "Select Referring Site");
    dialog.FillAll();
    ASSERT_EQ(dialog.model()->rowCount(), 4);
    // The empty value sorts first and shows as a blank row.
    EXPECT_EQ(dialog.model()->Row(0).value, "");  // an empty referrer is a blank row
    // Select starts disabled with no selection, yet it is the default button.
    EXPECT_FALSE(dialog.selectButton()->isEnabled());
    EXPECT_TRUE(dialog.selectButton()->isDefault());

    dialog.list()->selectionModel()->select(
        dialog.model()->index(2, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_TRUE(dialog.selectButton()->isEnabled());
    // Row 2 holds the example referrer, which Selected returns after acceptance.
    dialog.selectButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Selected()->value, "http://ref.example/x");

    // Clearing the selection disables Select again.
    dialog.list()->selectionModel()->clearSelection();
    EXPECT_FALSE(dialog.selectButton()->isEnabled());
}

TEST_F(QueryAppTest, FileNameDialogShowsAliases) {
    ASSERT_TRUE(m_ws->db().Exec("INSERT INTO docnames VALUES ('/i.html', 'Home page')").ok());
    ParameterListDialog dialog(query::ParameterList::FileName, *m_ws);
    // Showing starts the reading on a worker; the rows arrive through the event loop.
    dialog.show();
    EXPECT_TRUE(dialog.Filling());
    EXPECT_EQ(dialog.model()->rowCount(), 0);
    EXPECT_EQ(dialog.statusBar()->currentMessage(), "Retrieving file names...");
    // FillAll runs the reading to its end: the model then has both files, the progress bar is
    // hidden and the status shows the count.
    dialog.FillAll();
    EXPECT_FALSE(dialog.Filling());
    EXPECT_FALSE(dialog.progressBar()->isVisible());
    ASSERT_EQ(dialog.model()->rowCount(), 2);
    EXPECT_EQ(dialog.model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
              "Document / File Name");
    for (int r = 0; r < 2; ++r) {
        const auto& row = dialog.model()->Row(r);
        // A file without an alias shows "(None on File)".
        EXPECT_EQ(row.alias, row.value == "/i.html" ? "Home page" : "(None on File)");
    }
    EXPECT_EQ(dialog.statusBar()->currentMessage(), "2 Files ");
}

TEST(QueryDialogs, EditorTreeButtonsAndSave) {
    quill::test::TempDir dir;
    // The field tree lists the given fields except RECORD_NO.
    TFmSpecialQuery editor({"RECORD_NO", "USER_NAME", "LOG_DATE"},
                           QString::fromStdString(dir.path().string()));
    QTreeWidgetItem* root = editor.fieldTree()->topLevelItem(0);
    EXPECT_EQ(root->text(0), "Log Table Fields");
    ASSERT_EQ(root->childCount(), 2);  // RECORD_NO is left out
    EXPECT_EQ(root->child(0)->text(0), "USER_NAME");
    // Execute stays disabled while the text is empty and turns on once lines are set.
    EXPECT_FALSE(editor.executeButton()->isEnabled());
    editor.SetLines({"SELECT *", "FROM LOG"});
    EXPECT_TRUE(editor.executeButton()->isEnabled());
    // SaveTo adds ".sql" to the name and writes each line ending with a newline.
    QString written = editor.SaveTo(QString::fromStdString((dir.path() / "report").string()));
    EXPECT_TRUE(written.endsWith("report.sql"));
    QFile f(written);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "SELECT *\nFROM LOG\n");
    // Clear empties the text, which disables Execute again; LoadFrom then reads the saved lines
    // back.
    editor.clearButton()->click();
    EXPECT_FALSE(editor.executeButton()->isEnabled());
    ASSERT_TRUE(editor.LoadFrom(written));
    EXPECT_EQ(editor.Lines(), (QStringList{"SELECT *", "FROM LOG"}));
}

TEST(QueryDialogs, EditorRefusesAMacroWithoutItsMarkerLine) {
    quill::test::TempDir dir;
    TFmSpecialQuery editor({"USER_NAME"}, QString::fromStdString(dir.path().string()));
    editor.show();
    // A macro line without a "^" line before it is refused. The dialog stays open and the refusal
    // label names the macro.
    editor.SetLines({"DELETE FROM LOG", "WHERE", "{GETUSERNAME}"});
    editor.executeButton()->click();
    EXPECT_NE(editor.result(), QDialog::Accepted);
    EXPECT_TRUE(editor.isVisible());
    EXPECT_FALSE(editor.refusalLabel()->isHidden());
    EXPECT_TRUE(editor.refusalLabel()->text().contains("{GETUSERNAME}"));

    // Mending the text hides the refusal and Execute accepts it.
    editor.SetLines({"DELETE FROM LOG", "WHERE", "^", "{GETUSERNAME}"});
    EXPECT_TRUE(editor.refusalLabel()->isHidden());
    editor.executeButton()->click();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
}

TEST_F(QueryAppTest, SelectDialogSiteFilter) {
    // One query is saved for all sites and one for site alpha only.
    query::BookEntry all{"For all", query::kAllSites, "", "d1", "SELECT 1"};
    query::BookEntry mine{"For alpha", "alpha", "", "d2", "SELECT 2"};
    ASSERT_TRUE(query::SaveQuery(m_ws->db(), all, nullptr).ok());
    ASSERT_TRUE(query::SaveQuery(m_ws->db(), mine, nullptr).ok());
    // For alpha both queries are listed, with the first current. "This site only" keeps just
    // alpha's query and shows its statement.
    TFmSelectQuery dialog(m_ws->db(), "alpha");
    EXPECT_EQ(dialog.queryList()->count(), 2);
    EXPECT_EQ(dialog.Current()->name, "For all");  // the first row is current
    dialog.thisSiteOnlyButton()->click();
    ASSERT_EQ(dialog.queryList()->count(), 1);
    EXPECT_EQ(dialog.Current()->name, "For alpha");
    EXPECT_EQ(dialog.statementMemo()->toPlainText(), "SELECT 2");
    // The description wraps; the statement keeps its lines.
    EXPECT_EQ(dialog.descriptionMemo()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(dialog.statementMemo()->lineWrapMode(), QPlainTextEdit::NoWrap);

    // For a site with no own queries the filter leaves the list empty, and the query chosen before
    // (row 1) stays current.
    TFmSelectQuery other(m_ws->db(), "beta");
    other.queryList()->setCurrentRow(1);
    other.thisSiteOnlyButton()->click();
    EXPECT_EQ(other.queryList()->count(), 0);
    EXPECT_EQ(other.Current()->name, "For alpha");  // an empty list keeps the current query
}

}  // namespace
}  // namespace quill::app::test
