// The map control's input handling: clicks on points and polygons, the rubber band, tracking.
#include "app/worldmap/world_map.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "map/map_test_files.h"
#include "support/temp_dir.h"

namespace quill::app {
namespace {

// Square takes longitude, latitude, longitude, latitude in minutes. West and East span 150 degrees
// each side of a 2000-minute sea strip around the meridian, from 50 S to 50 N. In the 720x360
// widget the whole world gives 2 pixels per degree, with (360, 180) at 0 N, 0 E.
class WorldMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        map::MapFileContent c;
        c.land = {map::test::Square("West", -9000, -3000, -1000, 3000),
                  map::test::Square("East", 1000, -3000, 9000, 3000)};
        ASSERT_TRUE(map::WriteMapFile(m_dir / "m.dat", c).ok());
        ASSERT_TRUE(m_map.model().SetMapfile(m_dir / "m.dat").ok());
        m_map.resize(720, 360);
        m_map.SetActiveDraw(true);
        m_map.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_map));
        // This first repaint loads the map file, which the failure test below shows happens on
        // drawing, so clicks find the polygons.
        m_map.repaint();
    }

    quill::test::TempDir m_dir;
    TWorldMap m_map;
};

TEST_F(WorldMapTest, ClickOnACountryReportsItsPolygon) {
    QSignalSpy poly(&m_map, &TWorldMap::polyClicked);
    QSignalSpy down(&m_map, &TWorldMap::mapMouseDown);
    QTest::mouseClick(&m_map, Qt::LeftButton, {}, QPoint(540, 180));  // 90 E, 0 N
    ASSERT_EQ(poly.count(), 1);
    // x 540 is (540-360)/2 = 90 degrees east, inside East, which is polygon index 1.
    EXPECT_EQ(poly.at(0).at(0).toInt(), 1);
    ASSERT_EQ(down.count(), 1);
    // The fifth and sixth arguments of mapMouseDown are latitude and longitude in seconds: 90
    // degrees is 324000.
    EXPECT_EQ(down.at(0).at(4).toInt(), 0);                           // latitude, seconds
    EXPECT_EQ(down.at(0).at(5).toInt(), 90 * 3600);                   // longitude
    QTest::mouseClick(&m_map, Qt::LeftButton, {}, QPoint(360, 180));  // the sea between
    EXPECT_EQ(poly.count(), 1);
    EXPECT_EQ(down.count(), 2);
}

TEST_F(WorldMapTest, OtherButtonReportsNothing) {
    QSignalSpy poly(&m_map, &TWorldMap::polyClicked);
    QSignalSpy down(&m_map, &TWorldMap::mapMouseDown);
    QTest::mouseClick(&m_map, Qt::RightButton, {}, QPoint(540, 180));
    EXPECT_EQ(poly.count(), 0);
    EXPECT_EQ(down.count(), 0);
}

TEST_F(WorldMapTest, ClickOnAPointBoxEdgeReportsThePointOnly) {
    // The point sits at 0 N, 90 E (5400 minutes), that is pixel x 540, over East.
    m_map.model().AddPointInt(0, 5400, nullptr, nullptr, map::kRed, 0, nullptr, 1);
    m_map.SetShowPoints(true);
    m_map.repaint();
    const map::TpointObject& p = m_map.model().Points()[0];
    ASSERT_EQ(p.HitRight, 540 + 2);
    QSignalSpy point(&m_map, &TWorldMap::pointClicked);
    QSignalSpy poly(&m_map, &TWorldMap::polyClicked);
    QSignalSpy down(&m_map, &TWorldMap::mapMouseDown);
    // A click on the corner of the point's hit box reports only the point: no polygon click and no
    // map-down, even though East lies underneath.
    QTest::mouseClick(&m_map, Qt::LeftButton, {}, QPoint(p.HitRight, p.HitBottom));
    ASSERT_EQ(point.count(), 1);
    EXPECT_EQ(point.at(0).at(0).toInt(), 0);
    EXPECT_EQ(poly.count(), 0);
    EXPECT_EQ(down.count(), 0);
}

// In zoom mode, a drag of 8 by 50 pixels is ignored: no mouse-up signal, no zoom, the edges stay
// the whole world and no band stays active.
TEST_F(WorldMapTest, SmallDragDoesNotZoom) {
    m_map.SetZoomMode(true);
    QSignalSpy up(&m_map, &TWorldMap::mapMouseUp);
    QSignalSpy zoom(&m_map, &TWorldMap::zoomed);
    QTest::mousePress(&m_map, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(&m_map, QPoint(108, 150));
    QTest::mouseRelease(&m_map, Qt::LeftButton, {}, QPoint(108, 150));
    EXPECT_EQ(up.count(), 0);
    EXPECT_EQ(zoom.count(), 0);
    EXPECT_EQ(m_map.model().Edges(), map::ViewEdges{});
    EXPECT_FALSE(m_map.bandActive());
}

TEST_F(WorldMapTest, DragZoomsToTheBandAndKeepsZoomMode) {
    m_map.SetZoomMode(true);
    QSignalSpy up(&m_map, &TWorldMap::mapMouseUp);
    QSignalSpy zoom(&m_map, &TWorldMap::zoomed);
    QSignalSpy dim(&m_map, &TWorldMap::dimensionChanged);
    QTest::mousePress(&m_map, Qt::LeftButton, {}, QPoint(360, 0));
    QTest::mouseMove(&m_map, QPoint(500, 100));
    EXPECT_TRUE(m_map.bandActive());
    // The band runs from the press to the release point, not to the last move. (360,0)-(720,180)
    // covers longitude 0 to 180 degrees and latitude 90 down to 0. In minutes this gives edges of
    // 0, 5400, 10800 and 0.
    QTest::mouseRelease(&m_map, Qt::LeftButton, {}, QPoint(720, 180));
    EXPECT_EQ(m_map.model().Edges(), (map::ViewEdges{0, 5400, 10800, 0}));
    EXPECT_EQ(zoom.count(), 1);
    EXPECT_EQ(dim.count(), 1);
    EXPECT_EQ(up.count(), 1);
    EXPECT_TRUE(m_map.ZoomMode());
    // FullScreen restores the default whole-world edges and counts as a second zoom.
    m_map.FullScreen();
    EXPECT_EQ(m_map.model().Edges(), map::ViewEdges{});
    EXPECT_EQ(zoom.count(), 2);
}

TEST_F(WorldMapTest, TrackingReportsThePositionUnderTheMouse) {
    m_map.model().EnableUpdatedPoints = true;
    QSignalSpy changed(&m_map, &TWorldMap::pointChanged);
    QSignalSpy move(&m_map, &TWorldMap::mapMouseMove);
    // Pixel (540, 90) is 90 E and (180-90)/2 = 45 N. The texts use degrees-minutes-seconds, with
    // three digits for longitude.
    QTest::mouseMove(&m_map, QPoint(540, 90));
    ASSERT_GE(changed.count(), 1);
    EXPECT_EQ(m_map.model().CurrentLatText, "45-00-00N");
    EXPECT_EQ(m_map.model().CurrentLongText, "090-00-00E");
    EXPECT_GE(move.count(), 1);
}

TEST_F(WorldMapTest, MissingMapFileIsReportedOncePerFailure) {
    // A map given no file fails on its first drawing. The second repaint raises no second signal,
    // while NeedsRebuild stays set.
    TWorldMap other;
    QSignalSpy failed(&other, &TWorldMap::mapLoadFailed);
    other.resize(100, 50);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    other.SetActiveDraw(true);
    other.repaint();
    other.repaint();
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), "Cannot locate map datafile");
    EXPECT_TRUE(other.model().NeedsRebuild);
}

}  // namespace
}  // namespace quill::app
