// Preferences, About, the version data and the import status window.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <fstream>
#include <thread>

#include "app/about_dialog.h"
#include "app/date_format.h"
#include "app/import/import_dialogs.h"
#include "app/options_dialog.h"
#include "app/version_info.h"
#include "app_fixture.h"
#include "base/status.h"
#include "store/secrets.h"

namespace quill::app::test {
namespace {

TEST_F(AppTest, PreferencesShowAndSaveTheSettings) {
    TFmQOMain& w = Window();
    TFmOptions d(w.services());
    EXPECT_EQ(d.windowTitle(), "Quill Orbit Preferences");
    auto* dns = d.findChild<QCheckBox*>("cbDnsTimeout");
    auto* dnsTimeout = d.findChild<QSpinBox*>("ebDnsTimeout");
    ASSERT_TRUE(dns && dnsTimeout);
    EXPECT_TRUE(dns->isChecked());
    // The defaults are a DNS timeout that is on at 4 and an FTP timeout of 20. The dialup service
    // list stays disabled because the dialog was given no services.
    EXPECT_EQ(dnsTimeout->value(), 4);
    EXPECT_EQ(d.findChild<QSpinBox*>("seFtpTimeout")->value(), 20);
    EXPECT_FALSE(d.findChild<QComboBox*>("cbDialupService")->isEnabled());
    dns->click();
    // The DNS timeout box follows its check box: clicking turns the timeout off and greys out the
    // value.
    EXPECT_FALSE(dnsTimeout->isEnabled());

    d.findChild<QLineEdit*>("ebOutgoingMailServer")->setText("mail.example.org");
    d.findChild<QLineEdit*>("ebMailPassword")->setText("hush");
    d.findChild<QCheckBox*>("cbDisableSounds")->setChecked(true);
    auto* servers = d.findChild<QLineEdit*>("ebDnsServers");
    auto* concurrency = d.findChild<QSpinBox*>("seDnsConcurrency");
    ASSERT_TRUE(servers && concurrency);
    EXPECT_EQ(servers->text(), "");
    EXPECT_EQ(concurrency->value(), 64);
    // The spaces around the address are dropped on saving, as the saved value below shows.
    servers->setText(" 127.0.0.1:5353 ");
    concurrency->setValue(8);
    // Apply returns true only once every field passed and the settings were written.
    ASSERT_TRUE(d.Apply());
    const store::Settings saved = store::LoadSettings(m_ws->SettingsPath());
    EXPECT_EQ(saved.dnsServers, "127.0.0.1:5353");
    EXPECT_EQ(saved.dnsConcurrency, 8);
    EXPECT_FALSE(saved.useDnsTimeout);
    EXPECT_EQ(saved.outgoingMailServer, "mail.example.org");
    EXPECT_TRUE(saved.disableSounds);
    // The mail password goes to the workspace's secret store under kMailSecretKey.
    EXPECT_EQ(m_ws->secrets().Read(store::kMailSecretKey).value(), "hush");
    // The password is not in the settings file.
    std::ifstream in(m_ws->SettingsPath());
    // Reads the whole settings file so the search covers every line.
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text.find("hush"), std::string::npos);
}

// A value the settings do not take is refused beside its field, without a message box, and
// nothing of that OK is saved; corrected, it is.
TEST_F(AppTest, PreferencesRefuseAValueBesideItsField) {
    TFmQOMain& w = Window();
    TFmOptions d(w.services());
    ClearEvents();
    struct Case {
        const char* field;
        const char* value;
        const char* message;
    } cases[] = {
        {"ebDnsServers", "dns.bad!name 127.0.0.1:99999",
         "\"dns.bad!name\" is not a host name or an IP address"},
        {"ebDnsServers", "127.0.0.1:99999", "\"127.0.0.1:99999\" has no port from 1 to 65535"},
        {"ebReplyToAddress", "not-an-email",
         "\"not-an-email\" is not a mail address (name@example.org)"},
        {"ebOutgoingMailServer", "mail.example.org:99999",
         "\"mail.example.org:99999\" has no port from 1 to 65535 after its colon"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        auto* edit = d.findChild<QLineEdit*>(c.field);
        auto* message = d.findChild<QLabel*>(QString(c.field) + "Error");
        ASSERT_TRUE(edit && message);
        const QString before = edit->text();
        edit->setText(c.value);
        // A valid change rides along with each bad value, so a partial save would show up as
        // disableSounds turning true.
        d.findChild<QCheckBox*>("cbDisableSounds")->setChecked(true);
        EXPECT_FALSE(d.Apply());
        EXPECT_FALSE(message->isHidden());
        // rfind with position 0 checks that the label starts with the expected text; only that
        // prefix is fixed.
        EXPECT_EQ(message->text().toStdString().rfind(c.message, 0), 0u)
            << message->text().toStdString();
        EXPECT_FALSE(m_ws->settings().disableSounds);
        EXPECT_FALSE(store::LoadSettings(m_ws->SettingsPath()).disableSounds);
        edit->setText(before);
    }
    // Refusals are shown beside their fields, so no event may be an error or warning box.
    for (const std::string& e : events())
        EXPECT_TRUE(e.rfind("error ", 0) != 0 && e.rfind("warning ", 0) != 0) << e;
    // The corrected servers include a bracketed IPv6 address with its port.
    d.findChild<QLineEdit*>("ebDnsServers")->setText("127.0.0.1:5353 [::1]:53");
    d.findChild<QLineEdit*>("ebReplyToAddress")->setText("me@shop.example");
    ASSERT_TRUE(d.Apply());
    for (const Case& c : cases)
        EXPECT_TRUE(d.findChild<QLabel*>(QString(c.field) + "Error")->isHidden());
    const store::Settings saved = store::LoadSettings(m_ws->SettingsPath());
    EXPECT_EQ(saved.dnsServers, "127.0.0.1:5353 [::1]:53");
    EXPECT_EQ(saved.replyToAddress, "me@shop.example");
}

TEST_F(AppTest, ADateFormatSetInPreferencesIsUsedForEveryDate) {
    TFmQOMain& w = Window();
    {
        TFmOptions d(w.services());
        auto* format = d.findChild<QComboBox*>("cbDateFormat");
        ASSERT_TRUE(format);
        // Index 0 stands for the desktop's own format and is saved as an empty string.
        EXPECT_EQ(format->currentIndex(), 0);  // the desktop's own
        format->setCurrentText("dd.MM.yyyy");
        ASSERT_TRUE(d.Apply());
    }
    EXPECT_EQ(store::LoadSettings(m_ws->SettingsPath()).dateFormat, "dd.MM.yyyy");
    // Loads the saved format into the shared date display that ShowDate uses, so 5 March 2024
    // prints as "05.03.2024".
    ApplyShortDateFormat(m_ws->settings());
    EXPECT_EQ(ShowDate(Date{2024, 3, 5}), "05.03.2024");
    EXPECT_EQ(ShortDateDisplayFormat(), "dd.MM.yyyy");
    {
        TFmOptions d(w.services());
        auto* format = d.findChild<QComboBox*>("cbDateFormat");
        EXPECT_EQ(format->currentText(), "dd.MM.yyyy");
        format->setCurrentIndex(0);
        ASSERT_TRUE(d.Apply());
    }
    EXPECT_EQ(store::LoadSettings(m_ws->SettingsPath()).dateFormat, "");
    // Puts the desktop format back for whatever runs after this test.
    ApplyShortDateFormat(m_ws->settings());
}

TEST_F(AppTest, DialupWithoutServicesWarnsAndTurningItOffClearsTheService) {
    TFmQOMain& w = Window();
    {
        TFmOptions d(w.services());
        // With no services to offer, checking dialup warns and plays the error cue.
        d.findChild<QCheckBox*>("cbUseDialup")->click();
        const std::string warning =
            "warning You cannot use dialup networking, there not services configured for your "
            "system.";
        EXPECT_TRUE(HasEvent(warning));
        EXPECT_EQ(CueBefore(warning), "cue error.wav");
    }
    m_ws->settings().useDialupNetworking = true;
    m_ws->settings().dialupService = "Office";
    m_ws->settings().disconnectAfterDownload = true;
    // The second argument lists the dialup services the combo box offers.
    TFmOptions d(w.services(), {"Home", "Office"});
    EXPECT_EQ(d.findChild<QComboBox*>("cbDialupService")->currentText(), "Office");
    // The click unchecks dialup, and the disconnect option, which depends on it, is greyed out.
    d.findChild<QCheckBox*>("cbUseDialup")->click();
    EXPECT_FALSE(d.findChild<QCheckBox*>("cbDisconnect")->isEnabled());
    ASSERT_TRUE(d.Apply());
    EXPECT_FALSE(m_ws->settings().useDialupNetworking);
    // Turning dialup off also clears the chosen service and the disconnect option on Apply.
    EXPECT_EQ(m_ws->settings().dialupService, "");
    EXPECT_FALSE(m_ws->settings().disconnectAfterDownload);
}

TEST_F(AppTest, AboutBoxShowsTheBuildVersion) {
    TFmQOMain& w = Window();
    TFmAbout about(w.services());
    EXPECT_EQ(about.windowTitle(), "About Quillorbit");
    const TVersionInfo info;
    // The About box shows the file version, which begins with the product version.
    EXPECT_TRUE(about.versionLabel()->text().startsWith("Version " + info.FileVersion()));
    EXPECT_TRUE(info.FileVersion().startsWith(info.ProductVersion()));
    EXPECT_FALSE(info.ProductVersion().isEmpty());
    TFmSplash splash;
    EXPECT_EQ(splash.BuildText(), "Build: " + info.FileVersion());
}

TEST(VersionInfo, OtherFilesHaveNoVersionData) {
    try {
        // A file without version data makes the constructor throw Error with the path in its text.
        TVersionInfo info("/etc/hostname-that-is-not-there");
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot retrieve Version Information for /etc/hostname-that-is-not-there");
    }
    // The running test binary carries the version data.
    TVersionInfo self(QCoreApplication::applicationFilePath());
    EXPECT_EQ(self.ProductName(), "Quillorbit");
}

TEST(ImportStatus, CancelIsNotOfferedWhileIndexesAreBuiltAndTheWindowSaysWhy) {
    TFmImportStatus status;
    status.ShowFile("big.log", 100000);
    EXPECT_TRUE(status.cancelButton()->isEnabled());
    // As the import driver reports it, from its worker.
    std::thread worker([&] { status.progress().StatusLine("Building Indexes..."); });
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(status.CommitLine(), "Building Indexes...");
    EXPECT_FALSE(status.cancelButton()->isEnabled());
    EXPECT_TRUE(status.noCancelNote()->isVisible());
    EXPECT_TRUE(status.noCancelNote()->text().contains("cannot be cancelled"));
    // Escape does not pretend to cancel either.
    QTest::keyClick(&status, Qt::Key_Escape);
    EXPECT_FALSE(status.progress().Cancelled());

    // The next file can be cancelled again.
    status.ShowFile("next.log", 10);
    // ShowFile for a new file brings Cancel back and hides the note.
    EXPECT_TRUE(status.cancelButton()->isEnabled());
    EXPECT_FALSE(status.noCancelNote()->isVisible());
    status.hide();
}

}  // namespace
}  // namespace quill::app::test
