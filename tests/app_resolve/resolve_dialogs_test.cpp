// The name-resolution dialogs through the main window, offscreen, with dnsmasq and local whois
// servers on loopback.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "app/main_window.h"
#include "app/prompter.h"
#include "app/resolve/dns_data_dialog.h"
#include "app/resolve/resolve_dialog.h"
#include "app/resolve/whois_dialog.h"
#include "base/paths.h"
#include "resolve/peers.h"
#include "store/schema.h"
#include "store/sites.h"
#include "store/workspace.h"
#include "support/installed_share.h"
#include "support/temp_dir.h"

namespace quill::app {
namespace {

// Stands in for the dialogs: every message and question text is recorded in order, and Confirm
// returns `answer` (true unless a test changes it), so each confirmation goes ahead without a
// window.
class RecordingPrompter : public Prompter {
public:
    void Message(QWidget*, Kind, const QString& text) override { messages.push_back(text); }
    bool Confirm(QWidget*, const QString& text) override {
        questions.push_back(text);
        return answer;
    }
    QStringList messages;
    QStringList questions;
    bool answer = true;
};

// Serves the event loop until `done` holds (or 20 s pass).
template <typename F>
bool WaitFor(F done) {
    // The timer caps the wait at 20 s, and each processEvents call runs for at most 20 ms, so
    // queued signals, timers and socket replies from the lookups get handled between checks.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    // Checks once more after the loop, so a condition that came true on the last pass still counts
    // as success.
    return done();
}

class ResolveDialogs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = std::make_unique<test::TempDir>();
        s_dns = std::make_unique<test::DnsmasqPeer>(s_dir->path() / "dns",
                                                    "10.0.0.1 host-one.example.de\n"
                                                    "10.0.0.2 gateway\n");
    }
    static void TearDownTestSuite() {
        // The peer is reset before the directory, because its files live under s_dir.
        s_dns.reset();
        s_dir.reset();
    }
    // Each test gets a fresh workspace. The share's single country row ('de', Germany) is what
    // lets a host ending in .de get COUNTRY_NAME Germany.
    void SetUp() override {
        ASSERT_TRUE(test::InstallShare(m_share.path(), "('de','Germany',NULL)").ok());
        ws = std::make_unique<store::Workspace>(m_root.path());
        ws->SetSecretStore(std::make_shared<store::FileSecretStore>(m_root.path() / ".secrets"));
        ASSERT_TRUE(ws->Startup().ok());
        store::Site site;
        site.name = "shop";
        site.httpAddress = "www.shop.example";
        site.ftpAddress = "ftp.shop.example";
        site.userName = "webmaster";
        ASSERT_TRUE(store::CreateSite(*ws, site, "pw").ok());
        // Points the lookups at the loopback dnsmasq before the main window is built from this
        // workspace.
        ws->settings().dnsServers = s_dns->server();
        main = std::make_unique<TFmQOMain>(*ws);
        main->SetFirstActivationDone();
        // The raw pointer is taken before the move, because `p` is empty afterwards. The services
        // then own the prompter, so `prompter` stays valid while `main` exists.
        auto p = std::make_unique<RecordingPrompter>();
        prompter = p.get();
        main->services().SetPrompter(std::move(p));
        main->SelectActiveSite(QStringLiteral("shop"));
    }
    void TearDown() override {
        // The window holds a reference to the workspace, so it is destroyed first.
        main.reset();
        ws.reset();
        // Removes QUILLORBIT_SHARE so it does not carry over into the next test.
        unsetenv("QUILLORBIT_SHARE");
    }
    void AddHits(const std::string& address, int n) {
        for (int i = 0; i < n; ++i)
            ws->db()
                .MustPrepare(
                    "INSERT INTO LOG (USER_NAME, DOMAIN_COUNTRY, COUNTRY_NAME, FILE_NAME, "
                    "IS_IPADDRESS) VALUES (?1, '?\?', '[Unknown]', ?2, 1)")
                .Bind(1, address)
                .Bind(2, "/p" + std::to_string(i))
                .Run();
    }
    // The condition is pasted into the SQL text unchanged, so callers pass quoted literals.
    int64_t Count(const std::string& where) {
        return ws->db().QueryInt("SELECT count(*) FROM LOG WHERE " + where).value();
    }
    // Adds a DNS cache row by position as (address, host name).
    void Cache(const std::string& ip, const std::string& host) {
        ws->db().MustPrepare("INSERT INTO DNS VALUES (?1, ?2)").Bind(1, ip).Bind(2, host).Run();
    }

    test::TempDir m_root, m_share;
    std::unique_ptr<store::Workspace> ws;
    std::unique_ptr<TFmQOMain> main;
    RecordingPrompter* prompter = nullptr;
    static std::unique_ptr<test::TempDir> s_dir;
    static std::unique_ptr<test::DnsmasqPeer> s_dns;
};
std::unique_ptr<test::TempDir> ResolveDialogs::s_dir;
std::unique_ptr<test::DnsmasqPeer> ResolveDialogs::s_dns;

// Three distinct addresses give three rows. After the pass, each resolved address has its LOG hits
// rewritten from the address to the host name.
TEST_F(ResolveDialogs, StartLookupFillsTheRowsAndRewritesTheHits) {
    AddHits("10.0.0.1", 3);
    AddHits("10.0.0.2", 1);
    AddHits("10.8.8.8", 2);
    TFmDNS dialog(main->services(), /*autoStart=*/false);
    EXPECT_EQ(dialog.windowTitle(), "Resolve IP Addresses");
    dialog.show();
    // The rows arrive through the event loop after show(), so the test waits for all three.
    ASSERT_TRUE(WaitFor([&] { return dialog.addressList()->topLevelItemCount() == 3; }));
    EXPECT_EQ(dialog.countPanel()->text(), "3 Unresolved addresses");
    EXPECT_EQ(dialog.addressList()->headerItem()->text(0), "IP Address");
    EXPECT_EQ(dialog.addressList()->headerItem()->text(1), "Host Name");
    EXPECT_EQ(dialog.addressList()->headerItem()->text(2), "Updated");

    dialog.StartLookup();
    // The dialog closes itself when the pass ends, so waiting until it is hidden means waiting for
    // the pass to finish.
    ASSERT_TRUE(WaitFor([&] { return !dialog.isVisible(); }));  // closes after the pass
    ASSERT_TRUE(dialog.LastResult().ok());
    auto* row0 = dialog.addressList()->topLevelItem(0);  // 10.0.0.1
    EXPECT_EQ(row0->text(1), "host-one.example.de");
    // "Updated" counts the LOG rows that were rewritten: the three hits added for 10.0.0.1.
    EXPECT_EQ(row0->text(2), "3");
    EXPECT_EQ(row0->data(0, TFmDNS::kMarkRole).toString(), "resolved");
    auto* row2 = dialog.addressList()->topLevelItem(2);  // 10.8.8.8
    EXPECT_EQ(row2->text(1), "Not Resolved");
    EXPECT_EQ(row2->data(0, TFmDNS::kMarkRole).toString(), "not resolved");
    // A rewritten hit changes IS_IPADDRESS to 0, and the .de suffix takes its country name from
    // the share.
    EXPECT_EQ(Count("USER_NAME = 'host-one.example.de' AND COUNTRY_NAME = 'Germany' AND "
                    "IS_IPADDRESS = 0"),
              3);
    // "gateway" has no dotted suffix, so the domain country is empty and the country name stays
    // '[Unknown]'.
    EXPECT_EQ(Count("USER_NAME = 'gateway' AND DOMAIN_COUNTRY = '' AND "
                    "COUNTRY_NAME = '[Unknown]'"),
              1);
}

// With autoStart set and a candidate list given, only the candidates are listed and the pass
// starts with no StartLookup call.
TEST_F(ResolveDialogs, AutomaticRunStartsAtOnceWithTheCandidates) {
    AddHits("10.0.0.1", 2);
    AddHits("10.0.0.2", 2);
    TFmDNS dialog(main->services(), /*autoStart=*/true, {"10.0.0.2"});
    dialog.show();
    ASSERT_TRUE(WaitFor([&] { return !dialog.isVisible(); }));
    EXPECT_EQ(dialog.addressList()->topLevelItemCount(), 1);
    EXPECT_EQ(Count("USER_NAME = 'gateway'"), 2);
    EXPECT_EQ(Count("USER_NAME = '10.0.0.1'"), 2);  // not a candidate: untouched
}

TEST_F(ResolveDialogs, CancelLookupStopsAndKeepsWhatWasDone) {
    // A concurrency of 1 means one lookup at a time, so the hook's first call comes after exactly
    // one row.
    ws->settings().dnsConcurrency = 1;
    Cache("10.0.0.9", "cached.example.de");
    AddHits("10.0.0.9", 1);
    AddHits("10.0.0.1", 1);
    AddHits("10.0.0.2", 1);
    TFmDNS dialog(main->services(), /*autoStart=*/false);
    // The hook runs after each row's outcome. Cancelling on the first call stops the pass after
    // that row, and the result is still ok but has `cancelled` set.
    dialog.SetRowHook([](Progress& progress, const resolve::RowOutcome&) { progress.Cancel(); });
    dialog.show();
    ASSERT_TRUE(WaitFor([&] { return dialog.addressList()->topLevelItemCount() == 3; }));
    dialog.StartLookup();
    ASSERT_TRUE(WaitFor([&] { return !dialog.isVisible(); }));
    ASSERT_TRUE(dialog.LastResult().ok());
    EXPECT_TRUE(dialog.LastResult()->cancelled);
    // The rows are in address order: 10.0.0.1 came first and was committed.
    EXPECT_EQ(Count("IS_IPADDRESS = 0"), 1);
    EXPECT_EQ(Count("IS_IPADDRESS = 1"), 2);
}

// The DNS data dialog shows the cache table. Deleting unresolved entries removes the rows whose
// host is "Not Resolved", here 2 of 3, and the status line follows each change.
TEST_F(ResolveDialogs, DnsDataViewerCountsEditsAndCleans) {
    Cache("10.0.0.1", "a.example.com");
    Cache("10.0.0.2", "Not Resolved");
    Cache("10.0.0.3", "Not Resolved");
    TFmDnsData dialog(main->services());
    EXPECT_EQ(dialog.windowTitle(), "DNS Data");
    dialog.show();
    EXPECT_EQ(dialog.statusLine()->text(), "3 Records");
    // Host names are edited in place and written at once; addresses are read-only.
    EXPECT_FALSE(dialog.model()->flags(dialog.model()->index(0, 0)) & Qt::ItemIsEditable);
    ASSERT_TRUE(
        dialog.model()->setData(dialog.model()->index(0, 1), "renamed.example.com", Qt::EditRole));
    EXPECT_EQ(*ws->db().QueryString("SELECT HOST_NAME FROM DNS WHERE IP_ADDRESS = '10.0.0.1'"),
              "renamed.example.com");

    // RecordingPrompter answers the confirmation with true, so the deletion goes ahead.
    dialog.DeleteUnresolved();
    EXPECT_EQ(prompter->questions.back(), "Delete all unresolved DNS entries, Are You Sure ?");
    EXPECT_EQ(prompter->messages.back(), "2 records were deleted");
    EXPECT_EQ(dialog.statusLine()->text(), "1 Records");
    // Once none are left, the question is still asked and the message reports 0.
    dialog.DeleteUnresolved();
    EXPECT_EQ(prompter->messages.back(), "0 records were deleted");

    EXPECT_TRUE(dialog.AppendEntry("10.0.0.5", "new.example.org"));
    EXPECT_EQ(dialog.statusLine()->text(), "2 Records");
    // DeleteCurrent acts on the grid's current index, so a row is chosen first.
    dialog.grid()->setCurrentIndex(dialog.model()->index(1, 0));
    dialog.DeleteCurrent();
    EXPECT_EQ(dialog.statusLine()->text(), "1 Records");
}

// Export writes every cached entry, including "Not Resolved" ones, to dns.txt in the data
// directory after a confirmation. Importing that same file adds no rows, because both addresses
// already exist.
TEST_F(ResolveDialogs, ExportThenImportAddsNothing) {
    Cache("10.0.0.1", "a.example.com");
    Cache("10.0.0.2", "Not Resolved");
    ExportDnsData(main->services());
    const std::string path = (ws->DataDir() / "dns.txt").string();
    EXPECT_EQ(prompter->questions.back().toStdString(),
              "2 DNS entries will be exported to " + path + " Continue ?");
    EXPECT_EQ(prompter->messages.back().toStdString(),
              "The export file: " + path + " has been created");

    int64_t lastLine = 0;
    // The first callback supplies the file path in place of a file chooser. The second runs for
    // each line read, with its line number, so `lastLine` ends at 2 for a two-line file.
    ImportDnsData(
        main->services(), [&] { return QString::fromStdString(path); },
        [&](Progress&, int64_t line) { lastLine = line; });
    EXPECT_EQ(prompter->questions.back(), "2 records will be processed, Continue ?");
    EXPECT_EQ(lastLine, 2);
    EXPECT_EQ(*ws->db().QueryInt("SELECT count(*) FROM DNS"), 2);

    // A new file adds its new rows; Cancel stops after the line it is pressed on.
    std::string more;
    for (int i = 10; i < 20; ++i) more += "10.0.1." + std::to_string(i) + ",h.example\r\n";
    WriteFile(ws->DataDir() / "more.txt", more);
    ImportDnsData(
        main->services(),
        [&] { return QString::fromStdString((ws->DataDir() / "more.txt").string()); },
        [&](Progress& progress, int64_t line) {
            if (line == 3) progress.Cancel();
        });
    EXPECT_EQ(*ws->db().QueryInt("SELECT count(*) FROM DNS"), 5);
}

// The first whois peer's reply names the second as its "Whois Server". The dialog follows that
// referral and puts the first reply in the registrar memo and the second in the registrant memo.
TEST_F(ResolveDialogs, WhoisQueryFollowsTheReferral) {
    test::WhoisPeer second({"Registrant: Holder\n"});
    test::WhoisPeer first({"Domain: example.com\n", "Whois Server: " + second.server() + "\n"});
    // Each list entry is a server name followed by spaces and a label; the first entry is selected
    // at the start.
    TFmWhois dialog({QStringLiteral("whois.verisign-grs.com    Verisign"),
                     QStringLiteral("whois.iana.org    IANA")});
    EXPECT_EQ(dialog.windowTitle(), "Whois Query");
    EXPECT_TRUE(dialog.serverCombo()->currentText().startsWith("whois.verisign-grs.com"));
    // The Query button is enabled only while the domain field holds text.
    EXPECT_FALSE(dialog.queryButton()->isEnabled());
    dialog.domainEdit()->setText("example.com");
    EXPECT_TRUE(dialog.queryButton()->isEnabled());
    // The edited text follows the same "server  label" form, so the query goes to the first local
    // peer.
    dialog.serverCombo()->setEditText(QString::fromStdString(first.server()) + "  a local server");
    // The memos are checked right after Query returns, with no WaitFor, so the query and its
    // referral complete within this call.
    dialog.Query();
    EXPECT_EQ(dialog.registrarMemo()->toPlainText().toStdString(),
              "Domain: example.com\nWhois Server: " + second.server() + "\n");
    EXPECT_EQ(dialog.registrantMemo()->toPlainText(), "Registrant: Holder\n");
    EXPECT_EQ(dialog.statusLine()->text(), "Ready");
    dialog.domainEdit()->clear();
    EXPECT_FALSE(dialog.queryButton()->isEnabled());
}

}  // namespace
}  // namespace quill::app
