// The Queries page: New, Edit and Run with good and bad statements, the book commands,
// print and export, and the referrer double click.
#include <QAbstractItemModel>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "app/date_format.h"
#include "app/progress_window.h"
#include "app/query/book_dialogs.h"
#include "app/query/list_report.h"
#include "app/query/parameter_dialogs.h"
#include "app/query/query_result_model.h"
#include "query/query_book.h"
#include "query_app_fixture.h"

namespace quill::app::test {
namespace {

const QStringList kByCountry = {"SELECT USER_NAME, BYTES_TRANSFERRED, REFERRER FROM LOG", "WHERE",
                                "^", "{GETCOUNTRYNAME}", "{GETDATERANGE}"};

// "SELEC" is misspelt, so the statement is refused with exactly one error message and no result
// model. Save stays off because there is nothing to keep, while Edit stays on so the text can be
// corrected.
TEST_F(QueryAppTest, NewWithBadStatementShowsTheSyntaxError) {
    m_editorAnswers.push_back(QStringList{"SELEC * FROM LOG"});
    m_page->NewQuery();
    ASSERT_EQ(m_prompter->messages.size(), 1u);
    EXPECT_EQ(m_prompter->messages[0].kind, Prompter::Kind::Error);
    EXPECT_EQ(LastMessage(), "The Query Expression contains a syntax error");
    EXPECT_EQ(m_page->resultModel(), nullptr);
    EXPECT_FALSE(m_main->IsCommandEnabled(Command::QuerySave));
    EXPECT_TRUE(m_main->IsCommandEnabled(Command::QueryEdit));
}

// The two macros in kByCountry make two prompts. The result has one row, and its headings show
// User and Bandwidth in place of the column names USER_NAME and BYTES_TRANSFERRED.
TEST_F(QueryAppTest, NewRunsWithMacrosAndRunRepeatsTheAnswers) {
    m_editorAnswers.push_back(kByCountry);
    m_page->NewQuery();
    ASSERT_TRUE(m_prompter->messages.empty()) << LastMessage().toStdString();
    EXPECT_EQ(m_asked, 2);
    QueryResultModel* model = m_page->resultModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "User");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Bandwidth");
    EXPECT_EQ(model->data(model->index(0, 0), Qt::DisplayRole).toString(), "b.ci");
    EXPECT_EQ(m_main->QueryStatus(), "1 Matching Records");
    EXPECT_TRUE(m_main->IsCommandEnabled(Command::QuerySave));
    EXPECT_TRUE(m_main->IsCommandEnabled(Command::QueryExport));
    EXPECT_EQ(m_page->SavedText(), kByCountry);  // QuerySaver keeps the macros

    // Run reuses the values given to the macros on New, so the prompt count stays at 2 and the
    // same single row comes back.
    m_page->RunQuery();
    EXPECT_EQ(m_asked, 2);  // not asked again
    ASSERT_NE(m_page->resultModel(), nullptr);
    EXPECT_EQ(m_page->resultModel()->rowCount(), 1);
}

// m_editorShown records each text the editor was opened with; entry 0 is the opening made by New.
TEST_F(QueryAppTest, EditWithBadStatementReturnsToTheEditor) {
    m_editorAnswers.push_back(QStringList{"SELECT COUNT(*) FROM LOG"});
    m_page->NewQuery();
    ASSERT_TRUE(m_prompter->messages.empty());
    // Two answers are queued: the bad statement for Edit, then nullopt for the reopening that
    // follows its syntax error.
    m_editorAnswers.push_back(QStringList{"SELECT FROM WHERE"});
    m_editorAnswers.push_back(std::nullopt);  // the user gives up
    m_page->EditQuery();
    // There are three openings: New, Edit on the good text, and the reopening on the bad text; the
    // nullopt answer ends the loop.
    ASSERT_EQ(m_editorShown.size(), 3u);
    EXPECT_EQ(m_editorShown[1], QStringList{"SELECT COUNT(*) FROM LOG"});
    EXPECT_EQ(m_editorShown[2], QStringList{"SELECT FROM WHERE"});  // corrects the bad text
    EXPECT_EQ(LastMessage(), "The Query Expression contains a syntax error");

    // A prompt left without an answer cancels the query: no error, no editor again.
    m_editorAnswers.push_back(QStringList{"SELECT * FROM LOG", "WHERE", "^", "{GETREFERRERNAME}"});
    // The counts are taken first, so the checks below see only what this Edit adds: one editor
    // opening and no message.
    const size_t before = m_prompter->messages.size();
    const size_t shown = m_editorShown.size();
    m_page->EditQuery();
    EXPECT_EQ(m_prompter->messages.size(), before);
    EXPECT_EQ(m_editorShown.size(), shown + 1);
    EXPECT_EQ(m_page->resultModel(), nullptr);
}

// With no active site the statement is not run, and the page shows a single Warning rather than an
// Error.
TEST_F(QueryAppTest, NewWithoutActiveSiteWarns) {
    m_ws->ClearActiveSite();
    m_editorAnswers.push_back(QStringList{"SELECT 1"});
    m_page->NewQuery();
    ASSERT_EQ(m_prompter->messages.size(), 1u);
    EXPECT_EQ(m_prompter->messages[0].kind, Prompter::Kind::Warning);
    EXPECT_EQ(LastMessage(), "There is no active web site");
}

// The recursive CTE yields 200,000 rows, so the grid starts with part of them while the total is
// counted apart.
TEST_F(QueryAppTest, LargeResultShowsFirstRowsAndCountsInTheBackground) {
    m_editorAnswers.push_back(QStringList{
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 200000)",
        "SELECT x FROM c"});
    m_page->NewQuery();
    ASSERT_NE(m_page->resultModel(), nullptr);
    // Fewer rows than the result holds shows that the grid did not wait for the whole result
    // before showing it.
    EXPECT_LT(m_page->resultModel()->rowCount(), 200000);
    EXPECT_EQ(m_page->resultModel()->data(m_page->resultModel()->index(0, 0), Qt::DisplayRole),
              "1");
    // WaitForCount returns once the background count ends; the status then shows the total with a
    // thousands separator.
    m_page->WaitForCount();
    EXPECT_EQ(m_main->QueryStatus(), "200,000 Matching Records");
}

// Ordering by USER_NAME fixes the row indices: row 0 has "-", row 2 has a javascript: referrer,
// and row 1 has the only http address.
TEST_F(QueryAppTest, ReferrerDoubleClickOpensOnlyWebAddresses) {
    m_editorAnswers.push_back(
        QStringList{"SELECT USER_NAME, REFERRER FROM LOG ORDER BY USER_NAME"});
    m_page->NewQuery();
    ASSERT_NE(m_page->resultModel(), nullptr);
    m_page->ActivateRow(0);  // "-"
    m_page->ActivateRow(2);  // javascript:
    // Neither "-" nor a javascript: value reaches the opener; only the http address in row 1 does.
    EXPECT_TRUE(m_opened.empty());
    m_page->ActivateRow(1);
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened[0].toString(), "http://ref.example/x");
}

// A book query whose macro has no "^" line is not run: nobody is asked for a value, the
// message says why, the editor opens on the text, and no hit is deleted.
TEST_F(QueryAppTest, BookQueryWithoutMarkerLineIsRefused) {
    // The macro line has no "^" line before it, so the DELETE must not run and the three hits in
    // LOG must remain.
    query::BookEntry entry;
    entry.name = "Forget one";
    entry.sql = "DELETE FROM LOG\nWHERE\n{GETUSERNAME}";
    // The callback answers yes to any question SaveQuery passes to it.
    ASSERT_TRUE(query::SaveQuery(m_ws->db(), entry, [](const std::string&) { return true; }).ok());
    // The runner plays the user in the select dialog: it picks row 0 and clicks Select, and its
    // return value stands for the dialog's outcome.
    m_page->SetSelectRunner([](TFmSelectQuery& d) {
        d.queryList()->setCurrentRow(0);
        d.selectButton()->click();
        return true;
    });
    // This answer is for the editor opened on the refused text; nullopt closes it without running
    // anything.
    m_editorAnswers.push_back(std::nullopt);
    // This snapshot of the prompt count must stay unchanged, since no macro may be asked.
    int asked = m_asked;
    m_page->OpenFromBook();
    EXPECT_EQ(m_asked, asked);
    ASSERT_FALSE(m_prompter->messages.empty());
    EXPECT_EQ(m_prompter->messages.back().kind, Prompter::Kind::Error);
    // The error message names the macro that lacks its marker line.
    EXPECT_TRUE(LastMessage().contains("{GETUSERNAME}")) << LastMessage().toStdString();
    ASSERT_EQ(m_editorShown.size(), 1u);
    EXPECT_EQ(m_editorShown[0], (QStringList{"DELETE FROM LOG", "WHERE", "{GETUSERNAME}"}));
    // The log_db LOG table still holds its three rows, which shows the DELETE never ran.
    auto count = m_ws->db().QueryString("SELECT COUNT(*) FROM log_db.LOG");
    ASSERT_TRUE(count.ok() && count->has_value());
    EXPECT_EQ(**count, "3");
}

// One book entry goes through save, a refused and then an accepted overwrite, open, reopen after
// New, a cancelled open, and finally delete.
TEST_F(QueryAppTest, BookSaveOverwriteOpenAndDelete) {
    m_editorAnswers.push_back(kByCountry);
    m_page->NewQuery();
    // saveAs fills the save dialog with a name and an author and clicks Save. The site combo must
    // list "( All Sites )" first and then the one site "alpha".
    auto saveAs = [this](const QString& name) {
        m_page->SetSaveRunner([name](TFmSaveQuery& d) {
            EXPECT_EQ(d.siteCombo()->itemText(0), "( All Sites )");
            EXPECT_EQ(d.siteCombo()->itemText(1), "alpha");
            d.nameEdit()->setText(name);
            d.authorEdit()->setText("me");
            d.saveButton()->click();
            return d.result() == QDialog::Accepted;
        });
        m_page->SaveToBook();
    };
    saveAs("Ivory Coast");
    EXPECT_EQ(m_page->CurrentQueryName(), "Ivory Coast");
    EXPECT_EQ(m_page->titleLabel()->text(), "Ivory Coast");

    // Saving under the same name: No keeps the book and the title; Yes replaces.
    m_page->SetSaveRunner([](TFmSaveQuery& d) {
        // Choosing the stored entry copies its name into the name field, so Save now collides with
        // the existing entry.
        d.queryList()->setCurrentItem(d.queryList()->topLevelItem(0));
        EXPECT_EQ(d.nameEdit()->text(), "Ivory Coast");
        d.saveButton()->click();
        return false;
    });
    // The queued answer says No to the overwrite question, so the book and the title stay as they
    // were.
    m_prompter->answers = {false};
    m_page->SaveToBook();
    ASSERT_EQ(m_prompter->questions.size(), 1u);
    EXPECT_EQ(m_prompter->questions[0],
              "A Query named Ivory Coast already exists.  Overwrite the existing Query ?");
    EXPECT_EQ(m_page->titleLabel()->text(), "Ivory Coast");
    m_prompter->answers = {true};
    saveAs("Ivory Coast");
    // After Yes the book still holds one entry, so the save replaced the entry rather than adding
    // one.
    EXPECT_EQ(query::ListQueries(m_ws->db())->size(), 1u);

    // Open runs the stored statement, asking its macros again.
    int before = m_asked;
    // The runner checks that the list holds the single entry and then clicks Select.
    m_page->SetSelectRunner([](TFmSelectQuery& d) {
        EXPECT_EQ(d.queryList()->count(), 1);
        d.selectButton()->click();
        return true;
    });
    m_page->OpenFromBook();
    // Opening asks both macros again, so the count rises by 2 from its value before.
    EXPECT_EQ(m_asked, before + 2);
    EXPECT_EQ(m_page->titleLabel()->text(), "Ivory Coast");
    EXPECT_EQ(m_main->QueryStatus(), "1 Matching Records");

    // New: the heading no longer names the query shown before.
    m_editorAnswers.push_back(kByCountry);
    m_page->NewQuery();
    EXPECT_EQ(m_page->titleLabel()->text(), "");
    EXPECT_EQ(m_page->CurrentQueryName(), "");
    // Opening from the book after New brings the entry's name back into the title.
    m_page->SetSelectRunner([](TFmSelectQuery& d) {
        d.selectButton()->click();
        return true;
    });
    m_page->OpenFromBook();
    EXPECT_EQ(m_page->titleLabel()->text(), "Ivory Coast");

    // Cancelling the select dialog turns Save, Run and Edit off.
    m_page->SetSelectRunner([](TFmSelectQuery&) { return false; });
    // A cancelled select leaves nothing to run or edit.
    m_page->OpenFromBook();
    EXPECT_FALSE(m_main->IsCommandEnabled(Command::QueryRun));
    EXPECT_FALSE(m_main->IsCommandEnabled(Command::QueryEdit));

    // The Delete button is off until a row is current and goes off again once the list empties;
    // the confirmation is set to Yes before the click.
    m_page->SetDeleteRunner([this](TFmDeleteQuery& d) {
        EXPECT_FALSE(d.deleteButton()->isEnabled());
        d.list()->setCurrentRow(0);
        EXPECT_TRUE(d.deleteButton()->isEnabled());
        m_prompter->answers = {true};
        d.deleteButton()->click();
        EXPECT_EQ(d.list()->count(), 0);
        EXPECT_FALSE(d.deleteButton()->isEnabled());
    });
    m_page->DeleteFromBook();
    // The confirmation question names the entry.
    EXPECT_EQ(m_prompter->questions.back(), "Delete Ivory Coast, Are You Sure ?");
    EXPECT_TRUE(query::ListQueries(m_ws->db())->empty());
    // No result is left on the page after the delete.
    EXPECT_EQ(m_page->resultModel(), nullptr);
}

// The book refusing a write (a trigger stands for a locked or damaged file): the user is told
// why, a save keeps the dialog open with what was typed, and a delete keeps the entry.
TEST_F(QueryAppTest, BookWritesThatFailSayWhyAndLoseNothing) {
    // A first save, with only a name, runs before the triggers exist, so there is an entry for the
    // delete later on.
    m_editorAnswers.push_back(kByCountry);
    m_page->NewQuery();
    m_page->SetSaveRunner([](TFmSaveQuery& d) {
        d.nameEdit()->setText("Kept");
        d.saveButton()->click();
        return d.result() == QDialog::Accepted;
    });
    m_page->SaveToBook();
    ASSERT_EQ(query::ListQueries(m_ws->db())->size(), 1u);

    // Triggers in the queries_db schema abort every insert into Queries and every delete from it,
    // with the message "the book is read-only".
    ASSERT_TRUE(m_ws->db()
                    .Exec("CREATE TRIGGER queries_db.NoInsert BEFORE INSERT ON Queries BEGIN "
                          "SELECT RAISE(ABORT, 'the book is read-only'); END; "
                          "CREATE TRIGGER queries_db.NoDelete BEFORE DELETE ON Queries BEGIN "
                          "SELECT RAISE(ABORT, 'the book is read-only'); END;")
                    .ok());
    // Earlier messages are dropped so the count below sees only what the failed save produced.
    m_prompter->messages.clear();
    // The runner fills accepted and typed, and they are read after SaveToBook returns.
    bool accepted = true;
    QString typed;
    m_page->SetSaveRunner([&](TFmSaveQuery& d) {
        d.nameEdit()->setText("New one");
        d.authorEdit()->setText("me");
        d.saveButton()->click();
        accepted = d.result() == QDialog::Accepted;
        typed = d.nameEdit()->text() + "/" + d.authorEdit()->text();
        return accepted;
    });
    m_page->SaveToBook();
    // The dialog stays unaccepted and keeps the typed name and author, joined here as "New
    // one/me".
    EXPECT_FALSE(accepted);
    EXPECT_EQ(typed, "New one/me");
    ASSERT_EQ(m_prompter->messages.size(), 1u);
    EXPECT_TRUE(LastMessage().startsWith("Database Error: ")) << LastMessage().toStdString();
    EXPECT_TRUE(LastMessage().contains("the book is read-only")) << LastMessage().toStdString();
    // The title still names the entry saved first.
    EXPECT_EQ(m_page->titleLabel()->text(), "Kept");

    m_prompter->messages.clear();
    // The delete is confirmed, yet the list keeps its row because the trigger aborted the delete.
    m_page->SetDeleteRunner([this](TFmDeleteQuery& d) {
        d.list()->setCurrentRow(0);
        m_prompter->answers = {true};
        d.deleteButton()->click();
        EXPECT_EQ(d.list()->count(), 1);
    });
    m_page->DeleteFromBook();
    ASSERT_EQ(m_prompter->messages.size(), 1u);
    // A failed delete is reported as a Warning with the database's error text.
    EXPECT_EQ(m_prompter->messages[0].kind, Prompter::Kind::Warning);
    EXPECT_TRUE(LastMessage().startsWith("Database Error: ")) << LastMessage().toStdString();
    EXPECT_EQ(query::ListQueries(m_ws->db())->size(), 1u);
}

// The three LOG rows ordered by user are a.de 1234567, b.ci 10 and c.fr 20.
TEST_F(QueryAppTest, ExportAndPrintToPdf) {
    m_editorAnswers.push_back(
        QStringList{"SELECT USER_NAME, BYTES_TRANSFERRED FROM LOG ORDER BY USER_NAME"});
    m_page->NewQuery();
    ASSERT_NE(m_page->resultModel(), nullptr);

    // A bare name takes the chosen filter's extension.
    QString base = QString::fromStdString((m_dir.path() / "result").string());
    // The chooser sets filter 1 and returns a name without an extension, and the file written is
    // base + ".csv".
    m_page->SetExportChooser([&](int& filter) {
        filter = 1;
        return base;
    });
    m_page->Export();
    QFile csv(base + ".csv");
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // The CSV has no header line, ends each line with CRLF and writes numbers without separators.
    EXPECT_EQ(csv.readAll(), "a.de,1234567\r\nb.ci,10\r\nc.fr,20\r\n");

    // The extension's letter case does not matter.
    const QString upper = QString::fromStdString((m_dir.path() / "Result").string());
    // ExportTo chooses the format from the extension alone, so ".CSV" gives the same bytes as
    // ".csv".
    ASSERT_TRUE(m_page->ExportTo(upper + ".CSV"));
    QFile upperCsv(upper + ".CSV");
    ASSERT_TRUE(upperCsv.open(QIODevice::ReadOnly));
    EXPECT_EQ(upperCsv.readAll(), "a.de,1234567\r\nb.ci,10\r\nc.fr,20\r\n");
    ASSERT_TRUE(m_page->ExportTo(upper + ".XLSX"));
    QFile xlsx(upper + ".XLSX");
    ASSERT_TRUE(xlsx.open(QIODevice::ReadOnly));
    // A zip package starts with the bytes "PK".
    EXPECT_EQ(xlsx.read(2), "PK");  // a zip package, not an HTML page
    ASSERT_TRUE(m_page->ExportTo(base + ".htm"));
    QFile html(base + ".htm");
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    // HTML cells show numbers with separators and right alignment, where the CSV shows the plain
    // digits.
    EXPECT_TRUE(html.readAll().contains("<td align=\"right\">1,234,567</td>"));

    QString pdf = QString::fromStdString((m_dir.path() / "print.pdf").string());
    ASSERT_TRUE(m_page->PrintToPdf(pdf));
    QFile out(pdf);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // A PDF file starts with "%PDF".
    EXPECT_TRUE(out.read(4) == "%PDF");
}

// The first query leaves "1 Matching Records" in the status so the test can check that cancelling
// clears it.
TEST_F(QueryAppTest, LongStatementLeavesTheWindowResponsiveAndCancelEndsIt) {
    // A result with its count first: the count must not outlive it.
    m_editorAnswers.push_back(kByCountry);
    m_page->NewQuery();
    EXPECT_EQ(m_main->QueryStatus(), "1 Matching Records");
    // Never ends by itself: its first row needs the whole endless series.
    m_editorAnswers.push_back(
        QStringList{"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c)",
                    "SELECT count(*) FROM c"});
    // The timer counts ticks while NewQuery runs, and ticks advance only if the event loop keeps
    // being serviced during the statement.
    int ticks = 0;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        TFmQueryProgress& progress = m_main->services().progressWindow();
        // At the 20th tick, about 100 ms at 5 ms intervals, the progress window must be up with
        // its caption and Cancel button, and Cancel is then clicked.
        if (ticks == 20) {
            EXPECT_TRUE(progress.isVisible());
            EXPECT_EQ(progress.Caption(), "Performing Query...");
            ASSERT_TRUE(progress.cancelButton()->isVisible());
            progress.cancelButton()->click();
        }
    });
    timer.start();
    m_page->NewQuery();
    timer.stop();
    EXPECT_GE(ticks, 20);  // the timer kept firing while the statement ran
    EXPECT_EQ(m_page->resultModel(), nullptr);
    // No count of an earlier result stands over the empty grid.
    EXPECT_EQ(m_main->QueryStatus(), "");
    EXPECT_TRUE(m_prompter->messages.empty()) << LastMessage().toStdString();
    // The progress window is hidden again once the cancelled statement returns.
    EXPECT_FALSE(m_main->services().progressWindow().isVisible());
}

// NewQuery returns with a model for the 300,000 rows while they are still being read, so the
// status shows that the count is running.
TEST_F(QueryAppTest, RowsArriveInBatchesWhileTheWindowRuns) {
    m_editorAnswers.push_back(QStringList{
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 300000)",
        "SELECT x, x * 2 AS y FROM c"});
    m_page->NewQuery();
    ASSERT_NE(m_page->resultModel(), nullptr);
    EXPECT_EQ(m_main->QueryStatus(), "Counting Matching Records...");
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    // The 1 ms timer ticks only if the event loop runs while the rows are being read.
    timer.start(1);
    while (!m_page->resultModel()->AllRead()) QTest::qWait(5);
    EXPECT_GT(ticks, 0);
    // Once AllRead is true, the model holds every row and the status shows the total.
    EXPECT_EQ(m_page->resultModel()->rowCount(), 300000);
    EXPECT_EQ(m_main->QueryStatus(), "300,000 Matching Records");
    // A new query stops the reading of the last one.
    m_editorAnswers.push_back(QStringList{
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c"});
    // The endless statement still yields a model, and CloseResult then drops it.
    m_page->NewQuery();
    ASSERT_NE(m_page->resultModel(), nullptr);
    m_page->CloseResult();
    EXPECT_EQ(m_page->resultModel(), nullptr);
}

// Real dialogs replace the fixture's prompter, so a key press can cancel one of them.
TEST_F(QueryAppTest, EscapeInAPromptCancelsTheWholeQuery) {
    std::vector<QString> dialogs;
    // Each query gets a new DialogMacroPrompter on the page and the workspace; the callback passed
    // to it does nothing.
    m_page->SetMacroPrompter([this]() -> std::unique_ptr<query::Prompter> {
        return std::make_unique<DialogMacroPrompter>(m_page, *m_ws,
                                                     [](QWidget*, const QString&) {});
    });
    QTimer timer;
    // Every 10 ms, any visible modal widget is recorded by object name and sent Escape.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        dialogs.push_back(modal->objectName());
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    timer.start(10);
    m_editorAnswers.push_back(
        QStringList{"SELECT * FROM LOG", "WHERE", "^", "{GETDATE}", "{GETCOUNTRYNAME}"});
    m_page->NewQuery();
    timer.stop();
    // Only the date dialog appeared, because Escape on the first prompt skipped the country prompt
    // after it.
    EXPECT_EQ(dialogs, std::vector<QString>({"TFmGetDate"}));  // no country prompt after it
    EXPECT_TRUE(m_prompter->messages.empty()) << LastMessage().toStdString();
    EXPECT_EQ(m_editorShown.size(), 1u);  // the editor does not come back
    EXPECT_EQ(m_page->resultModel(), nullptr);
}

// This uses the same real prompter as above, but the timer reads the date range dialog and then
// clicks OK.
TEST_F(QueryAppTest, DatePromptsStartAtTheSitesHitDates) {
    m_page->SetMacroPrompter([this]() -> std::unique_ptr<query::Prompter> {
        return std::make_unique<DialogMacroPrompter>(m_page, *m_ws,
                                                     [](QWidget*, const QString&) {});
    });
    QDate begin, end;
    QString shownRange;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TFmGetDateRange*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        begin = dialog->beginCalendar()->selectedDate();
        end = dialog->endCalendar()->selectedDate();
        shownRange = dialog->rangeLabel()->text();
        dialog->okButton()->click();
    });
    timer.start(10);
    m_editorAnswers.push_back(
        QStringList{"SELECT COUNT(*) AS N FROM LOG", "WHERE", "^", "{GETDATERANGE}"});
    m_page->NewQuery();
    timer.stop();
    // Both calendars and the label start from the site's first and last hit dates, and the label
    // shows them through ShowDate.
    EXPECT_EQ(begin, QDate(2024, 1, 1));
    EXPECT_EQ(end, QDate(2024, 2, 1));
    EXPECT_EQ(shownRange,
              "Hits from " + ShowDate(QDate(2024, 1, 1)) + " to " + ShowDate(QDate(2024, 2, 1)));
    ASSERT_NE(m_page->resultModel(), nullptr);
    EXPECT_EQ(m_page->resultModel()->data(m_page->resultModel()->index(0, 0), Qt::DisplayRole),
              "3");  // every hit: the range is the site's
}

// A name made only of spaces counts as no name.
TEST_F(QueryAppTest, AQueryWithoutANameIsNotSaved) {
    m_editorAnswers.push_back(QStringList{"SELECT 1"});
    m_page->NewQuery();
    bool accepted = true;
    m_page->SetSaveRunner([&](TFmSaveQuery& d) {
        d.nameEdit()->setText("   ");
        // Save is called directly rather than through the button.
        d.Save();
        accepted = d.result() == QDialog::Accepted;
        return accepted;
    });
    m_page->SaveToBook();
    EXPECT_FALSE(accepted);
    EXPECT_EQ(LastMessage(), "Please enter a name for the query");
    EXPECT_TRUE(m_page->CurrentQueryName().isEmpty());
    auto found = query::FindQuery(m_ws->db(), "");
    ASSERT_TRUE(found.ok());
    EXPECT_FALSE(found->has_value());
}

// Sorting goes through the grid, which has sorting on and shows the sort indicator.
TEST_F(QueryAppTest, HeadingsSortTheRowsAndShowTheIndicator) {
    m_editorAnswers.push_back(QStringList{"SELECT USER_NAME, BYTES_TRANSFERRED FROM LOG"});
    m_page->NewQuery();
    ASSERT_NE(m_page->resultModel(), nullptr);
    EXPECT_TRUE(m_page->grid()->isSortingEnabled());
    EXPECT_TRUE(m_page->grid()->horizontalHeader()->isSortIndicatorShown());
    // Ascending by bandwidth gives b.ci (10), c.fr (20), a.de (1234567). The model's own rows are
    // reordered, because cell reads model indices.
    m_page->grid()->sortByColumn(1, Qt::AscendingOrder);
    auto cell = [this](int row) {
        return m_page->resultModel()->data(m_page->resultModel()->index(row, 0), Qt::DisplayRole);
    };
    EXPECT_EQ(cell(0), "b.ci");
    EXPECT_EQ(cell(2), "a.de");
    // Descending order puts a.de with 1234567 first.
    m_page->grid()->sortByColumn(1, Qt::DescendingOrder);
    EXPECT_EQ(cell(0), "a.de");
}

TEST(ListReport, NarrowColumnsKeepTheirWidth) {
    struct {
        std::vector<int> widths;
        int available;
        std::vector<int> expected;
    } cases[] = {
        {{50, 60, 70}, 1000, {50, 60, 70}},                // everything fits
        {{80, 60, 2000, 1000}, 1000, {80, 60, 430, 430}},  // dates and times are not cut
        {{300, 300}, 400, {200, 200}},
    };
    // In the second case 80 and 60 are kept and the 860 left over is split as 430 each. In the
    // third case neither column fits, so the 400 is shared as 200 each.
    for (const auto& c : cases) EXPECT_EQ(FitColumnWidths(c.widths, c.available), c.expected);
}

}  // namespace
}  // namespace quill::app::test
