// Import Only and Purge through the main window: a zip of three logs, the format prompt,
// Cancel in the middle of the second of three files, the dropped-line count, and purges of a
// range, of everything, refused and cancelled.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QProcess>
#include <QPushButton>

#include <fstream>

#include "app/date_format.h"
#include "app/import/import_dialogs.h"
#include "app/import/import_only.h"
#include "app/import/purge_dialog.h"
#include "app/logview/log_view.h"
#include "app/main_window.h"
#include "app/prompter.h"
#include "app_logview/settle.h"
#include "import/import_summary.h"
#include "store/schema.h"
#include "store/sites.h"
#include "store/workspace.h"
#include "support/hit_writer.h"
#include "support/installed_share.h"
#include "support/temp_dir.h"

namespace quill::app {
namespace {

// Keeps every message with its kind and every confirmation question; each question is answered
// with `answer`, so a test can both check and steer the prompts.
class RecordingPrompter : public Prompter {
public:
    void Message(QWidget*, Kind kind, const QString& text) override {
        messages.push_back(text);
        kinds.push_back(kind);
    }
    bool Confirm(QWidget*, const QString& text) override {
        questions.push_back(text);
        return answer;
    }
    QStringList messages;
    std::vector<Kind> kinds;
    QStringList questions;
    bool answer = true;
};

// A workspace with one site (Common format unless said) and its main window.
class DesktopFixture {
public:
    // The int becomes store::LogFormat; the default 1 gives the Common format, and the format
    // prompt test passes 0 to get a site whose import asks for the format.
    explicit DesktopFixture(int logFormat = 1) {
        EXPECT_TRUE(test::InstallShare(m_share.path()).ok());
        ws = std::make_unique<store::Workspace>(m_root.path());
        ws->SetSecretStore(std::make_shared<store::FileSecretStore>(m_root.path() / ".secrets"));
        EXPECT_TRUE(ws->Startup().ok());
        store::Site site;
        site.name = "shop";
        site.httpAddress = "www.shop.example";
        site.ftpAddress = "ftp.shop.example";
        site.userName = "webmaster";
        site.logFormat = static_cast<store::LogFormat>(logFormat);
        EXPECT_TRUE(store::CreateSite(*ws, site, "pw").ok());
        main = std::make_unique<TFmQOMain>(*ws);
        main->SetFirstActivationDone();
        // The recording prompter is installed in the services before the site is selected, so it
        // catches every message the window shows from then on.
        auto p = std::make_unique<RecordingPrompter>();
        prompter = p.get();
        main->services().SetPrompter(std::move(p));
        main->SelectActiveSite(QStringLiteral("shop"));
        view = qobject_cast<LogView*>(main->pageWidget(Page::LogData));
        EXPECT_NE(view, nullptr);
    }
    ~DesktopFixture() { unsetenv("QUILLORBIT_SHARE"); }

    std::filesystem::path LogDir() const { return ws->active().logDir; }
    // The default condition "1" makes the query count every row in LOG.
    int64_t Count(const std::string& where = "1") {
        return ws->db().QueryInt("SELECT COUNT(*) FROM LOG WHERE " + where).value();
    }
    // `lines` Common-format hits, each unique; `bad` adds a line whose date cannot be read.
    std::filesystem::path WriteLog(const std::string& name, int lines, int day, bool bad = false) {
        // Each line has a different path, /name/p<i>.html, so no two hits match; the time comes
        // from i, so i=3661 gives 01:01:01. Because the path starts with the log name, the rows
        // from each file can be counted with LIKE.
        std::filesystem::path path = LogDir() / name;
        std::ofstream out(path);
        for (int i = 0; i < lines; ++i) {
            char line[256];
            std::snprintf(line, sizeof line,
                          "192.0.2.%d - - [%02d/Mar/2026:%02d:%02d:%02d +0000] \"GET /%s/p%d.html "
                          "HTTP/1.1\" 200 %d \"-\" \"Mozilla/5.0 (Windows NT 10.0)\"\n",
                          i % 200, day, (i / 3600) % 24, (i / 60) % 60, i % 60, name.c_str(), i,
                          100 + i);
            out << line;
        }
        // Day 45 of month Foo cannot be read, so this line is dropped rather than stored.
        if (bad)
            out << "192.0.2.9 - - [45/Foo/2026:10:00:00 +0000] \"GET /x.html HTTP/1.0\" 200 10\n";
        return path;
    }
    // All n hits share one date and time but have different file names, and they are written in
    // one transaction.
    void InsertHits(const std::string& date, int n) {
        store::Transaction tx(ws->db());
        quill::test::HitWriter hits(ws->db());
        for (int i = 0; i < n; ++i)
            hits.Add(quill::test::Hit{}
                         .User("h")
                         .File("/f" + std::to_string(i))
                         .Date(date)
                         .Time("10:00:00")
                         .Bytes(1));
        EXPECT_TRUE(tx.Commit().ok());
    }

    quill::test::TempDir m_root, m_share;
    std::unique_ptr<store::Workspace> ws;
    std::unique_ptr<TFmQOMain> main;
    RecordingPrompter* prompter = nullptr;
    LogView* view = nullptr;
};

// The three logs hold 10, 20 and 30 lines; python3's zipfile packs them in the order a, b, c.
TEST(ImportOnly, AZipOfThreeLogsImportsAllThreeInArchiveOrder) {
    DesktopFixture f;
    f.WriteLog("a.log", 10, 1);
    f.WriteLog("b.log", 20, 2);
    f.WriteLog("c.log", 30, 3);
    const std::filesystem::path zip = f.LogDir() / "three.zip";
    QProcess py;
    py.setWorkingDirectory(QString::fromStdString(f.LogDir().string()));
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import zipfile\nwith zipfile.ZipFile('three.zip', 'w') as z:\n"
                             "    [z.write(n) for n in ('a.log', 'b.log', 'c.log')]\n")});
    ASSERT_TRUE(py.waitForFinished(30000));
    ASSERT_EQ(py.exitCode(), 0);
    // The plain logs are removed so the 60 hits can only come from the archive.
    for (const char* n : {"a.log", "b.log", "c.log"}) std::filesystem::remove(f.LogDir() / n);

    ImportOnlySummary s =
        ImportFiles(f.main->services(), {QString::fromStdString(zip.string())}, f.view);
    // The archive gives one result that lists its three members in archive order.
    ASSERT_EQ(s.results.size(), 1u);
    const import::ImportResult& r = s.results[0];
    EXPECT_TRUE(r.ok()) << r.status.ToString();
    ASSERT_EQ(r.files.size(), 3u);
    EXPECT_EQ(r.files[0].path.filename(), "a.log");
    EXPECT_EQ(r.files[2].path.filename(), "c.log");
    EXPECT_EQ(s.hitsStored, 60);
    EXPECT_EQ(f.Count(), 60);
    EXPECT_EQ(f.main->ServerStatus(0), QStringLiteral("File Imported"));
    test::Settle(*f.view);
    f.main->WaitForLogStatus();
    EXPECT_EQ(f.main->LogStatus(), QStringLiteral("60 Log Records"));
    EXPECT_EQ(f.view->RecordCount(), 60);
    // One summary at the end, as the command line prints it.
    ASSERT_EQ(f.prompter->messages.size(), 1);
    EXPECT_EQ(f.prompter->messages[0].toStdString(), import::ImportSummaryText(s));
    EXPECT_TRUE(f.prompter->messages[0].startsWith(
        "60 lines read, 60 hits stored, 0 duplicates skipped, 0 lines dropped, in "));
    f.prompter->messages.clear();

    // A zip that cannot be read: the warning, nothing imported, no summary.
    std::ofstream(f.LogDir() / "broken.zip") << "not a zip at all";
    ImportFiles(f.main->services(), {QString::fromStdString((f.LogDir() / "broken.zip").string())},
                f.view);
    ASSERT_EQ(f.prompter->messages.size(), 1);
    EXPECT_EQ(f.prompter->messages[0],
              QStringLiteral("The file was not imported.  The unzip operation failed."));
    EXPECT_EQ(f.Count(), 60);
}

// The logs hold 600, 5000 and 700 lines, and the last one also gets a line that cannot be read.
// The hook is called per line and cancels file index 1, b.log, once 1024 lines are reached.
TEST(ImportOnly, CancelDuringTheSecondFileKeepsItsStoredHitsAndGoesOnWithTheThird) {
    DesktopFixture f;
    const QStringList files = {QString::fromStdString(f.WriteLog("a.log", 600, 1).string()),
                               QString::fromStdString(f.WriteLog("b.log", 5000, 2).string()),
                               QString::fromStdString(f.WriteLog("c.log", 700, 3, true).string())};
    ImportOnlyHooks hooks;
    hooks.onLine = [](TFmImportStatus& status, int file, int64_t line) {
        if (file == 1 && line >= 1024) status.progress().Cancel();
    };
    // Cancel stops only b.log: its first 1024 hits stay stored and c.log is still imported, so 600
    // + 1024 + 700 = 2324 hits in all.
    ImportOnlySummary s = ImportFiles(f.main->services(), files, f.view, hooks);
    ASSERT_EQ(s.results.size(), 3u);
    EXPECT_EQ(s.results[0].files.at(0).hitsStored, 600);
    EXPECT_TRUE(s.results[1].files.at(0).cancelled);
    EXPECT_EQ(s.results[1].files.at(0).hitsStored, 1024);
    EXPECT_EQ(s.results[2].files.at(0).hitsStored, 700);
    EXPECT_EQ(f.Count(), 600 + 1024 + 700);
    EXPECT_EQ(f.Count("FILE_NAME LIKE '/b.log/%'"), 1024);
    EXPECT_EQ(s.filesRead, 3);  // a cancelled file counts as read through
    // The line that could not be read, and the Cancel, are told in the summary at the end.
    EXPECT_EQ(s.linesDropped, 1);
    ASSERT_EQ(f.prompter->messages.size(), 1);
    const QStringList summary = f.prompter->messages[0].split('\n');
    ASSERT_EQ(summary.size(), 3) << f.prompter->messages[0].toStdString();
    EXPECT_TRUE(
        summary[0].contains(" lines read, 2,324 hits stored, 0 duplicates skipped, 1 line "
                            "dropped, in "))
        << summary[0].toStdString();
    EXPECT_EQ(summary[1].left(9), "Dropped: ");
    EXPECT_EQ(summary[2],
              "Cancelled: the 1,024 hits read from b.log before the Cancel were kept. Importing "
              "the file again completes the rest without storing any hit twice.");
    test::Settle(*f.view);
    f.main->WaitForLogStatus();
    EXPECT_EQ(f.main->LogStatus(), QStringLiteral("2,324 Log Records"));
}

// Format 0 makes the import ask for the format; a nullopt answer imports nothing and shows
// nothing.
TEST(ImportOnly, TheFormatPromptAnswersForASiteThatAsks) {
    DesktopFixture f(0);
    const QString file = QString::fromStdString(f.WriteLog("a.log", 25, 1).string());
    int asked = 0;
    ImportOnlyHooks cancel;
    cancel.promptFormat = [&]() -> std::optional<import::LogFormat> {
        ++asked;
        return std::nullopt;
    };
    ImportFiles(f.main->services(), {file}, f.view, cancel);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(f.Count(), 0);
    EXPECT_TRUE(f.prompter->messages.isEmpty());  // no message, no summary

    // Answering Common on the second import asks once more and stores all 25 lines.
    ImportOnlyHooks common;
    common.promptFormat = [&]() -> std::optional<import::LogFormat> {
        ++asked;
        return import::LogFormat::Common;
    };
    ImportFiles(f.main->services(), {file}, f.view, common);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(f.Count(), 25);
}

// Shows 6000 of 12345 records; the counts are shown with thousands separators and two trailing
// spaces, and 6000/12345 is 48.6, shown as 48 percent.
TEST(ImportDialogs, TextsOfTheStatusWindowAndThePrompt) {
    TFmImportStatus status;
    EXPECT_EQ(status.windowTitle(), QStringLiteral("File Import Status"));
    EXPECT_FALSE(status.CommitLineVisible());
    EXPECT_EQ(status.CommitLine(), QStringLiteral("Commit Updates..."));
    status.ShowFile(QStringLiteral("access.log"), 12345);
    status.ShowLine(6000, 12345);
    EXPECT_EQ(status.FileName(), QStringLiteral("access.log"));
    EXPECT_EQ(status.TotalRecords(), QStringLiteral("12,345  "));
    EXPECT_EQ(status.CurrentRecord(), QStringLiteral("6,000  "));
    EXPECT_EQ(status.Percent(), 48);
    status.show();
    // The size is noted while the window is shown, so the index phase below can be checked against
    // it.
    const QSize before = status.size();
    status.ShowStatusLine(QStringLiteral("Importing: 1,234 records / sec"));
    EXPECT_TRUE(status.CommitLineVisible());

    // The index phase: its own bar and the index being built, without a Cancel that would do
    // nothing, in a window of the same size.
    status.ShowIndexPhase(3, 12);
    // ShowIndexPhase(3, 12) shows the index as 4 of 12 while the bar reads 3/12, which is 25
    // percent.
    EXPECT_EQ(status.CommitLine(), QStringLiteral("Building index 4 of 12"));
    EXPECT_EQ(status.Percent(), 25);
    EXPECT_FALSE(status.cancelButton()->isEnabled());
    QApplication::processEvents();
    EXPECT_EQ(status.size(), before);

    // A new file enables Cancel again; clicking it sets the shared progress to cancelled.
    status.ShowFile(QStringLiteral("next.log"), 10);
    EXPECT_TRUE(status.cancelButton()->isEnabled());
    EXPECT_FALSE(status.progress().Cancelled());
    status.cancelButton()->click();
    EXPECT_TRUE(status.progress().Cancelled());

    // The format prompt starts on Common; its buttons are indexed by id, with 3 for IIS and 1 for
    // W3C Extended.
    TFmSelectLogType prompt;
    EXPECT_EQ(prompt.windowTitle(), QStringLiteral("Select Log File Type"));
    EXPECT_EQ(prompt.Format(), import::LogFormat::Common);
    prompt.formats()->button(3)->click();
    EXPECT_EQ(prompt.Format(), import::LogFormat::IIS);
    EXPECT_EQ(prompt.formats()->button(1)->text(), QStringLiteral("W3C Extended Log Format"));
}

// Work that closes or rewrites the tables (Verify / Repair, a rename, a resolution pass) says
// when it has ended; until then the grid holds no LOG, however long the work serves events.
TEST(LogGrid, LetsGoOfTheTablesUntilTheWorkThatClosedThemHasEnded) {
    // Twelve hits are shown, queriesMustClose empties the grid, and queriesMayReopen brings all 12
    // back.
    DesktopFixture f;
    f.InsertHits("2026-03-01", 12);
    f.view->Refresh();
    test::Settle(*f.view);
    ASSERT_EQ(f.view->RecordCount(), 12);
    emit f.main->services().queriesMustClose();
    test::Settle(*f.view);
    EXPECT_EQ(f.view->RecordCount(), 0);
    emit f.main->services().queriesMayReopen();
    test::Settle(*f.view);
    EXPECT_EQ(f.view->RecordCount(), 12);
}

// 40, 30 and 20 hits on 1 to 3 March make 90; purging only 2 March removes 30 and leaves 60.
TEST(Purge, ARangeIsPurgedAfterTheQuestionAndTheStatusLineFollows) {
    DesktopFixture f;
    f.InsertHits("2026-03-01", 40);
    f.InsertHits("2026-03-02", 30);
    f.InsertHits("2026-03-03", 20);
    f.view->Refresh();
    TFmPurge dialog(f.main->services(), f.view);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Purge Log Data"));
    // Cancel is disabled before any purge has started.
    EXPECT_FALSE(dialog.cancelButton()->isEnabled());
    dialog.begDate()->setDate(QDate(2026, 3, 2));
    dialog.endDate()->setDate(QDate(2026, 3, 2));
    dialog.PurgeNowClicked();
    ASSERT_EQ(f.prompter->questions.size(), 1);
    // Both ends of the range appear in the question, formatted by ShowDate.
    EXPECT_EQ(f.prompter->questions[0],
              QStringLiteral("Purge All Log Records from %1 through %1, Are You Sure ?")
                  .arg(ShowDate(QDate(2026, 3, 2))));
    EXPECT_EQ(dialog.Deleted(), 30);
    EXPECT_EQ(f.Count(), 60);
    EXPECT_EQ(f.Count("LOG_DATE = '2026-03-02'"), 0);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.progressLine()->text(), QStringLiteral("Committing..."));
    test::Settle(*f.view);
    f.main->WaitForLogStatus();
    EXPECT_EQ(f.main->LogStatus(), QStringLiteral("60 Log Records"));
    EXPECT_EQ(f.view->RecordCount(), 60);

    // A range without hits: nothing to delete, no failure.
    TFmPurge empty(f.main->services(), f.view);
    empty.begDate()->setDate(QDate(2025, 1, 1));
    empty.endDate()->setDate(QDate(2025, 1, 2));
    empty.PurgeNowClicked();
    EXPECT_EQ(empty.Deleted(), 0);
    EXPECT_EQ(f.Count(), 60);
}

TEST(Purge, AllRecordsNoAnswerAndBadDates) {
    DesktopFixture f;
    f.InsertHits("2026-03-01", 25);
    {  // Purge All with No: nothing deleted, the dialog closes.
        TFmPurge dialog(f.main->services(), f.view);
        dialog.purgeAll()->setChecked(true);
        dialog.PurgeAllClicked();
        EXPECT_FALSE(dialog.begDate()->isEnabled());
        f.prompter->answer = false;
        dialog.PurgeNowClicked();
        EXPECT_EQ(f.prompter->questions.back(),
                  QStringLiteral("Purge all records from log file.  Are you sure ?"));
        EXPECT_EQ(f.Count(), 25);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(dialog.Ran());
    }
    {  // The dates are checked even when everything is purged.
        // With Purge All checked, a beginning after the ending still shows the date warning, and
        // no question is asked.
        TFmPurge dialog(f.main->services(), f.view);
        dialog.purgeAll()->setChecked(true);
        dialog.begDate()->setDate(QDate(2026, 3, 5));
        dialog.endDate()->setDate(QDate(2026, 3, 4));
        f.prompter->answer = true;
        const int asked = f.prompter->questions.size();
        dialog.PurgeNowClicked();
        EXPECT_EQ(f.prompter->messages.back(),
                  QStringLiteral("The date parameters are invalid.  The beginning date cannot be "
                                 "after the ending date."));
        EXPECT_EQ(f.prompter->questions.size(), asked);
        EXPECT_EQ(f.Count(), 25);
    }
    {
        // A confirmed Purge All empties the table, and the status line follows to 0 records.
        TFmPurge dialog(f.main->services(), f.view);
        dialog.purgeAll()->setChecked(true);
        dialog.PurgeNowClicked();
        EXPECT_EQ(f.Count(), 0);
        test::Settle(*f.view);
        f.main->WaitForLogStatus();
        EXPECT_EQ(f.main->LogStatus(), QStringLiteral("0 Log Records"));
    }
    // An empty table: the warning and no dialog.
    f.prompter->messages.clear();
    // With the table empty, PurgeLogData shows only this warning.
    PurgeLogData(f.main->services(), f.view);
    ASSERT_EQ(f.prompter->messages.size(), 1);
    EXPECT_EQ(f.prompter->messages[0], QStringLiteral("The log table contains no data"));
}

// The hook gets the running deletion count and cancels once 5000 is reached. Deletions made before
// the Cancel stay, so between 5000 and 8999 hits are gone, and the count left matches 9000 minus
// Deleted.
TEST(Purge, CancelKeepsTheDeletionsMadeSoFar) {
    DesktopFixture f;
    f.InsertHits("2026-03-01", 9000);
    TFmPurge dialog(f.main->services(), f.view);
    dialog.begDate()->setDate(QDate(2026, 3, 1));
    dialog.endDate()->setDate(QDate(2026, 3, 1));
    dialog.SetProgressHook([](Progress& progress, int64_t deleted) {
        if (deleted >= 5000) progress.Cancel();
    });
    dialog.PurgeNowClicked();
    EXPECT_GE(dialog.Deleted(), 5000);
    EXPECT_LT(dialog.Deleted(), 9000);
    EXPECT_EQ(f.Count(), 9000 - dialog.Deleted());
}

}  // namespace
}  // namespace quill::app
