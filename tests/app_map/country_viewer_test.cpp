// The country list viewer: the list from the countries table with flags, the list and map
// clicks painting countries, Full Screen, zoom, and the command that shows it.
#include "app/worldmap/country_viewer.h"

#include <QApplication>
#include <QBuffer>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "app/worldmap/world_map.h"
#include "app_query/query_app_fixture.h"
#include "map/map_test_files.h"
#include "map/traffic_map.h"

namespace quill::app::test {
namespace {

const QColor kSilverPixel(192, 192, 192), kRedPixel(255, 0, 0), kYellowPixel(255, 255, 0);

// Positions (minutes) inside the test map's polygons.
struct Place {
    int32_t lat, lon;
};
constexpr Place kLuzon{900, 7500}, kMindanao{-900, 7500}, kFrance{2600, 300}, kLake{3100, 1300},
    kKazakhstan{2900, 4000}, kAtlantis{-2400, -1800};

class CountryViewerTest : public QueryAppTest {
protected:
    void SetUp() override {
        QueryAppTest::SetUp();
        map::MapFileContent c;
        c.land = {map::test::Square("Luzon Is., PI", 7000, 600, 8000, 1200),
                  map::test::Square("Mindanao", 7000, -1200, 8000, -600),
                  map::test::Square("France", 0, 2400, 1800, 3600),
                  map::test::Square("Kazakhstan", 3000, 2400, 5000, 3300),
                  map::test::Square("Atlantis", -2400, -3000, -1200, -1800)};
        const uint32_t lake = 1u << map::kLakesSection;
        c.sections[map::kLakesSection] = {map::test::Square("Lake", 1000, 3000, 1600, 3300, lake)};
        fs::create_directories(m_ws->MapDataDir());
        ASSERT_TRUE(map::WriteMapFile(m_ws->MapDataDir() / "wrldcmpl.dat", c).ok());

        QImage flag(16, 12, QImage::Format_RGB32);
        flag.fill(Qt::darkGreen);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        flag.save(&buffer, "PNG");
        auto insert = m_ws->db().Prepare(
            "INSERT INTO countries (COUNTRY_CODE, COUNTRY_NAME, COUNTRY_FLAG) VALUES (?, ?, ?)");
        ASSERT_TRUE(insert.ok());
        for (auto [code, name] : {std::pair{"ph", "Philippines"},
                                  {"fr", "France"},
                                  {"kz", "Kazakhstan"},
                                  {"de", "Germany"},
                                  {"ch", "Switzerland"}}) {
            insert->Reset();
            insert->Bind(1, code).Bind(2, name);
            if (std::string(code) == "ch")
                insert->BindNull(3);
            else
                insert->BindBlob(3, png.constData(), static_cast<size_t>(png.size()));
            insert->Run();
        }
    }

    TFmCountries& Viewer() {
        m_main->action(Command::ViewCountries)->trigger();
        auto* viewer = m_main->findChild<TFmCountries*>();
        EXPECT_NE(viewer, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(viewer));
        viewer->worldMap()->repaint();
        return *viewer;
    }
    static QPoint Pixel(TFmCountries& v, Place p) {
        int x = 0, y = 0;
        EXPECT_TRUE(v.worldMap()->model().ConvertLatLongtoXYInt(p.lat, p.lon, x, y));
        return {x, y};
    }
    static QColor At(TFmCountries& v, Place p) {
        return v.worldMap()->painter().picture().pixelColor(Pixel(v, p));
    }
    static void ClickRow(TFmCountries& v, const QString& country) {
        const int row = v.RowOfCountry(country);
        ASSERT_GE(row, 0);
        QTableWidget* grid = v.countryList();
        grid->scrollToItem(grid->item(row, 2));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualItemRect(grid->item(row, 2)).center());
    }
    static void ClickMap(TFmCountries& v, Place p) {
        QTest::mouseClick(v.worldMap(), Qt::LeftButton, {}, Pixel(v, p));
    }
};

TEST_F(CountryViewerTest, ListsTheCountriesByNameWithTheirFlags) {
    TFmCountries& v = Viewer();
    EXPECT_EQ(v.windowTitle(), "Internet Country / Domains");
    QTableWidget* grid = v.countryList();
    ASSERT_EQ(grid->rowCount(), 5);
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), "Domain");
    EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), "Country");
    QStringList names;
    for (int r = 0; r < grid->rowCount(); ++r) names << grid->item(r, 2)->text();
    EXPECT_EQ(names,
              QStringList({"France", "Germany", "Kazakhstan", "Philippines", "Switzerland"}));
    EXPECT_EQ(grid->item(3, 1)->text(), "ph");
    EXPECT_FALSE(grid->item(3, 0)->icon().isNull());
    EXPECT_TRUE(grid->item(4, 0)->icon().isNull());  // a row without a picture has no flag
    // The columns sort by a click on their header.
    QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(grid->horizontalHeader()->sectionViewportPosition(1) + 5, 5));
    EXPECT_EQ(grid->item(0, 1)->text(), "ch");
    // Nothing is painted before a click.
    EXPECT_EQ(At(v, kLuzon), kSilverPixel);
    EXPECT_EQ(At(v, kFrance), kSilverPixel);
}

TEST_F(CountryViewerTest, ListClickPaintsEveryPolygonOfTheCountryRed) {
    TFmCountries& v = Viewer();
    ClickRow(v, "PHILIPPINES");
    EXPECT_EQ(At(v, kLuzon), kRedPixel);
    EXPECT_EQ(At(v, kMindanao), kRedPixel);
    EXPECT_EQ(At(v, kFrance), kSilverPixel);
    EXPECT_EQ(v.statusPanel()->text(), "  Mindanao  ( Philippines )");  // the last of them

    ClickRow(v, "France");
    EXPECT_EQ(At(v, kLuzon), kSilverPixel);
    EXPECT_EQ(At(v, kFrance), kRedPixel);
    // The alias table spells it "kazachstan": the polygon's own name still finds the row.
    ClickRow(v, "Kazakhstan");
    EXPECT_EQ(At(v, kKazakhstan), kRedPixel);
    // A country without polygons paints nothing and names no polygon.
    ClickRow(v, "Germany");
    EXPECT_TRUE(v.HighlightedPolygons().empty());
    EXPECT_EQ(At(v, kKazakhstan), kSilverPixel);
    EXPECT_EQ(v.statusPanel()->text(), "    ( Germany )");
}

TEST_F(CountryViewerTest, MapClickPaintsYellowAndMovesTheList) {
    TFmCountries& v = Viewer();
    ClickRow(v, "France");
    ClickMap(v, kLuzon);
    EXPECT_EQ(v.CurrentCountry(), "Philippines");
    EXPECT_EQ(v.statusPanel()->text(), "  Luzon Is., PI  ( Philippines )");
    EXPECT_EQ(At(v, kLuzon), kYellowPixel);
    EXPECT_EQ(At(v, kFrance), kSilverPixel);  // the list's country loses its red
    // Moving the list by a map click paints nothing red.
    EXPECT_EQ(At(v, kMindanao), kSilverPixel);

    // Two clicks in a row leave only the last one yellow; a lake is not clickable, so the
    // click selects the land under it.
    ClickMap(v, kLake);
    EXPECT_EQ(v.CurrentCountry(), "France");
    EXPECT_EQ(At(v, kLuzon), kSilverPixel);
    EXPECT_EQ(At(v, kFrance), kYellowPixel);

    ClickMap(v, kAtlantis);
    EXPECT_EQ(v.statusPanel()->text(), "  Atlantis");
    EXPECT_EQ(v.CurrentCountry(), "France");  // the list stays where it was
}

TEST_F(CountryViewerTest, FullScreenPaintsTheListsCountryAgainAfterAZoom) {
    TFmCountries& v = Viewer();
    ClickRow(v, "Philippines");
    TWorldMap* map = v.worldMap();
    // A drag with the right button zooms; the new picture has plain land.
    const QPoint from = Pixel(v, {1800, 6000}), to = Pixel(v, {-1800, 9000});
    QTest::mousePress(map, Qt::RightButton, {}, from);
    QTest::mouseMove(map, to);
    QTest::mouseRelease(map, Qt::RightButton, {}, to);
    map->repaint();
    EXPECT_FALSE(map->model().Edges().IsWholeWorld());
    EXPECT_EQ(At(v, kLuzon), kSilverPixel);
    EXPECT_EQ(v.CurrentCountry(), "Philippines");  // a right click selects nothing

    QTest::mouseClick(v.fullScreenButton(), Qt::LeftButton);
    EXPECT_TRUE(map->model().Edges().IsWholeWorld());
    EXPECT_EQ(At(v, kLuzon), kRedPixel);
    EXPECT_EQ(v.statusPanel()->text(), "  Mindanao  ( Philippines )");
}

// The map keeps the world's shape, twice as wide as high, whatever the window's size.
TEST_F(CountryViewerTest, TheMapKeepsItsShape) {
    TFmCountries& viewer = Viewer();
    for (QSize size : {QSize(548, 315), QSize(900, 700), QSize(1200, 400)}) {
        viewer.resize(size);
        QApplication::processEvents();
        const QSize map = viewer.worldMap()->size();
        EXPECT_NEAR(static_cast<double>(map.width()) / map.height(), 2.0, 0.02)
            << size.width() << "x" << size.height();
    }
}

TEST_F(CountryViewerTest, ClosingHidesAndTheCommandShowsTheSameWindow) {
    TFmCountries& v = Viewer();
    ClickRow(v, "France");
    v.close();
    EXPECT_FALSE(v.isVisible());
    EXPECT_EQ(&Viewer(), &v);
    EXPECT_EQ(v.CurrentCountry(), "France");
    EXPECT_EQ(m_main->findChildren<TFmCountries*>().size(), 1);
}

TEST_F(CountryViewerTest, UtilitiesMenuItemAndItsLetterShowTheViewer) {
    QMenu* utilities = nullptr;
    for (QAction* a : m_main->menuBar()->actions())
        if (a->text() == "&Utilities") utilities = a->menu();
    ASSERT_NE(utilities, nullptr);
    QAction* item = nullptr;
    for (QAction* a : utilities->actions())
        if (a->text() == "View &Country / Domain List") item = a;
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    m_main->show();
    utilities->popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(utilities));
    QTest::keyClick(utilities, Qt::Key_C);
    auto* viewer = m_main->findChild<TFmCountries*>();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
}

}  // namespace
}  // namespace quill::app::test
