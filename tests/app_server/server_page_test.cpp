// The Web Server page through the main window, offscreen, against a real FTP server.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTreeWidget>

#include "../app/app_fixture.h"
#include "app/commands.h"
#include "app/server/server_page.h"
#include "base/paths.h"
#include "reports/report_publish.h"
#include "server/ftp_peer.h"
#include "store/sites.h"

namespace quill::app::test {
namespace {

// Sorted, so the comparison does not depend on the order in which the server lists entries.
QStringList TopLevel(QTreeWidget* tree) {
    QStringList names;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) names << tree->topLevelItem(i)->text(0);
    names.sort();
    return names;
}

// Searches the whole tree for an exact name and returns the first match, or nullptr. The names
// used in these tests appear only once in the tree.
QTreeWidgetItem* Node(QTreeWidget* tree, const QString& name) {
    auto found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

// The served tree holds users/alice, which is the FTP home, and logs with a.log (one request
// line), b.log (two lines) and a 2026 subdirectory. Importing both logs therefore gives 3 records.
class ServerPageTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        served = m_dir.path() / "served";
        std::filesystem::create_directories(served / "users" / "alice");
        std::filesystem::create_directories(served / "logs" / "2026");
        WriteFile(served / "logs" / "a.log",
                  "192.0.2.1 - - [01/Mar/2026:10:15:32 +0000] \"GET /index.html HTTP/1.1\" 200 "
                  "512 \"-\" \"Mozilla/5.0\"\n");
        WriteFile(served / "logs" / "b.log",
                  "192.0.2.2 - - [02/Mar/2026:11:00:00 +0000] \"GET /a.html HTTP/1.1\" 200 10 "
                  "\"-\" \"Mozilla/5.0\"\n"
                  "192.0.2.3 - - [02/Mar/2026:11:00:01 +0000] \"GET /b.html HTTP/1.1\" 404 10 "
                  "\"-\" \"Mozilla/5.0\"\n");
        quill::test::FtpPeerOptions po;
        po.home = "/users/alice";
        peer = std::make_unique<quill::test::FtpPeer>(served, po);
    }
    void TearDown() override {
        AppTest::TearDown();
        peer.reset();
    }

    // Creates site "shop" aimed at the FTP peer with the given password and transfer type, then
    // returns the main window's Web Server page. "wrong" differs from the default "s3cret" and is
    // used to test a refused login; transfer type 2 is the value the prompt-mode test uses.
    ServerPage& Page(const std::string& password = "s3cret", int transfer = 0) {
        store::Site site;
        site.name = "shop";
        site.httpAddress = "www.shop.example";
        site.ftpAddress = peer->address();
        site.userName = peer->options().user;
        site.transferType = transfer;
        EXPECT_TRUE(store::CreateSite(*m_ws, site, password).ok());
        auto* page = qobject_cast<ServerPage*>(Window().pageWidget(quill::app::Page::WebServer));
        EXPECT_NE(page, nullptr);
        return *page;
    }

    // Sets the selection on every row, which also deselects rows not named, so no earlier
    // selection carries over.
    void SelectFiles(ServerPage& page, const QStringList& names) {
        for (int i = 0; i < page.fileList()->topLevelItemCount(); ++i) {
            auto* row = page.fileList()->topLevelItem(i);
            row->setSelected(names.contains(row->text(0)));
        }
    }

    std::filesystem::path served;
    std::unique_ptr<quill::test::FtpPeer> peer;
};

// The login starts in /users/alice, but the page climbs to / (the transcript shows CDUP), so the
// tree's top level is the root's directories.
TEST_F(ServerPageTest, ConnectClimbsToTheRootAndShowsItsDirectories) {
    ServerPage& page = Page();
    Window().RunCommand(Command::ConnectToServer);
    EXPECT_TRUE(page.Connected());
    EXPECT_EQ(TopLevel(page.tree()), (QStringList{"logs", "users"}));
    // Plain words on the status line; every server line in the transcript and ftplog.log.
    EXPECT_EQ(Window().ServerStatus(0), QStringLiteral("Connected to 127.0.0.1: /"));
    EXPECT_TRUE(page.transcript().contains(QStringLiteral("257 \"/\" is the current directory.")))
        << page.transcript().join('\n').toStdString();
    EXPECT_TRUE(page.transcript().contains(QStringLiteral("PASS (Hidden)")));
    std::string transcript;
    ASSERT_TRUE(ReadFile(m_ws->Root() / "ftplog.log", transcript));
    EXPECT_NE(transcript.find("257 \"/\" is the current directory."), std::string::npos);
    EXPECT_NE(transcript.find("CDUP"), std::string::npos);
    EXPECT_NE(transcript.find("PASS (Hidden)"), std::string::npos);
    EXPECT_EQ(transcript.find("s3cret"), std::string::npos);
}

// "Publish Reports to <dir>" only remembers the folder, and says so.
TEST_F(ServerPageTest, ThePublishItemSaysItOnlyChoosesTheFolder) {
    ServerPage& page = Page();
    Window().RunCommand(Command::ConnectToServer);
    page.tree()->setCurrentItem(Node(page.tree(), "logs"));
    page.SelectCurrentDirectory();
    EXPECT_EQ(reports::PublishDirectory(m_ws->SettingsPath(), "shop"), "/logs");
    EXPECT_EQ(Window().ServerStatus(0),
              QStringLiteral("Reports will be published to /logs (Publish Reports sends them)"));
}

TEST_F(ServerPageTest, SelectingADirectoryListsItsFilesAndReplacesItsChildren) {
    ServerPage& page = Page();
    Window().RunCommand(Command::ConnectToServer);
    QTreeWidgetItem* logs = Node(page.tree(), "logs");
    ASSERT_NE(logs, nullptr);
    // Making logs the current item lists its files into the file list. Its subdirectory 2026
    // becomes its child in the tree instead.
    page.tree()->setCurrentItem(logs);
    EXPECT_EQ(page.fileList()->topLevelItemCount(), 2);
    EXPECT_EQ(logs->childCount(), 1);
    EXPECT_EQ(Window().ServerStatus(1), QStringLiteral("2 Files"));
    // The byte total is checked against the sizes of the two files on disk, so it does not depend
    // on the exact log text.
    const auto bytes = std::filesystem::file_size(served / "logs" / "a.log") +
                       std::filesystem::file_size(served / "logs" / "b.log");
    EXPECT_EQ(Window().ServerStatus(2), QString::number(bytes) + QStringLiteral(" Bytes"));
    // Download is enabled only while at least one file is selected.
    EXPECT_FALSE(Window().IsCommandEnabled(Command::DownloadOnly));
    SelectFiles(page, {"a.log"});
    EXPECT_TRUE(Window().IsCommandEnabled(Command::DownloadOnly));

    // Listing the node again replaces its children instead of adding to them, so 2026 appears
    // once.
    page.ListNode(logs);
    EXPECT_EQ(logs->childCount(), 1);
    EXPECT_EQ(logs->child(0)->text(0), QStringLiteral("2026"));
}

TEST_F(ServerPageTest, MakesAndRemovesDirectories) {
    ServerPage& page = Page();
    Window().RunCommand(Command::ConnectToServer);
    page.tree()->setCurrentItem(Node(page.tree(), "logs"));
    // The name asker stands in for the input box, so MakeDirectory creates "2027" under the
    // current directory.
    page.SetNameAsker([] { return QStringLiteral("2027"); });
    page.MakeDirectory();
    EXPECT_TRUE(std::filesystem::is_directory(served / "logs" / "2027"));
    ASSERT_NE(Node(page.tree(), "2027"), nullptr);

    page.tree()->setCurrentItem(Node(page.tree(), "2027"));
    // Queues one yes for the confirmation that RemoveDirectory asks.
    m_prompter->answers = {true};
    page.RemoveDirectory();
    EXPECT_TRUE(HasEvent("ask Remove directory 2027 are you sure ?"));
    EXPECT_FALSE(std::filesystem::exists(served / "logs" / "2027"));
    EXPECT_EQ(Node(page.tree(), "2027"), nullptr);
}

TEST_F(ServerPageTest, ARefusedDirectoryChangeIsAnFtpError) {
    ServerPage& page = Page();
    Window().RunCommand(Command::ConnectToServer);
    page.tree()->setCurrentItem(Node(page.tree(), "users"));
    // The directory is deleted on disk after the tree was loaded, so the server refuses the change
    // into it with a 550 reply.
    std::filesystem::remove_all(served / "users");
    page.SetNameAsker([] { return QStringLiteral("x"); });
    // Clears earlier events so that only the three produced by MakeDirectory are counted: the
    // sound cue, the plain-words error, then the raw reply as its detail.
    ClearEvents();
    page.MakeDirectory();
    ASSERT_EQ(events().size(), 3u);
    EXPECT_EQ(events()[0], "cue alert.wav");
    EXPECT_EQ(events()[1],
              "error Ftp Error: The server has no such file or folder, or does not let this user "
              "use it.");
    // rfind with position 0 only matches at the start, so this is a prefix check on "detail 550 ".
    EXPECT_EQ(events()[2].rfind("detail 550 ", 0), 0u) << events()[2];
    EXPECT_TRUE(page.transcript().filter(QRegularExpression("^550 ")).size() > 0);
}

// A refused login leaves the page disconnected with an empty tree. The alert cue comes before the
// error box, the 530 reply is the last event, and it is also written to ftplog.log.
TEST_F(ServerPageTest, AWrongPasswordIsReported) {
    ServerPage& page = Page("wrong");
    Window().RunCommand(Command::ConnectToServer);
    EXPECT_FALSE(page.Connected());
    EXPECT_EQ(page.tree()->topLevelItemCount(), 0);
    const std::string shown =
        "error Connection Failed with message: The server refused the user name or password.";
    EXPECT_TRUE(HasEvent(shown));
    EXPECT_EQ(CueBefore(shown), "cue alert.wav");
    ASSERT_FALSE(events().empty());
    EXPECT_EQ(events().back(), "detail 530 Authentication failed.");
    EXPECT_EQ(Window().ServerStatus(0),
              QStringLiteral("The server refused the user name or password."));
    std::string transcript;
    ASSERT_TRUE(ReadFile(m_ws->Root() / "ftplog.log", transcript));
    EXPECT_NE(transcript.find("530 Authentication failed."), std::string::npos);
}

TEST_F(ServerPageTest, DownloadAndImportTakesEachSelectedFile) {
    ServerPage& page = Page();
    Window().RunCommand(Command::ConnectToServer);
    page.tree()->setCurrentItem(Node(page.tree(), "logs"));
    SelectFiles(page, {"a.log", "b.log"});
    Window().RunCommand(Command::DownloadAndImport);
    EXPECT_TRUE(std::filesystem::exists(m_ws->SiteLogDir("shop") / "a.log"));
    EXPECT_TRUE(std::filesystem::exists(m_ws->SiteLogDir("shop") / "b.log"));
    // One record from a.log and two from b.log.
    EXPECT_EQ(m_ws->LogRecordCount(), 3);
    // The log status is updated later than the import itself, so the test waits for it before
    // reading.
    Window().WaitForLogStatus();
    EXPECT_EQ(Window().LogStatus(), QStringLiteral("3 Log Records"));
}

TEST_F(ServerPageTest, PromptModeAsksOncePerFileAndZipStaysBinary) {
    // The length is given explicitly. The content includes line-break bytes that an ASCII transfer
    // could rewrite, which is how the test can see whether the file was sent as binary.
    WriteFile(served / "logs" / "LOG.ZIP", std::string("PK\x03\x04\n\r\n", 7));
    ServerPage& page = Page("s3cret", /*transfer=*/2);
    Window().RunCommand(Command::ConnectToServer);
    page.tree()->setCurrentItem(Node(page.tree(), "logs"));
    QStringList asked;
    // Replaces the per-file transfer question; answering true chooses ASCII for every file asked
    // about.
    page.SetTransferAsker([&](const QString& file) {
        asked << file;
        return true;  // ASCII
    });
    SelectFiles(page, {"b.log", "LOG.ZIP"});
    Window().RunCommand(Command::DownloadOnly);
    // Once per file, in the order of the list.
    QStringList inListOrder;
    // The selection is read back from the list, because the list's order, not the order passed to
    // SelectFiles, is the order in which the files are asked about.
    for (int i = 0; i < page.fileList()->topLevelItemCount(); ++i)
        if (page.fileList()->topLevelItem(i)->isSelected())
            inListOrder << page.fileList()->topLevelItem(i)->text(0);
    EXPECT_EQ(inListOrder.size(), 2);
    EXPECT_EQ(asked, inListOrder);
    std::string zip;
    ASSERT_TRUE(ReadFile(m_ws->SiteLogDir("shop") / "LOG.ZIP", zip));
    // LOG.ZIP was asked about and answered ASCII, yet it arrives byte for byte, so the zip file is
    // still sent as binary.
    EXPECT_EQ(zip, std::string("PK\x03\x04\n\r\n", 7));
    EXPECT_EQ(Window().ServerStatus(0), QStringLiteral("Download Complete"));
}

TEST_F(ServerPageTest, AFailedDownloadShowsTheServerReply) {
    ServerPage& page = Page();
    Window().RunCommand(Command::ConnectToServer);
    page.tree()->setCurrentItem(Node(page.tree(), "logs"));
    SelectFiles(page, {"a.log"});
    // The file is removed after the listing, so the download fails with a 550 reply while the row
    // is still shown.
    std::filesystem::remove(served / "logs" / "a.log");
    ClearEvents();
    Window().RunCommand(Command::DownloadOnly);
    // Plain words in the box, the server's reply as its detail.
    const std::string shown =
        "error Error: The server has no such file or folder, or does not let this user use it.";
    EXPECT_TRUE(HasEvent(shown)) << ::testing::PrintToString(events());
    // A failed download uses error.wav, where the connect and directory errors above use
    // alert.wav.
    EXPECT_EQ(CueBefore(shown), "cue error.wav");
    ASSERT_FALSE(events().empty());
    EXPECT_EQ(events().back().rfind("detail 550 ", 0), 0u) << events().back();
}

}  // namespace
}  // namespace quill::app::test
