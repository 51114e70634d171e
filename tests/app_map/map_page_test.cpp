// The World Map page in the main window: drawing a map type, the legends, the type dialog,
// saving.
#include "app/worldmap/map_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QImageReader>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "app/logview/log_view.h"
#include "app/worldmap/world_map.h"
#include "app_query/query_app_fixture.h"

namespace quill::app::test {
namespace {

// Builds on the query fixture's workspace, hits and main window. It fetches the World Map page and
// gives it the same counting macro prompter as the query page, so m_asked also counts the map's
// prompts. The window is shown before the page is switched to, because the legend visibility
// checks below only hold for a shown window.
class MapPageTest : public QueryAppTest {
protected:
    void SetUp() override {
        QueryAppTest::SetUp();
        m_page = qobject_cast<MapPage*>(m_main->pageWidget(Page::WorldMap));
        ASSERT_NE(m_page, nullptr);
        m_page->SetMacroPrompter([this] { return std::make_unique<FixedMacros>(&m_asked); });
        m_main->resize(1000, 700);
        m_main->show();
        m_main->ShowPage(Page::WorldMap);
    }
    MapPage* m_page = nullptr;
};

// A fresh page has its seven-row map legend built but hidden, and no map drawn yet.
TEST_F(MapPageTest, BeforeTheFirstRun) {
    EXPECT_EQ(m_page->Title(), "No map data plotted");
    EXPECT_FALSE(m_page->MapValid());
    EXPECT_FALSE(m_page->MapLegend()->isVisible());
    EXPECT_EQ(m_page->MapLegend()->RowCount(), 7);
    EXPECT_EQ(m_page->MapLegend()->Caption(6), "More than 1000 Hits");
}

TEST_F(MapPageTest, TopTenFillsTheHitLegend) {
    m_page->SetType(map::MapType::kTopHits);
    m_page->Draw();
    ASSERT_TRUE(m_page->MapValid());
    EXPECT_EQ(m_page->Title(), " Top Ten Countries (Hits) ");
    // The fixture's France hit is dated 2024-02-01, outside the prompter's January range, so it
    // never reaches this legend.
    ASSERT_EQ(m_page->HitLegend()->RowCount(), 2);  // January: Cote d'Ivoire and Germany
    EXPECT_EQ(m_page->HitLegend()->Caption(0), "Cote d'Ivoire");
    EXPECT_EQ(m_page->HitLegend()->RowColour(1), map::kFuchsia);
    EXPECT_TRUE(m_page->HitLegend()->isVisible());
    EXPECT_FALSE(m_page->MapLegend()->isVisible());
    // The hit legend follows the page: leaving the World Map page hides it again.
    m_main->ShowPage(Page::LogData);
    EXPECT_FALSE(m_page->HitLegend()->isVisible());
}

TEST_F(MapPageTest, EscInTheTypeDialogKeepsTheTypeAndDrawsNothing) {
    // The select runner stands in for running the dialog, and its result says whether it was
    // accepted. Escape rejects it, so the default kAllHits type stays, nothing is drawn, and no
    // macro is asked (m_asked stays 0).
    m_page->SetSelectRunner([](TFmSelectMap& dialog) {
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        return dialog.result() == QDialog::Accepted;
    });
    m_page->Select();
    EXPECT_EQ(m_page->Type(), map::MapType::kAllHits);
    EXPECT_FALSE(m_page->MapValid());
    EXPECT_EQ(m_asked, 0);

    m_page->SetSelectRunner([](TFmSelectMap& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Select Map Type");
        EXPECT_EQ(dialog.mapTypes()->itemText(3), "Top Ten (User Sessions)");
        // Combo index 2 is the bandwidth type, as the Type check below shows; accepting draws at
        // once.
        dialog.mapTypes()->setCurrentIndex(2);
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    });
    m_page->Select();
    EXPECT_EQ(m_page->Type(), map::MapType::kTopBandwidth);
    EXPECT_TRUE(m_page->MapValid());
}

TEST_F(MapPageTest, SavesGifByTheExtensionInAnyCase) {
    m_page->Draw();
    // The format comes from the extension whatever its case: "map.GIF" is written as a GIF, and
    // any other extension as a BMP here.
    for (const char* name : {"map.GIF", "map.bmp"}) {
        std::filesystem::path file = m_dir.path() / name;
        ASSERT_TRUE(m_page->SaveTo(file).ok()) << name;
        QImageReader reader(QString::fromStdString(file.string()));
        EXPECT_EQ(reader.format(), std::string(name) == "map.GIF" ? "gif" : "bmp") << name;
    }
    m_page->SetSaveChooser(
        [this] { return QString::fromStdString((m_dir / "no/such/map.gif").string()); });
    m_page->Save();
    ASSERT_FALSE(m_prompter->messages.empty());
    EXPECT_EQ(m_prompter->messages.back().text, "The map could not be saved");
}

// With "show all data" off, the bandwidth map uses the log view's 3rd to 31st of January. That
// range drops Germany's hit of the 1st, so only Cote d'Ivoire remains. Top hits keeps the macro's
// whole January and shows both countries. With all data shown, bandwidth returns to January, and
// Germany's 1234567 bytes rank above Cote d'Ivoire's 10.
TEST_F(MapPageTest, BandwidthMapIsBoundedByTheLogViewsDatesUnlessItShowsAllData) {
    auto* view = qobject_cast<LogView*>(m_main->pageWidget(Page::LogData));
    ASSERT_NE(view, nullptr);
    auto captions = [this] {
        QStringList shown;
        for (int k = 0; k < m_page->HitLegend()->RowCount(); ++k)
            shown << m_page->HitLegend()->Caption(k);
        return shown;
    };
    // The macro asks for January; the log view shows the 3rd to the 31st.
    view->begDate()->setDate(QDate(2024, 1, 3));
    view->endDate()->setDate(QDate(2024, 1, 31));
    view->showAllData()->setChecked(false);
    // The handler is called by hand after setChecked; the page's LogViewRange is read only after
    // it has run.
    view->ShowAllDataClicked();
    ASSERT_TRUE(m_page->LogViewRange().has_value());
    EXPECT_EQ(m_page->LogViewRange()->from, "2024-01-03");
    m_page->SetType(map::MapType::kTopBandwidth);
    m_page->Draw();
    EXPECT_EQ(captions(), QStringList({"Cote d'Ivoire"}));
    // Other map types keep the macro's range alone.
    m_page->SetType(map::MapType::kTopHits);
    m_page->Draw();
    EXPECT_EQ(captions(), QStringList({"Cote d'Ivoire", "Germany"}));

    view->showAllData()->setChecked(true);
    view->ShowAllDataClicked();
    m_page->SetType(map::MapType::kTopBandwidth);
    m_page->Draw();
    EXPECT_EQ(captions(), QStringList({"Germany", "Cote d'Ivoire"}));
}

// A printed page: a title band sized to the page, the map as large as the rest allows, its
// shape kept and centred (it used to fill the width only, leaving a third of the page empty).
TEST(MapPrinting, TheMapFillsThePageUnderATitleOfThePagesSize) {
    // One layout case: the page size, the picture size and the map rectangle expected on the page.
    struct Case {
        QSize page;
        QSize picture;
        QRect map;
    } cases[] = {
        // A wide window's picture on a landscape page: as wide as the page, centred below.
        {QSize(2500, 1000), QSize(1000, 300), QRect(0, 165, 2500, 750)},
        // A tall picture: as high as the room under the title, centred across.
        {QSize(2500, 1000), QSize(400, 400), QRect(790, 80, 920, 920)},
    };
    for (const Case& c : cases) {
        const MapPage::PrintedPage layout = MapPage::LayOutPrintedPage(c.page, c.picture);
        // Here the title band is twice titlePixels high (80). The map gets the 2500x920 below it.
        // A 1000x300 picture scales to 2500x750, centred at 80+(920-750)/2 = 165. A 400x400
        // picture scales to 920x920, centred at x = (2500-920)/2 = 790.
        EXPECT_EQ(layout.titlePixels, 40);
        EXPECT_EQ(layout.title, QRect(0, 0, 2500, 80));
        EXPECT_EQ(layout.map, c.map);
    }
}

TEST_F(MapPageTest, FunctionKeysRunTheMapCommands) {
    std::vector<std::string> ran;
    // Each chooser and runner records its name and declines, so the key presses open no real
    // dialog.
    m_page->SetPrinterChooser([&](QPrinter&) {
        ran.push_back("print");
        return false;
    });
    m_page->SetSaveChooser([&] {
        ran.push_back("save");
        return QString();
    });
    m_page->SetSelectRunner([&](TFmSelectMap&) {
        ran.push_back("select");
        return false;
    });
    // The commands are sent as key releases to the main window, not to the map.
    auto release = [this](Qt::Key key) { QTest::keyRelease(m_main.get(), key); };
    // F4 draws the current type, which is still the default all-hits map.
    release(Qt::Key_F4);
    EXPECT_TRUE(m_page->MapValid());
    EXPECT_EQ(m_page->Title(), " Hits From All Countries ");
    // Zooming in first gives F5 a zoom to undo.
    m_page->worldMap()->ZoomInByFactor(0, 0, 4);
    ASSERT_FALSE(m_page->worldMap()->model().Edges().IsWholeWorld());
    release(Qt::Key_F5);
    EXPECT_TRUE(m_page->worldMap()->model().Edges().IsWholeWorld());
    // F2, F3 and F6 are expected to run print, save and select, in that order.
    for (Qt::Key key : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F6}) release(key);
    EXPECT_EQ(ran, std::vector<std::string>({"print", "save", "select"}));
}

TEST_F(MapPageTest, AltMShowsTheLegendOverTheLowerLeftCornerOfTheMap) {
    m_page->Draw();
    ASSERT_TRUE(m_page->MapLegend()->isVisible());
    // Alt+O hides the map legend and Alt+M shows it again, hiding the hit legend.
    QTest::keyPress(m_main.get(), Qt::Key_O, Qt::AltModifier);
    EXPECT_FALSE(m_page->MapLegend()->isVisible());
    QTest::keyPress(m_main.get(), Qt::Key_M, Qt::AltModifier);
    ASSERT_TRUE(m_page->MapLegend()->isVisible());
    EXPECT_FALSE(m_page->HitLegend()->isVisible());
    const TWorldMap* map = m_page->worldMap();
    // The legend's frame geometry is compared with the map's rectangle in screen coordinates. It
    // is expected 1 pixel in from the map's left edge, with its bottom 4 pixels above the map's
    // bottom.
    const QRect mapOnScreen(map->mapToGlobal(QPoint(0, 0)), map->size());
    const QRect legend = m_page->MapLegend()->frameGeometry();
    EXPECT_EQ(legend.left(), mapOnScreen.left() + 1);
    EXPECT_EQ(legend.bottom(), mapOnScreen.bottom() - 4);
    EXPECT_TRUE(mapOnScreen.contains(legend));
}

}  // namespace
}  // namespace quill::app::test
