// The Queries page: New, Edit and Run with good and bad statements, the book commands,
// print and export, and the referrer double click.
#include <QAbstractItemModel>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>

#include "app/query/book_dialogs.h"
#include "app/query/query_result_model.h"
#include "query/query_book.h"
#include "query_app_fixture.h"

namespace quill::app::test {
namespace {

const QStringList kByCountry = {"SELECT USER_NAME, BYTES_TRANSFERRED, REFERRER FROM LOG", "WHERE",
                                "^", "{GETCOUNTRYNAME}", "{GETDATERANGE}"};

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

TEST_F(QueryAppTest, NewRunsWithMacrosAndRunRepeatsTheAnswers) {
    m_editorAnswers.push_back(kByCountry);
    m_page->NewQuery();
    ASSERT_TRUE(m_prompter->messages.empty()) << LastMessage().toStdString();
    EXPECT_EQ(m_asked, 2);
    TQueryResultModel* model = m_page->resultModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "User");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Bandwidth");
    EXPECT_EQ(model->data(model->index(0, 0), Qt::DisplayRole).toString(), "b.ci");
    EXPECT_EQ(m_main->QueryStatus(), "1 Matching Records");
    EXPECT_TRUE(m_main->IsCommandEnabled(Command::QuerySave));
    EXPECT_TRUE(m_main->IsCommandEnabled(Command::QueryExport));
    EXPECT_EQ(m_page->SavedText(), kByCountry);  // QuerySaver keeps the macros

    m_page->RunQuery();
    EXPECT_EQ(m_asked, 2);  // not asked again
    ASSERT_NE(m_page->resultModel(), nullptr);
    EXPECT_EQ(m_page->resultModel()->rowCount(), 1);
}

TEST_F(QueryAppTest, EditWithBadStatementReturnsToTheEditor) {
    m_editorAnswers.push_back(QStringList{"SELECT COUNT(*) FROM LOG"});
    m_page->NewQuery();
    ASSERT_TRUE(m_prompter->messages.empty());
    m_editorAnswers.push_back(QStringList{"SELECT FROM WHERE"});
    m_editorAnswers.push_back(std::nullopt);  // the user gives up
    m_page->EditQuery();
    ASSERT_EQ(m_editorShown.size(), 3u);
    EXPECT_EQ(m_editorShown[1], QStringList{"SELECT COUNT(*) FROM LOG"});
    EXPECT_EQ(m_editorShown[2], QStringList{"SELECT FROM WHERE"});  // corrects the bad text
    EXPECT_EQ(LastMessage(), "The Query Expression contains a syntax error");

    // An unconfirmed macro stays in the text and fails the same way.
    m_editorAnswers.push_back(QStringList{"SELECT * FROM LOG", "WHERE", "^", "{GETREFERRERNAME}"});
    m_editorAnswers.push_back(QStringList{"SELECT COUNT(*) AS N FROM LOG"});
    size_t before = m_prompter->messages.size();
    m_page->EditQuery();
    EXPECT_EQ(m_prompter->messages.size(), before + 1);
    ASSERT_NE(m_page->resultModel(), nullptr);
    EXPECT_EQ(m_page->resultModel()->data(m_page->resultModel()->index(0, 0), Qt::DisplayRole),
              "3");
}

TEST_F(QueryAppTest, NewWithoutActiveSiteWarns) {
    m_ws->ClearActiveSite();
    m_editorAnswers.push_back(QStringList{"SELECT 1"});
    m_page->NewQuery();
    ASSERT_EQ(m_prompter->messages.size(), 1u);
    EXPECT_EQ(m_prompter->messages[0].kind, Prompter::Kind::Warning);
    EXPECT_EQ(LastMessage(), "There is no active web site");
}

TEST_F(QueryAppTest, LargeResultShowsFirstRowsAndCountsInTheBackground) {
    m_editorAnswers.push_back(QStringList{
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 200000)",
        "SELECT x FROM c"});
    m_page->NewQuery();
    ASSERT_NE(m_page->resultModel(), nullptr);
    EXPECT_LT(m_page->resultModel()->rowCount(), 200000);
    EXPECT_EQ(m_page->resultModel()->data(m_page->resultModel()->index(0, 0), Qt::DisplayRole),
              "1");
    m_page->WaitForCount();
    EXPECT_EQ(m_main->QueryStatus(), "200,000 Matching Records");
}

TEST_F(QueryAppTest, ReferrerDoubleClickOpensOnlyWebAddresses) {
    m_editorAnswers.push_back(
        QStringList{"SELECT USER_NAME, REFERRER FROM LOG ORDER BY USER_NAME"});
    m_page->NewQuery();
    ASSERT_NE(m_page->resultModel(), nullptr);
    m_page->ActivateRow(0);  // "-"
    m_page->ActivateRow(2);  // javascript:
    EXPECT_TRUE(m_opened.empty());
    m_page->ActivateRow(1);
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened[0].toString(), "http://ref.example/x");
}

TEST_F(QueryAppTest, BookSaveOverwriteOpenAndDelete) {
    m_editorAnswers.push_back(kByCountry);
    m_page->NewQuery();
    auto saveAs = [this](const QString& name) {
        m_page->SetSaveRunner([name](TFmSaveQuery& d) {
            EXPECT_EQ(d.SiteCombo()->itemText(0), "( All Sites )");
            EXPECT_EQ(d.SiteCombo()->itemText(1), "alpha");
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
        d.ListView1()->setCurrentItem(d.ListView1()->topLevelItem(0));
        EXPECT_EQ(d.nameEdit()->text(), "Ivory Coast");
        d.saveButton()->click();
        return false;
    });
    m_prompter->answers = {false};
    m_page->SaveToBook();
    ASSERT_EQ(m_prompter->questions.size(), 1u);
    EXPECT_EQ(m_prompter->questions[0],
              "A Query named Ivory Coast already exists.  Overwrite the existing Query ?");
    EXPECT_EQ(m_page->titleLabel()->text(), "Ivory Coast");
    m_prompter->answers = {true};
    saveAs("Ivory Coast");
    EXPECT_EQ(query::ListQueries(m_ws->db())->size(), 1u);

    // Open runs the stored statement, asking its macros again.
    int before = m_asked;
    m_page->SetSelectRunner([](TFmSelectQuery& d) {
        EXPECT_EQ(d.ListView1()->count(), 1);
        d.selectButton()->click();
        return true;
    });
    m_page->OpenFromBook();
    EXPECT_EQ(m_asked, before + 2);
    EXPECT_EQ(m_page->titleLabel()->text(), "Ivory Coast");
    EXPECT_EQ(m_main->QueryStatus(), "1 Matching Records");

    // Cancelling the select dialog turns Save, Run and Edit off.
    m_page->SetSelectRunner([](TFmSelectQuery&) { return false; });
    m_page->OpenFromBook();
    EXPECT_FALSE(m_main->IsCommandEnabled(Command::QueryRun));
    EXPECT_FALSE(m_main->IsCommandEnabled(Command::QueryEdit));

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
    EXPECT_EQ(m_prompter->questions.back(), "Delete Ivory Coast, Are You Sure ?");
    EXPECT_TRUE(query::ListQueries(m_ws->db())->empty());
    EXPECT_EQ(m_page->resultModel(), nullptr);
}

TEST_F(QueryAppTest, ExportAndPrintToPdf) {
    m_editorAnswers.push_back(
        QStringList{"SELECT USER_NAME, BYTES_TRANSFERRED FROM LOG ORDER BY USER_NAME"});
    m_page->NewQuery();
    ASSERT_NE(m_page->resultModel(), nullptr);

    // A bare name takes the chosen filter's extension.
    QString base = QString::fromStdString((m_dir.path() / "result").string());
    m_page->SetExportChooser([&](int& filter) {
        filter = 1;
        return base;
    });
    m_page->Export();
    QFile csv(base + ".csv");
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll(), "a.de,1234567\r\nb.ci,10\r\nc.fr,20\r\n");

    // result.CSV in capitals is an HTML table.
    ASSERT_TRUE(m_page->ExportTo(base + ".CSV"));
    QFile html(base + ".CSV");
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    EXPECT_TRUE(html.readAll().contains("<td align=\"right\">1,234,567</td>"));

    QString pdf = QString::fromStdString((m_dir.path() / "print.pdf").string());
    ASSERT_TRUE(m_page->PrintToPdf(pdf));
    QFile out(pdf);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_TRUE(out.read(4) == "%PDF");
}

}  // namespace
}  // namespace quill::app::test
