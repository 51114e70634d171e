// The Charts page in the main window: selecting, refreshing, saving and printing a chart,
// and the report generator showing its charts as it makes them.
#include "app/charts/chart_page.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QImageReader>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <fstream>

#include "app/charts/select_chart_dialog.h"
#include "app/reports/report_generator_dialog.h"
#include "app_query/query_app_fixture.h"

namespace quill::app::test {
namespace {

// A range without hits.
class EmptyRange : public FixedMacros {
public:
    using FixedMacros::FixedMacros;
    // Answers the date prompt with January 2030, well after the 2024 dates the fixture's charts
    // show, so a Refresh through this prompter finds no hits.
    std::optional<query::DateRange> PromptDateRange() override {
        return query::DateRange{*Date::Parse("2030-01-01"), *Date::Parse("2030-01-31")};
    }
};

class ChartPageTest : public QueryAppTest {
protected:
    // Each test starts with the Charts page shown and a FixedMacros prompter bound to m_asked, so
    // a test can count how often a Refresh asked for its date range.
    void SetUp() override {
        QueryAppTest::SetUp();
        m_charts = qobject_cast<ChartPage*>(m_main->pageWidget(Page::Charts));
        ASSERT_NE(m_charts, nullptr);
        m_charts->SetMacroPrompter([this] { return std::make_unique<FixedMacros>(&m_asked); });
        m_main->resize(1000, 700);
        m_main->ShowPage(Page::Charts);
    }
    ChartPage* m_charts = nullptr;
};

// The list offers 13 charts and ChartType stays -1 until one is picked; the multi-series box is
// enabled only for by-hour charts such as indexes 1 and 4, and it is disabled again for index 9.
TEST(SelectChartDialog, MultiSeriesOnlyForChartsByHour) {
    TFmSelectChart dialog;
    EXPECT_EQ(dialog.windowTitle(), "Select Chart Data");
    EXPECT_EQ(dialog.chartList()->count(), 13);
    EXPECT_EQ(dialog.chartList()->itemText(1), "Bandwidth By Hour");
    EXPECT_EQ(dialog.ChartType(), -1);
    EXPECT_FALSE(dialog.useMultiSeries()->isEnabled());
    EXPECT_FALSE(dialog.useMultiSeries()->isChecked());

    // Picking index 1 enables the box; checking it and then moving to index 4 leaves it enabled
    // but unchecked, so a multi-series choice never carries from one chart to the next.
    dialog.chartList()->setCurrentIndex(1);
    EXPECT_TRUE(dialog.useMultiSeries()->isEnabled());
    dialog.useMultiSeries()->setChecked(true);
    dialog.chartList()->setCurrentIndex(4);  // another by-hour chart clears the box
    EXPECT_TRUE(dialog.useMultiSeries()->isEnabled());
    EXPECT_FALSE(dialog.useMultiSeries()->isChecked());
    dialog.chartList()->setCurrentIndex(9);  // Platforms
    EXPECT_FALSE(dialog.useMultiSeries()->isEnabled());
}

// OK with no chart chosen leaves the dialog open; after index 7 is chosen the dialog closes as
// Accepted, and ChartType reports the list index.
TEST(SelectChartDialog, OkNeedsAChosenChart) {
    TFmSelectChart dialog;
    dialog.show();
    dialog.okButton()->click();
    EXPECT_TRUE(dialog.isVisible());
    dialog.chartList()->setCurrentIndex(7);
    dialog.okButton()->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.ChartType(), 7);
}

// The buttons are found by their object names, so renaming one breaks this lookup; the Save
// button's text and tooltip are checked as well.
TEST_F(ChartPageTest, ButtonsAndHints) {
    for (const char* name : {"btnPrintChart", "btnRefreshChart", "btnSelectChart", "btnSaveChart"})
        EXPECT_NE(m_charts->findChild<QPushButton*>(name), nullptr) << name;
    auto* save = m_charts->findChild<QPushButton*>("btnSaveChart");
    EXPECT_EQ(save->text(), "Save Chart");
    EXPECT_EQ(save->toolTip(), "Save Chart as Bitmap or Gif File");
    EXPECT_EQ(m_charts->findChild<QPushButton*>("btnRefreshChart")->text(), "Refresh (F3)");
}

// Chart 3 over the fixture's range asks for dates exactly once and gives one series titled Hits by
// Date, with points labelled 1 and 5 January 2024 and no message.
TEST_F(ChartPageTest, RefreshDrawsTheChartOfTheRange) {
    m_charts->SetChart(3, false);
    m_charts->Refresh();
    EXPECT_EQ(m_asked, 1);
    ASSERT_TRUE(m_charts->Shown().has_value());
    EXPECT_EQ(m_charts->Shown()->pointLabels,
              (std::vector<std::string>{"01/01/2024", "01/05/2024"}));
    EXPECT_EQ(m_charts->chartView()->chart()->title(), "Hits by Date");
    EXPECT_EQ(m_charts->chartView()->chart()->series().size(), 1);
    EXPECT_TRUE(m_prompter->messages.empty());
}

// Chart 2 is drawn first; chart 4 is then refreshed over the empty 2030 range, and Shown still
// holds the earlier chart, titled Bandwidth By Country, with no warning.
TEST_F(ChartPageTest, ARangeWithoutHitsKeepsTheChart) {
    m_charts->SetChart(2, false);
    m_charts->Refresh();
    ASSERT_TRUE(m_charts->Shown().has_value());
    m_charts->SetMacroPrompter([this] { return std::make_unique<EmptyRange>(&m_asked); });
    m_charts->SetChart(4, false);
    m_charts->Refresh();
    ASSERT_TRUE(m_charts->Shown().has_value());
    EXPECT_EQ(m_charts->Shown()->title, "Bandwidth By Country");
    EXPECT_TRUE(m_prompter->messages.empty());
}

// With no active site, Refresh shows a single warning and returns before the date prompt, so
// m_asked stays 0.
TEST_F(ChartPageTest, NoActiveSite) {
    m_ws->ClearActiveSite();
    m_charts->Refresh();
    ASSERT_EQ(m_prompter->messages.size(), 1u);
    EXPECT_EQ(m_prompter->messages[0].kind, Prompter::Kind::Warning);
    EXPECT_EQ(m_prompter->messages[0].text, "There is no currently selected website.");
    EXPECT_EQ(m_asked, 0);
}

// The runner takes the place of the modal dialog: it picks chart 4 with multi-series and returns
// true as OK, so Select stores both choices and refreshes.
TEST_F(ChartPageTest, SelectStoresTheChoiceAndRefreshes) {
    m_charts->SetSelectRunner([](TFmSelectChart& d) {
        d.chartList()->setCurrentIndex(4);
        d.useMultiSeries()->setChecked(true);
        return true;
    });
    m_charts->Select();
    EXPECT_EQ(m_charts->ChartType(), 4);
    EXPECT_TRUE(m_charts->MultiSeries());
    ASSERT_TRUE(m_charts->Shown().has_value());
    // 1 to 5 January: one series a day, named by its date.
    EXPECT_EQ(m_charts->Shown()->SeriesCount(), 5u);
    // With multi-series each of the five days becomes its own chart series, and the legend is
    // shown so the series can be told apart.
    EXPECT_EQ(m_charts->chartView()->chart()->series().size(), 5);
    EXPECT_TRUE(m_charts->chartView()->chart()->legend()->isVisible());

    // Returning false acts as Cancel, so the index 9 picked inside the dialog is dropped and
    // ChartType stays 4.
    m_charts->SetSelectRunner([](TFmSelectChart& d) {
        d.chartList()->setCurrentIndex(9);
        return false;  // Cancel
    });
    m_charts->Select();
    EXPECT_EQ(m_charts->ChartType(), 4);
}

// Releasing F3 on the main window reports the key as handled and refreshes the current chart 5,
// Hits by Country.
TEST_F(ChartPageTest, F3RefreshesOnTheChartsPage) {
    m_charts->SetChart(5, false);
    EXPECT_TRUE(m_main->HandleKeyRelease(Qt::Key_F3, Qt::NoModifier));
    ASSERT_TRUE(m_charts->Shown().has_value());
    EXPECT_EQ(m_charts->Shown()->title, "Hits by Country");
}

// PNG, offered first, and GIF and bitmap, each by its extension.
TEST_F(ChartPageTest, SaveAsPngGifOrBitmapByTheExtension) {
    // Chart 0 is drawn once; then for each case the chooser returns a new path and Save writes to
    // it.
    m_charts->SetChart(0, false);
    m_charts->Refresh();
    struct Case {
        const char* name;
        const char* format;
    };
    for (const Case& c :
         {Case{"a.gif", "gif"}, Case{"b.GIF", "gif"}, Case{"c.bmp", "bmp"}, Case{"d.png", "png"}}) {
        auto file = m_dir.path() / c.name;
        m_charts->SetSaveChooser([&] { return QString::fromStdString(file.string()); });
        m_charts->Save();
        // QImageReader reads the format from the file's contents, so this shows that the extension
        // chose the encoding, including the upper-case .GIF.
        EXPECT_EQ(QImageReader(QString::fromStdString(file.string())).format(), c.format) << c.name;
    }
    // After the saves the clipboard holds an image.
    EXPECT_FALSE(QApplication::clipboard()->image().isNull());
    EXPECT_TRUE(m_prompter->messages.empty());
}

// The chooser sets the printer to write a landscape PDF to a temp file and accepts; the first four
// bytes of the output must be the PDF signature.
TEST_F(ChartPageTest, PrintsToPdf) {
    m_charts->SetChart(0, false);
    m_charts->Refresh();
    auto pdf = m_dir.path() / "chart.pdf";
    m_charts->SetPrinterChooser([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
        printer.setPageOrientation(QPageLayout::Landscape);
        return true;
    });
    m_charts->Print();
    std::ifstream in(pdf, std::ios::binary);
    std::string head(4, '\0');
    in.read(head.data(), 4);
    EXPECT_EQ(head, "%PDF");
    EXPECT_TRUE(m_prompter->messages.empty());
}

// The report covers 1 January to 28 February 2024 with only sections 0 and 3 checked, and the
// build is awaited before anything is checked.
TEST_F(ChartPageTest, TheReportShowsEachChartAsItIsMade) {
    TFmReportGenerator dialog(m_main->services());
    dialog.begDate()->setDate(QDate(2024, 1, 1));
    dialog.endDate()->setDate(QDate(2024, 2, 28));
    for (int i = 0; i < dialog.sections()->count(); ++i)
        dialog.sections()->item(i)->setCheckState(i == 0 || i == 3 ? Qt::Checked : Qt::Unchecked);
    dialog.BuildNowClicked();
    dialog.WaitForBuild();
    EXPECT_FALSE(dialog.Building());
    const auto dir = m_ws->SiteHtmlDir("alpha");
    // Each checked section leaves a GIF named by its section index in the site's HTML directory;
    // no bitmap is left for section 3.
    EXPECT_TRUE(std::filesystem::exists(dir / "chart0.gif"));
    EXPECT_TRUE(std::filesystem::exists(dir / "chart3.gif"));
    EXPECT_FALSE(std::filesystem::exists(dir / "chart3.bmp"));
    // The Charts tab is current and shows the last chart made, Hits by Day of Week; the clipboard
    // holds an image.
    EXPECT_EQ(dialog.imagePages()->tabText(dialog.imagePages()->currentIndex()), "Charts");
    EXPECT_EQ(dialog.chartView()->chart()->title(), "Hits by Day of Week");
    EXPECT_FALSE(QApplication::clipboard()->image().isNull());
}

}  // namespace
}  // namespace quill::app::test
