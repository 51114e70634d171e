// Web Site Maintenance and Select Website.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "app/select_site_dialog.h"
#include "app/web_sites_dialog.h"
#include "app_fixture.h"
#include "base/ini_file.h"

namespace quill::app::test {
namespace {

// Helpers find child widgets by object name and change line edits through simulated key events, so
// the dialog's own change handlers run as they would for a user.
class WebSitesTest : public AppTest {
protected:
    template <typename T>
    T* Find(QWidget& dialog, const char* name) {
        // A missing child is reported as a failed expectation carrying its object name; the null
        // pointer is still returned.
        T* w = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    void Type(TFmWebSites& d, const char* field, const QString& text) {
        QLineEdit* e = Find<QLineEdit>(d, field);
        // Select-all then Delete empties the field through key events; typing is skipped for empty
        // text, so Type(d, field, "") leaves the field blank.
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        if (!text.isEmpty()) QTest::keyClicks(e, text);
    }
    // These are the same five fields the Save-enabled test empties one by one, so after FillSite
    // the Save button is enabled.
    void FillSite(TFmWebSites& d, const QString& name) {
        Type(d, "ebSiteName", name);
        Type(d, "ebFtpAddress", "ftp.example.org");
        Type(d, "ebFtpUser", "webmaster");
        Type(d, "ebFtpPassword", "pw");
        Type(d, "ebHttpAddress", "www.example.org");
    }
    // Save's enabled state is what a user sees; tests that call SaveSite directly go past it.
    bool SaveEnabled(TFmWebSites& d) { return Find<QPushButton>(d, "btnSave")->isEnabled(); }
};

TEST_F(WebSitesTest, CreatingTheFirstSiteMakesItActive) {
    TFmQOMain& w = Window();
    TFmWebSites d(w.services());
    EXPECT_EQ(d.windowTitle(), "Web Site Maintenance");
    d.NewSite();
    // A new site starts with the rbCommon and rbAscii buttons checked.
    EXPECT_TRUE(Find<QRadioButton>(d, "rbCommon")->isChecked());
    EXPECT_TRUE(Find<QRadioButton>(d, "rbAscii")->isChecked());
    FillSite(d, "alpha");
    Type(d, "ebHttpAddress", "HTTP://www.alpha.example");
    ASSERT_TRUE(d.SaveSite());

    // Saving the first site makes it active, and the main window title then carries its name in
    // brackets.
    EXPECT_EQ(m_ws->active().name, "alpha");
    EXPECT_EQ(w.windowTitle(), "Quillorbit [ alpha ]");
    // The log status is awaited before it is read; a new site has no records yet.
    w.WaitForLogStatus();
    EXPECT_EQ(w.LogStatus(), "0 Log Records");
    EXPECT_EQ(Find<QLineEdit>(d, "ebHttpAddress")->text(), "www.alpha.example");
    auto site = m_ws->FindSite("alpha");
    ASSERT_TRUE(site.ok() && site.value());
    EXPECT_EQ(site.value()->httpAddress, "www.alpha.example");
    // The password is read back through SitePassword, not from the site record.
    EXPECT_EQ(m_ws->SitePassword("alpha"), "pw");
    // Saving also creates the site's log directory and its log.dat and docnames.dat data files.
    EXPECT_TRUE(std::filesystem::is_directory(m_ws->SiteLogDir("alpha")));
    EXPECT_TRUE(std::filesystem::exists(m_ws->SiteDataDir("alpha") / "log.dat"));
    EXPECT_TRUE(std::filesystem::exists(m_ws->SiteDataDir("alpha") / "docnames.dat"));
    // Back to browsing.
    EXPECT_EQ(d.mode(), TFmWebSites::Mode::Browsing);
    // After a save every editing control is off and the site combo shows the saved name.
    EXPECT_FALSE(SaveEnabled(d));
    EXPECT_FALSE(Find<QPushButton>(d, "btnCancelEdit")->isEnabled());
    EXPECT_FALSE(Find<QLineEdit>(d, "ebSiteName")->isEnabled());
    EXPECT_EQ(Find<QComboBox>(d, "cbSites")->currentText(), "alpha");
}

TEST_F(WebSitesTest, SaveIsEnabledOnlyWithEveryFieldFilledWhileEditing) {
    TFmQOMain& w = Window();
    TFmWebSites d(w.services());
    // Save is off while browsing, even before any site exists.
    EXPECT_FALSE(SaveEnabled(d));
    d.NewSite();
    EXPECT_FALSE(SaveEnabled(d));
    FillSite(d, "alpha");
    EXPECT_TRUE(SaveEnabled(d));
    for (const char* field :
         {"ebSiteName", "ebFtpAddress", "ebFtpUser", "ebFtpPassword", "ebHttpAddress"}) {
        // Each field is emptied in turn and then given its kept text back, so Save must go off for
        // any single empty field and come back once all five are filled.
        const QString kept = Find<QLineEdit>(d, field)->text();
        Type(d, field, "");
        EXPECT_FALSE(SaveEnabled(d)) << field;
        Type(d, field, kept);
        EXPECT_TRUE(SaveEnabled(d)) << field;
    }
    // Cancelling an unsaved new site clears the name and returns to browsing; with no site chosen
    // only New stays enabled.
    d.CancelEdit();
    EXPECT_FALSE(SaveEnabled(d));
    EXPECT_FALSE(Find<QLineEdit>(d, "ebSiteName")->isEnabled());
    EXPECT_TRUE(Find<QLineEdit>(d, "ebSiteName")->text().isEmpty());
    EXPECT_TRUE(Find<QPushButton>(d, "btnNew")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(d, "btnEdit")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(d, "btnDelete")->isEnabled());
}

TEST_F(WebSitesTest, FilterBoxFollowsTheLogFormat) {
    TFmQOMain& w = Window();
    TFmWebSites d(w.services());
    d.NewSite();
    auto* filter = Find<QCheckBox>(d, "cbFilterOnHostname");
    // The hostname filter is offered for the Windows and IIS formats only; with Common it is
    // disabled.
    EXPECT_FALSE(filter->isEnabled());
    Find<QRadioButton>(d, "rbWindows")->click();
    EXPECT_TRUE(filter->isEnabled());
    EXPECT_FALSE(filter->isChecked());
    filter->click();
    EXPECT_TRUE(filter->isChecked());
    // Going back to Common both disables and unchecks the box, so the setting is not kept for a
    // format that cannot use it.
    Find<QRadioButton>(d, "rbCommon")->click();
    EXPECT_FALSE(filter->isEnabled());
    EXPECT_FALSE(filter->isChecked());
    Find<QRadioButton>(d, "rbIIS")->click();
    EXPECT_TRUE(filter->isEnabled());

    // Filtering without an HTTP address is refused with its message.
    FillSite(d, "alpha");
    // rbIIS left the box enabled but unchecked, so this click checks it.
    filter->click();
    Type(d, "ebHttpAddress", "");
    d.SaveSite();  // Save is disabled for the user; the rule still holds for the handler
    // The refusal is an error event preceded by the alert sound cue, and the empty site list shows
    // nothing was stored.
    const std::string error =
        "error When Filter on hostname is selected, you must specify the http address";
    EXPECT_TRUE(HasEvent(error));
    EXPECT_EQ(CueBefore(error), "cue alert.wav");
    EXPECT_TRUE(m_ws->ListSites().value().empty());

    // Saved with the filter: stored for the site; unchecked and saved again: false.
    Type(d, "ebHttpAddress", "www.alpha.example");
    ASSERT_TRUE(d.SaveSite());
    // The flag is read with a default opposite to the expected value, so a missing entry would
    // fail the check too.
    IniFile ini(m_ws->SettingsPath());
    EXPECT_TRUE(ini.ReadBool("FilterOnHostname", "alpha", false));
    d.EditSite();
    filter->click();
    ASSERT_TRUE(d.SaveSite());
    // The INI was loaded before the second save; Reload picks up what that save wrote.
    ini.Reload();
    EXPECT_FALSE(ini.ReadBool("FilterOnHostname", "alpha", true));
}

TEST_F(WebSitesTest, DuplicateNameIsRefused) {
    AddSite("alpha");
    TFmQOMain& w = Window();
    TFmWebSites d(w.services());
    d.NewSite();
    // " ALPHA " still clashes with "alpha", so names are compared ignoring case and surrounding
    // spaces; the message quotes the name as typed, hence the double space.
    FillSite(d, " ALPHA ");
    EXPECT_FALSE(d.SaveSite());
    const std::string error = "error You already have a site named  ALPHA ";
    EXPECT_TRUE(HasEvent(error));
    EXPECT_EQ(CueBefore(error), "cue alert.wav");
    EXPECT_EQ(m_ws->ListSites().value().size(), 1u);
    // A refused save keeps the dialog inserting, so the user can correct the name.
    EXPECT_EQ(d.mode(), TFmWebSites::Mode::Inserting);
}

TEST_F(WebSitesTest, ChoosingAndEditingASite) {
    AddSite("alpha");
    TFmQOMain& w = Window();
    TFmWebSites d(w.services());
    // Edit stays off until a site is chosen.
    EXPECT_FALSE(Find<QPushButton>(d, "btnEdit")->isEnabled());
    d.ChooseSite("alpha");
    // Choosing a site loads its stored fields, with the password masked.
    EXPECT_EQ(Find<QLineEdit>(d, "ebFtpAddress")->text(), "ftp.alpha.example");
    EXPECT_EQ(Find<QLineEdit>(d, "ebFtpPassword")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(Find<QPushButton>(d, "btnEdit")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>(d, "btnDelete")->isEnabled());
    d.EditSite();
    EXPECT_TRUE(SaveEnabled(d));
    // Editing keeps whatever is typed, the prefix included.
    Type(d, "ebHttpAddress", "http://www.alpha.example");
    ASSERT_TRUE(d.SaveSite());
    EXPECT_EQ(m_ws->FindSite("alpha").value()->httpAddress, "http://www.alpha.example");
    // The password field was not touched while editing, so the stored one is kept.
    EXPECT_EQ(m_ws->SitePassword("alpha"), "secret");
}

TEST_F(WebSitesTest, DeleteAsksAndMakesTheFirstSiteActive) {
    AddSite("alpha");
    AddSite("beta");
    AddSite("gamma");  // active
    TFmQOMain& w = Window();
    TFmWebSites d(w.services());
    d.ChooseSite("beta");
    // The fake prompter answers the next question No, so this first delete is declined.
    m_prompter->answers = {false};
    d.DeleteSite();
    // The question names the site, follows the alert cue, and declining leaves all three sites.
    const std::string question = "ask Delete site: beta and all data and log files, Are You Sure ?";
    EXPECT_TRUE(HasEvent(question));
    EXPECT_EQ(CueBefore(question), "cue alert.wav");
    EXPECT_EQ(m_ws->ListSites().value().size(), 3u);

    m_prompter->answers = {true};
    d.DeleteSite();
    // A confirmed delete removes the site's data and log directories as well.
    EXPECT_EQ(m_ws->ListSites().value().size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(m_ws->SiteDataDir("beta")));
    EXPECT_FALSE(std::filesystem::exists(m_ws->SiteLogDir("beta")));
    // The first site by name, whichever was deleted.
    EXPECT_EQ(m_ws->active().name, "alpha");
    EXPECT_EQ(w.windowTitle(), "Quillorbit [ alpha ]");
    // The combo lists only the two remaining sites, and with none chosen Delete is off.
    EXPECT_EQ(Find<QComboBox>(d, "cbSites")->count(), 2);
    EXPECT_FALSE(Find<QPushButton>(d, "btnDelete")->isEnabled());

    // Deleting the last two, each confirmed, leaves no active site: the title loses its brackets
    // and the Select Website menu item is disabled.
    for (const char* name : {"alpha", "gamma"}) {
        d.ChooseSite(name);
        m_prompter->answers = {true};
        d.DeleteSite();
    }
    EXPECT_FALSE(m_ws->HasActiveSite());
    EXPECT_EQ(w.windowTitle(), "Quillorbit");
    EXPECT_FALSE(w.selectSiteMenuItem()->isEnabled());
}

TEST_F(WebSitesTest, CloseAsksToSavePendingChanges) {
    TFmQOMain& w = Window();
    TFmWebSites d(w.services());
    d.NewSite();
    FillSite(d, "alpha");
    // Answering Yes to the save question on close stores the pending new site, which as the first
    // becomes active.
    m_prompter->answers = {true};
    d.CloseDialog();
    EXPECT_TRUE(HasEvent("ask Do you want to save your changes ?"));
    EXPECT_EQ(m_ws->active().name, "alpha");

    ClearEvents();
    TFmWebSites again(w.services());
    again.NewSite();
    FillSite(again, "beta");
    // Answering No discards "beta", so only "alpha" remains.
    m_prompter->answers = {false};
    again.CloseDialog();
    EXPECT_EQ(m_ws->ListSites().value().size(), 1u);
}

TEST_F(WebSitesTest, SelectWebSiteDialogSwitchesTheSite) {
    // Added out of order; the list shows them sorted by name.
    AddSite("beta");
    AddSite("alpha");
    TFmQOMain& w = Window();
    // A PreviewReport handler is set and its command enabled so the test can see that switching
    // sites disables it.
    w.SetHandler(Command::PreviewReport, [] {});
    w.services().SetCommandEnabled(Command::PreviewReport, true);
    TFmSelectSite d(w.services());
    EXPECT_EQ(d.windowTitle(), "Select Website");
    ASSERT_EQ(d.list()->count(), 2);
    EXPECT_EQ(d.list()->item(0)->text(), "alpha");
    EXPECT_EQ(d.list()->item(1)->text(), "beta");
    // Select is enabled only once an item is selected, and clicking it accepts the dialog with
    // that name.
    EXPECT_FALSE(d.selectButton()->isEnabled());
    d.list()->item(1)->setSelected(true);
    EXPECT_TRUE(d.selectButton()->isEnabled());
    d.selectButton()->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.SelectedSite(), "beta");

    // The command: the dialog answered from the event loop.
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<TFmSelectSite*>(QApplication::activeModalWidget())) {
            dialog->list()->item(1)->setSelected(true);
            dialog->selectButton()->click();
        }
    });
    w.action(Command::SelectWebSite)->trigger();
    // After the pick "beta" is active, the title names it, and PreviewReport is turned off.
    EXPECT_EQ(m_ws->active().name, "beta");
    EXPECT_EQ(w.windowTitle(), "Quillorbit [ beta ]");
    EXPECT_FALSE(w.action(Command::PreviewReport)->isEnabled());
}

}  // namespace
}  // namespace quill::app::test
