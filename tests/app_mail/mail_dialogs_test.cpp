// The distribution, publishing and document-name dialogs, driven as a user would, against
// aiosmtpd, pyftpdlib and python3 -m http.server on loopback.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <algorithm>
#include <fstream>

#include "app/app_fixture.h"
#include "app/maint/doc_names_dialog.h"
#include "app/reports/distribute_dialog.h"
#include "app/reports/distribution_dialog.h"
#include "app/reports/publish_dialogs.h"
#include "reports/distribution.h"
#include "reports/report_publish.h"
#include "reports/smtp_peer.h"
#include "server/ftp_peer.h"
#include "store/sites.h"
#include "support/test_files.h"

namespace quill::app {
namespace {

namespace fs = std::filesystem;

// Splits the memo's text at each newline and looks for an exact whole line, so a line that only
// contains the phrase, or adds text after it, does not count.
bool LogHas(const QPlainTextEdit* memo, const QString& line) {
    return memo->toPlainText().split('\n').contains(line);
}

// Each test calls SetUpSite before anything else, because it sets `report` to the site's HTML
// folder; ReportBuilt must come after it.
class MailDialogs : public test::AppTest {
protected:
    // A site on the given servers, with a report in its folder.
    void SetUpSite(const std::string& ftp = "ftp.shop.example",
                   const std::string& http = "www.shop.example") {
        // The FTP and HTTP addresses default to names nothing answers on; tests that need a live
        // server pass a loopback peer's address.
        store::Site site;
        site.name = "Shop";
        site.httpAddress = http;
        site.ftpAddress = ftp;
        site.userName = "webmaster";
        // CreateSite takes the password apart from the Site record; the site is then made active
        // so the dialogs built from Window().services() see it.
        ASSERT_TRUE(store::CreateSite(*m_ws, site, "s3cret").ok());
        ASSERT_TRUE(m_ws->SelectActiveSite("Shop").ok());
        // The report folder gets two files, default.htm and map.gif; these are the "2 files
        // compressed" that the zip send logs later.
        report = m_ws->SiteHtmlDir("Shop");
        quill::test::WriteTestFile(report / "default.htm", "<html>report</html>\n");
        quill::test::WriteTestFile(report / "map.gif", "GIF89a");
    }
    // Records default.htm as the last report built. The distribute and publish dialogs read that
    // path; a Publish dialog built before it is set logs "No Reports have been generated" and
    // keeps Publish disabled.
    void ReportBuilt() {
        Window().services().SetLastReportPath(
            QString::fromStdString((report / "default.htm").string()));
    }
    fs::path report;
};

TEST_F(MailDialogs, DistributeSendsToTheCheckedRecipients) {
    SetUpSite();
    quill::test::SmtpPeer smtp(m_dir / "smtp");
    m_ws->settings().outgoingMailServer = smtp.address();
    m_ws->settings().replyToAddress = "me@shop.example";
    // Three recipients; the third name contains " - " itself, which the list text and the mail
    // envelope must both survive.
    for (auto [name, mail] : {std::pair{"Ann", "ann@x.example"}, std::pair{"Bob", "bob@x.example"},
                              std::pair{"Cy - Sales", "cy@x.example"}})
        ASSERT_TRUE(reports::AddRecipient(m_ws->db(), "Shop", {name, mail}).ok());
    ReportBuilt();
    TFmDistribute dialog(Window().services());
    EXPECT_EQ(dialog.windowTitle(), "Distribute Report");
    ASSERT_EQ(dialog.recipients()->count(), 3);
    EXPECT_EQ(dialog.recipients()->item(2)->text(), "Cy - Sales - cy@x.example");
    EXPECT_FALSE(dialog.sendAsZip()->isChecked());
    EXPECT_TRUE(dialog.distributeButton()->isEnabled());
    // With every recipient unchecked, Distribute is disabled; checking any one of them enables it
    // again.
    for (int i = 0; i < 3; ++i) dialog.recipients()->item(i)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(dialog.distributeButton()->isEnabled());
    dialog.recipients()->item(2)->setCheckState(Qt::Checked);
    dialog.recipients()->item(0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(dialog.distributeButton()->isEnabled());

    // DistributeNow returns only when the send is over: the log, the progress bar and the SMTP
    // peer are read right after it.
    dialog.DistributeNow();
    EXPECT_TRUE(LogHas(dialog.progressLog(), "Report Sent"))
        << dialog.progressLog()->toPlainText().toStdString();
    EXPECT_EQ(dialog.progressBar()->value(), 100);
    // The name's own " - " does not cut into the address.
    EXPECT_EQ(smtp.Envelope(1),
              (std::vector<std::string>{"me@shop.example", "ann@x.example", "cy@x.example"}));
    EXPECT_TRUE(HasEvent("cue alert.wav"));

    // A second press sends again, here as one zip to Ann only.
    dialog.recipients()->item(2)->setCheckState(Qt::Unchecked);
    // Unchecking Cy and turning on Send as Zip makes the second press one zipped message, the
    // second the peer has seen.
    dialog.sendAsZip()->setChecked(true);
    dialog.DistributeNow();
    EXPECT_TRUE(LogHas(dialog.progressLog(), "2 files compressed"));
    EXPECT_EQ(smtp.MessageCount(), 2);
    EXPECT_EQ(smtp.Envelope(2), (std::vector<std::string>{"me@shop.example", "ann@x.example"}));
}

TEST_F(MailDialogs, AMailErrorGoesToTheLog) {
    SetUpSite();
    // Port 1 on loopback is expected to refuse the connection; the failure must land in the log,
    // still cue the alert, and leave Distribute enabled for another try.
    m_ws->settings().outgoingMailServer = "127.0.0.1:1";
    m_ws->settings().replyToAddress = "me@shop.example";
    ASSERT_TRUE(reports::AddRecipient(m_ws->db(), "Shop", {"Ann", "ann@x.example"}).ok());
    ReportBuilt();
    TFmDistribute dialog(Window().services());
    dialog.DistributeNow();
    EXPECT_TRUE(dialog.progressLog()->toPlainText().contains("Mail error: "));
    EXPECT_FALSE(LogHas(dialog.progressLog(), "Report Sent"));
    EXPECT_TRUE(HasEvent("cue alert.wav"));
    EXPECT_TRUE(dialog.distributeButton()->isEnabled());
}

TEST_F(MailDialogs, RecipientListIsEditedInPlace) {
    SetUpSite();
    ASSERT_TRUE(reports::AddRecipient(m_ws->db(), "Shop", {"Ann", "ann@x.example"}).ok());
    TFmDistribution dialog(Window().services());
    EXPECT_EQ(dialog.windowTitle(), "Report Distribution");
    ASSERT_EQ(dialog.recipients()->rowCount(), 1);
    EXPECT_EQ(dialog.recipients()->horizontalHeaderItem(1)->text(), "Email Address");

    // NewRecipient appends an empty row at index 1 for the name and address that follow.
    dialog.NewRecipient();
    ASSERT_EQ(dialog.recipients()->rowCount(), 2);
    dialog.recipients()->item(1, 0)->setText("Ann");
    dialog.recipients()->item(1, 1)->setText("ann@x.example");
    // A duplicate cannot be stored: the message, and the dialog stays.
    EXPECT_FALSE(dialog.Post());
    ASSERT_FALSE(events().empty());
    EXPECT_EQ(events().back().rfind("warning Database Error: ", 0), 0u) << events().back();
    // An address that is not one is said beneath the grid, with no message box.
    ClearEvents();
    dialog.recipients()->item(1, 0)->setText("Bob");
    dialog.recipients()->item(1, 1)->setText("not-an-email");
    EXPECT_FALSE(dialog.Post());
    EXPECT_TRUE(events().empty()) << events().front();
    EXPECT_FALSE(dialog.rowMessage()->isHidden());
    EXPECT_EQ(dialog.rowMessage()->text(),
              "\"not-an-email\" is not a mail address (name@example.org)");
    // The grid stays on the rejected row so the user can correct it in place.
    EXPECT_EQ(dialog.recipients()->currentRow(), 1);
    dialog.recipients()->item(1, 1)->setText("bob@x.example");
    EXPECT_TRUE(dialog.Post());
    EXPECT_TRUE(dialog.rowMessage()->isHidden());
    EXPECT_EQ(reports::LoadRecipients(m_ws->db(), "Shop")->size(), 2u);

    dialog.recipients()->setCurrentCell(0, 0);
    // The prompter answers the delete question with yes; the question itself is recorded as an
    // "ask" event.
    m_prompter->answers = {true};
    dialog.DeleteRecipient();
    EXPECT_TRUE(HasEvent("ask Delete Ann from the distribution list ?"));
    const auto left = *reports::LoadRecipients(m_ws->db(), "Shop");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].name, "Bob");

    dialog.NewRecipient();
    dialog.recipients()->item(1, 0)->setText("Cy");
    // CancelEdit drops the new row before it is posted, leaving only Bob's stored row.
    dialog.CancelEdit();
    EXPECT_EQ(dialog.recipients()->rowCount(), 1);
}

TEST_F(MailDialogs, PublishOptionsShowTheDirectory) {
    SetUpSite();
    {
        TFmPublishOptions dialog(Window().services());
        EXPECT_EQ(dialog.windowTitle(), "Publishing Options");
        // The label text begins with a space when no directory is set.
        EXPECT_EQ(dialog.directoryLabel()->text(), " You have not set the publish to directory");
    }
    // The publish directory lives in the settings file; only a dialog built after this call shows
    // it, which is why the first dialog sits in its own scope.
    ASSERT_TRUE(reports::SetPublishDirectory(m_ws->SettingsPath(), "Shop", "/www").ok());
    TFmPublishOptions dialog(Window().services());
    EXPECT_EQ(dialog.directoryLabel()->text(), "/www");
}

TEST_F(MailDialogs, PublishNeedsADirectoryAndAReport) {
    SetUpSite();
    {
        // With neither a directory nor a report, both Publish and Cancel start disabled.
        TFmPublish dialog(Window().services());
        EXPECT_EQ(dialog.windowTitle(), "Publish Reports to Web");
        EXPECT_EQ(dialog.directory()->text(), "Not Set (Cannot Publish)");
        EXPECT_TRUE(LogHas(dialog.progressLog(), "No Reports have been generated"));
        EXPECT_FALSE(dialog.publishButton()->isEnabled());
        EXPECT_FALSE(dialog.cancelButton()->isEnabled());
    }
    ASSERT_TRUE(reports::SetPublishDirectory(m_ws->SettingsPath(), "Shop", "/www").ok());
    ReportBuilt();
    TFmPublish dialog(Window().services());
    EXPECT_EQ(dialog.siteName()->text(), "Shop");
    EXPECT_EQ(dialog.server()->text(), "ftp.shop.example");
    EXPECT_EQ(dialog.directory()->text(), "/www");
    EXPECT_TRUE(dialog.publishButton()->isEnabled());
}

TEST_F(MailDialogs, PublishUploadsTheReport) {
    const fs::path served = m_dir / "served";
    fs::create_directories(served / "www");
    // The FTP peer serves the `served` folder, so the server's /www is served/www on disk.
    quill::test::FtpPeer peer(served);
    SetUpSite(peer.address());
    // A zip in the report folder must not be uploaded, which the check on served/www/default.zip
    // confirms.
    quill::test::WriteTestFile(report / "default.zip", "zip");
    ASSERT_TRUE(reports::SetPublishDirectory(m_ws->SettingsPath(), "Shop", "/www").ok());
    ReportBuilt();
    TFmPublish dialog(Window().services());
    dialog.PublishNow();
    EXPECT_TRUE(LogHas(dialog.progressLog(), "Publish Completed"))
        << dialog.progressLog()->toPlainText().toStdString();
    EXPECT_TRUE(LogHas(dialog.progressLog(), "Uploading map.gif"));
    EXPECT_TRUE(fs::exists(served / "www" / "map.gif"));
    EXPECT_FALSE(fs::exists(served / "www" / "default.zip"));
    // After a full upload, both the file gauge and the overall gauge stand at 100, Publish is
    // enabled again and Cancel is not.
    EXPECT_EQ(dialog.fileGauge()->value(), 100);
    EXPECT_EQ(dialog.allGauge()->value(), 100);
    EXPECT_TRUE(dialog.publishButton()->isEnabled());
    EXPECT_FALSE(dialog.cancelButton()->isEnabled());

    // A directory the server does not have.
    ClearEvents();
    // The server has no /none folder; the failure must be warned about once, preceded by the alert
    // cue.
    dialog.directory()->setText("/none");
    dialog.PublishNow();
    EXPECT_TRUE(HasEvent("warning The connection failed"));
    EXPECT_EQ(CueBefore("warning The connection failed"), "cue alert.wav");
    const QStringList log = dialog.progressLog()->toPlainText().split('\n');
    // The explanation and the server's 550 reply each appear exactly once in the log.
    EXPECT_EQ(log.count(QStringLiteral(
                  "The server has no such file or folder, or does not let this user use it.")),
              1)
        << log.join('\n').toStdString();
    EXPECT_EQ(log.filter(QRegularExpression("^Server reply: 550 ")).size(), 1);
}

TEST_F(MailDialogs, DocumentNamesBuildAndAutoName) {
    const fs::path web = m_dir / "web";
    quill::test::WriteTestFile(web / "index.html", "<TITLE>Shop Home</TITLE>\n");
    // The HTTP server binds to port 0; PeerProcess reads the port it chose from its startup line
    // using the given pattern, and address() reports it.
    quill::test::PeerProcess http({"/usr/bin/python3", "-u", "-m", "http.server", "0", "--bind",
                                   "127.0.0.1", "--directory", web.string()},
                                  "python3 -m http.server", "Serving HTTP on %*s port %d");
    SetUpSite("ftp.shop.example", http.address());
    // Three hits name only two distinct files, so BuildList lists two rows: the repeated
    // /index.html appears once.
    ASSERT_TRUE(m_ws->db()
                    .Exec("INSERT INTO LOG (FILE_NAME) VALUES ('/index.html'), ('/logo.gif'), "
                          "('/index.html')")
                    .ok());
    TFmDocNames dialog(Window().services());
    EXPECT_EQ(dialog.windowTitle(), "Name Documents / Files");
    EXPECT_TRUE(dialog.skipNamed()->isChecked());
    EXPECT_FALSE(dialog.cancelButton()->isEnabled());
    EXPECT_EQ(dialog.namesGrid()->horizontalHeaderItem(0)->text(), "Document or File");
    dialog.BuildList();
    ASSERT_EQ(dialog.namesGrid()->rowCount(), 2);

    // AutoName fetches each page and names it by its TITLE; /logo.gif has no title, so its own
    // path becomes its name, and the status line stays empty.
    dialog.AutoName();
    EXPECT_EQ(dialog.namesGrid()->item(0, 1)->text(), "Shop Home");
    EXPECT_EQ(dialog.namesGrid()->item(1, 1)->text(), "/logo.gif");
    EXPECT_TRUE(dialog.statusLine()->text().isEmpty());
    EXPECT_TRUE(HasEvent("cue alert.wav"));

    m_prompter->answers = {true};
    // Emptying the list asks first; the prompter's yes lets it clear every row.
    dialog.EmptyList();
    EXPECT_TRUE(HasEvent("ask Empty the List of file names. Are You Sure ?"));
    EXPECT_EQ(dialog.namesGrid()->rowCount(), 0);
}

TEST_F(MailDialogs, AutoNameWithoutAnAddressSaysSo) {
    store::Site site;
    site.name = "Bare";
    site.httpAddress = "www.bare.example";
    site.ftpAddress = "ftp.bare.example";
    site.userName = "u";
    ASSERT_TRUE(store::CreateSite(*m_ws, site, "p").ok());
    // Stored without an address, as an older workspace may have it.
    ASSERT_TRUE(
        m_ws->db().Exec("UPDATE Sites SET SITE_HTTP_ADDRESS = '' WHERE SITE_NAME = 'Bare'").ok());
    ASSERT_TRUE(m_ws->LoadSiteSettings("Bare").ok());
    TFmDocNames dialog(Window().services());
    dialog.AutoName();
    EXPECT_TRUE(HasEvent("warning The Http Server address is missing."));
    EXPECT_EQ(CueBefore("warning The Http Server address is missing."), "cue alert.wav");
}

// No page answers: the naming does not end silently.
TEST_F(MailDialogs, AutoNameWithoutAnyAnswerSaysHowManyFailed) {
    // Nothing is expected to answer on loopback port 9, so both listed pages fail to fetch.
    SetUpSite("ftp.shop.example", "127.0.0.1:9");
    ASSERT_TRUE(m_ws->db()
                    .Exec("INSERT INTO LOG (FILE_NAME) VALUES ('/index.html'), ('/about.html')")
                    .ok());
    TFmDocNames dialog(Window().services());
    dialog.BuildList();
    ClearEvents();
    dialog.AutoName();
    // The summary gives the count named, then the failures out of the total: here 0 named and 2 of
    // 2 failed.
    const std::string said = "0 named; 2 of 2 pages could not be fetched";
    EXPECT_TRUE(HasEvent("warning " + said + ". Is the site's web address right, and is it up?"))
        << ::testing::PrintToString(events());
    EXPECT_EQ(dialog.statusLine()->text().toStdString(), said);
}

// The names file damaged (a view in place of its table): automatic naming says why instead of
// ending as if it had named everything.
TEST_F(MailDialogs, AutoNameThatCannotReadTheNamesSaysWhy) {
    SetUpSite("ftp.shop.example", "127.0.0.1:9");
    TFmDocNames dialog(Window().services());
    // The dialog already exists when the table in the attached docnames_db schema is swapped for a
    // view holding one row.
    ASSERT_TRUE(m_ws->db()
                    .Exec("DROP TABLE docnames_db.docnames; "
                          "CREATE VIEW docnames_db.docnames AS SELECT '/a.html' AS DOC_REALNAME, "
                          "NULL AS DOC_ALIAS")
                    .ok());
    ClearEvents();
    dialog.AutoName();
    // The first event starting with the database warning must name the missing docnames table.
    const auto warning = std::find_if(events().begin(), events().end(), [](const std::string& e) {
        return e.starts_with("warning Database Error: ");
    });
    ASSERT_NE(warning, events().end()) << ::testing::PrintToString(events());
    EXPECT_NE(warning->find("holds no table docnames"), std::string::npos) << *warning;
    // No alert cue is recorded, as naming did not run to its end.
    EXPECT_FALSE(HasEvent("cue alert.wav"));
}

}  // namespace
}  // namespace quill::app
