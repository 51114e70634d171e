/*
 * Drives the report generator dialog against a workspace built by the app fixture. Each test
 * creates the site "Shop", with two hits or none, and then checks one area: the stored section
 * choice and theme in the reports ini, the date range found in the log, the builds that are
 * refused, a full build with preview, and the map shown for a country section. Tests call
 * WaitForBuild before reading files or the build log, because a build is still running when
 * BuildNowClicked returns. The helpers read and set the sections' check states by list index.
 */
#include "app/reports/report_generator_dialog.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

#include "app/app_fixture.h"
#include "app/commands.h"
#include "app/main_window.h"
#include "base/paths.h"
#include "map/map_file.h"
#include "reports/report_sections.h"

namespace quill::app {
namespace {

class ReportDialogTest : public test::AppTest {
protected:
    // This adds and activates "Shop". With hits, it inserts one hit on each of 2024-03-04 and
    // 2024-03-06, and these become the valid date range.
    void SetUpSite(bool withHits) {
        AddSite("Shop");
        ASSERT_TRUE(m_ws->SelectActiveSite("Shop").ok());
        if (!withHits) return;
        for (const char* date : {"2024-03-04", "2024-03-06"})
            ASSERT_TRUE(
                m_ws->db()
                    .Exec(std::string(
                              "INSERT INTO LOG (USER_NAME, DOMAIN_COUNTRY, COUNTRY_NAME, FILE_NAME,"
                              " FILE_TYPE, LOG_DATE, LOG_TIME, RESULT_CODE, BYTES_TRANSFERRED,"
                              " IS_IPADDRESS, REFERRER, PLATFORM) VALUES ('a.example.com', 'com',"
                              " 'US Commercial', '/index.html', '.html', '") +
                          date + "', '10:00:00', '200', 100, 0, '-', 'Windows')")
                    .ok());
    }
    // Counts the sections whose item is checked.
    static int Checked(const TFmReportGenerator& d) {
        int n = 0;
        for (int i = 0; i < d.sections()->count(); ++i)
            n += d.sections()->item(i)->checkState() == Qt::Checked;
        return n;
    }
    // Unchecks every section first, so afterwards exactly the given indices are checked.
    static void Check(TFmReportGenerator& d, std::initializer_list<int> items) {
        for (int i = 0; i < d.sections()->count(); ++i)
            d.sections()->item(i)->setCheckState(Qt::Unchecked);
        for (int i : items) d.sections()->item(i)->setCheckState(Qt::Checked);
    }
};

TEST_F(ReportDialogTest, StoredSelectionAndDates) {
    SetUpSite(true);
    // The stored string holds one digit per section in list order, so "1010" checks items 0 and 2
    // and leaves every other item unchecked.
    WriteFile(m_ws->ReportsIniPath(), "[Shop]\nReportsSelected=1010\n");
    TFmReportGenerator dialog(Window().services());
    EXPECT_EQ(dialog.windowTitle(), "Quillorbit Report Generator");
    EXPECT_EQ(dialog.sections()->count(), reports::kSectionCount);
    EXPECT_EQ(dialog.sections()->item(26)->text(), "Summary Report");
    EXPECT_EQ(dialog.sections()->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(dialog.sections()->item(2)->checkState(), Qt::Checked);
    EXPECT_EQ(Checked(dialog), 2);
    // Build Now is on because a section is checked, and Preview stays off until a build has made a
    // page.
    EXPECT_TRUE(dialog.buildNowButton()->isEnabled());
    EXPECT_FALSE(dialog.previewButton()->isEnabled());
    EXPECT_FALSE(dialog.cancelBuildButton()->isEnabled());

    // Finds the first and last hit dates and shows them in the status line and in both date
    // fields.
    dialog.ExtractDates();
    EXPECT_EQ(dialog.dateStatus()->text(), "Valid dates are 03/04/2024 through 03/06/2024");
    EXPECT_EQ(dialog.begDate()->date(), QDate(2024, 3, 4));
    EXPECT_EQ(dialog.endDate()->date(), QDate(2024, 3, 6));

    // Build Now follows the checks: it goes off with none checked and comes back on once one
    // section is checked.
    dialog.deselectAllButton()->click();
    EXPECT_FALSE(dialog.buildNowButton()->isEnabled());
    dialog.sections()->item(7)->setCheckState(Qt::Checked);
    EXPECT_TRUE(dialog.buildNowButton()->isEnabled());
    dialog.selectAllButton()->click();
    EXPECT_EQ(Checked(dialog), reports::kSectionCount);
    Check(dialog, {7, 26});
    // With sections 7 and 26 checked, those positions are stored as '1' and every other position
    // as '0'.
    dialog.closeButton()->click();  // Close stores the selection
    EXPECT_NE(m_ws->ReportsIniPath(), std::filesystem::path());
    std::string ini;
    ReadFile(m_ws->ReportsIniPath(), ini);
    EXPECT_NE(ini.find("ReportsSelected=000000010000000000000000001"), std::string::npos) << ini;
}

TEST_F(ReportDialogTest, WithoutStoredSelectionOrHits) {
    SetUpSite(false);
    TFmReportGenerator dialog(Window().services());
    // No stored choice: every section, as the command line builds then.
    EXPECT_EQ(Checked(dialog), reports::kSectionCount);
    EXPECT_TRUE(dialog.buildNowButton()->isEnabled());
    dialog.ExtractDates();
    // With no hits the status says so, and the begin date falls back to today.
    EXPECT_EQ(dialog.dateStatus()->text(), "Log File contains no data");
    EXPECT_EQ(dialog.begDate()->date(), QDate::currentDate());
}

TEST_F(ReportDialogTest, RefusedBuilds) {
    SetUpSite(true);
    TFmReportGenerator dialog(Window().services());
    Check(dialog, {0, 26});
    dialog.begDate()->setDate(QDate(2024, 3, 6));
    dialog.endDate()->setDate(QDate(2024, 3, 4));
    // A begin date after the end date is refused with an error, and the alert sound cue plays just
    // before it.
    dialog.BuildNowClicked();
    EXPECT_TRUE(HasEvent("error The Beginning date is after the ending date !"));
    EXPECT_EQ(CueBefore("error The Beginning date is after the ending date !"), "cue alert.wav");

    dialog.endDate()->setDate(QDate(2024, 3, 6));
    // The summary alone (item 26) is refused with a warning, and no page is built.
    Check(dialog, {26});
    dialog.BuildNowClicked();
    EXPECT_TRUE(HasEvent(
        "warning You must select at least one other item in order to generate a summary report"));
    EXPECT_FALSE(dialog.Building());
    EXPECT_FALSE(FileExists(m_ws->SiteHtmlDir("Shop") / "default.htm"));
}

TEST_F(ReportDialogTest, BuildAndPreview) {
    SetUpSite(true);
    TFmQOMain& main = Window();
    EXPECT_FALSE(main.IsCommandEnabled(Command::PreviewReport));
    TFmReportGenerator dialog(main.services());
    dialog.ExtractDates();
    Check(dialog, {0, 26});
    dialog.BuildNowClicked();
    EXPECT_TRUE(dialog.Building());
    // The second click is ignored, so the build log shows the completion line only once.
    dialog.BuildNowClicked();  // a second Build Now while one runs does nothing
    dialog.WaitForBuild();
    EXPECT_FALSE(dialog.Building());
    EXPECT_EQ(dialog.buildLog()->toPlainText().count("Report Build Complete"), 1);
    EXPECT_TRUE(dialog.buildLog()->toPlainText().contains("Extracting Data for: Hits by Date"));
    const std::filesystem::path defaultHtm = m_ws->SiteHtmlDir("Shop") / "default.htm";
    EXPECT_TRUE(FileExists(defaultHtm));
    // The built page becomes the last report path, which turns on the Preview command.
    EXPECT_EQ(main.services().LastReportPath().toStdString(), defaultHtm.string());
    EXPECT_TRUE(main.IsCommandEnabled(Command::PreviewReport));
    EXPECT_TRUE(dialog.previewButton()->isEnabled());
    EXPECT_FALSE(dialog.cancelBuildButton()->isEnabled());
    // Preview opens the built page as a file URL.
    dialog.previewButton()->click();
    EXPECT_TRUE(HasEvent(
        "open " +
        QUrl::fromLocalFile(QString::fromStdString(defaultHtm.string())).toString().toStdString()));
}

// The site's theme: read when the dialog opens, used by Build Now, stored when it closes.
TEST_F(ReportDialogTest, TheModernThemeBuildsOnePage) {
    SetUpSite(true);
    // A Modern theme stored for the site is selected when the dialog opens.
    WriteFile(m_ws->ReportsIniPath(), "[Shop]\nReportTheme=Modern\n");
    TFmQOMain& main = Window();
    TFmReportGenerator dialog(main.services());
    EXPECT_EQ(dialog.themeChoice()->currentText(), "Modern");
    dialog.ExtractDates();
    Check(dialog, {0, 7, 26});
    dialog.BuildNowClicked();
    dialog.WaitForBuild();
    const std::filesystem::path index = m_ws->SiteHtmlDir("Shop") / "index.html";
    EXPECT_TRUE(FileExists(index));
    // The Modern theme writes index.html in place of default.htm.
    EXPECT_FALSE(FileExists(m_ws->SiteHtmlDir("Shop") / "default.htm"));
    EXPECT_EQ(main.services().LastReportPath().toStdString(), index.string());
    EXPECT_TRUE(dialog.previewButton()->isEnabled());

    // The theme chosen at Close, here Classic, is the one written to the ini.
    dialog.themeChoice()->setCurrentText("Classic");
    dialog.closeButton()->click();
    std::string ini;
    ReadFile(m_ws->ReportsIniPath(), ini);
    EXPECT_NE(ini.find("ReportTheme=Classic"), std::string::npos) << ini;
}

TEST_F(ReportDialogTest, CountrySectionsShowTheirMapOnTheMapsPage) {
    SetUpSite(true);
    map::MapFileContent content;
    map::MapRecord usa;
    usa.name = "USA";  // the alias table's name for the rows of US Commercial
    // The four corners form a box, and the first point is repeated to close the outline.
    usa.points = {{-7000, 1800}, {-4000, 1800}, {-4000, 3000}, {-7000, 3000}, {-7000, 1800}};
    content.land = {usa};
    std::filesystem::create_directories(m_ws->MapDataDir());
    ASSERT_TRUE(map::WriteMapFile(m_ws->MapDataDir() / "wrldcmpl.dat", content).ok());
    TFmReportGenerator dialog(Window().services());
    dialog.resize(700, 700);
    dialog.show();
    EXPECT_EQ(dialog.imagePages()->tabText(0), "Maps");
    EXPECT_EQ(dialog.imagePages()->tabText(1), "Charts");
    Check(dialog, {7});
    dialog.BuildNowClicked();
    dialog.WaitForBuild();
    EXPECT_TRUE(dialog.buildLog()->toPlainText().contains("Building Map Image for: "));
    // Building a country section switches to the Maps page, and the section gauge ends at 100.
    EXPECT_EQ(dialog.imagePages()->currentWidget(), dialog.mapsPage());
    EXPECT_EQ(dialog.sectionGauge()->value(), 100);
    // The page shows the image the report got: the country red on blue water.
    const QImage shown = dialog.mapView()->pixmap().toImage();
    ASSERT_FALSE(shown.isNull());
    const QImage made(QString::fromStdString((m_ws->SiteHtmlDir("Shop") / "map7.gif").string()));
    ASSERT_FALSE(made.isNull());
    // Once scaled to the gif's size, a pixel near the top centre shows the blue of the water.
    EXPECT_EQ(shown.scaled(made.size()).pixelColor(made.width() / 2, 5), QColor(0, 0, 255));
    // Some pixel of the shown image must be pure red, for the country.
    bool red = false;
    for (int y = 0; y < shown.height() && !red; ++y)
        for (int x = 0; x < shown.width() && !red; ++x) red = shown.pixelColor(x, y) == Qt::red;
    EXPECT_TRUE(red);
}

}  // namespace
}  // namespace quill::app
