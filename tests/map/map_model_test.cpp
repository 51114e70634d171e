// The map model without pixels: points, lines, view operations, conversions and hit tests.
#include "map/map_model.h"

#include <gtest/gtest.h>

#include "map/dms.h"
#include "map/map_test_files.h"
#include "support/temp_dir.h"

namespace quill::map {
namespace {

// Counts each notification the model raises, so a test can assert how many times an operation
// fired them. Attach overwrites any handlers already set, and the lambdas capture `this`, so an
// Events must outlive the model's use of its handlers.
struct Events {
    int dimension = 0, zoom = 0, beep = 0, invalidate = 0;
    void Attach(WorldMapModel& m) {
        m.OnDimensionChange = [this] { ++dimension; };
        m.OnZoom = [this] { ++zoom; };
        m.OnBeep = [this] { ++beep; };
        m.OnInvalidate = [this] { ++invalidate; };
    }
};

// Sets the four edges in minutes (west, north, east, south), then calls RecomputeSpans, because
// the edge setters alone leave the spans stale. The hit test below follows the same order after
// moving one edge.
void SetView(WorldMapModel& m, int32_t w, int32_t n, int32_t e, int32_t s) {
    m.SetStartWLongitude(w);
    m.SetStartNLatitude(n);
    m.SetStartELongitude(e);
    m.SetStartSLatitude(s);
    m.RecomputeSpans();
}

// AddPointInt takes minutes and stores seconds: 30 becomes 1800 and 60 becomes 3600. The texts are
// formatted from those seconds with two degree digits for latitude and three for longitude. It
// returns the new point's index, 0 for the first point.
TEST(MapModel, AddPointIntStoresSecondsAndTexts) {
    WorldMapModel m;
    std::vector<std::string> labels = {"here"};
    int i = m.AddPointInt(30, 60, &labels, nullptr, kRed, 0, nullptr, 7);
    EXPECT_EQ(i, 0);
    const TpointObject& p = m.Points()[0];
    EXPECT_EQ(p.Lat, 1800);
    EXPECT_EQ(p.Long, 3600);
    EXPECT_EQ(p.LatText, "00-30-00N");
    EXPECT_EQ(p.LongText, "001-00-00E");
    EXPECT_EQ(p.Font.family, m.LabelFont.family);
    ASSERT_TRUE(p.Labels.has_value());
    EXPECT_EQ((*p.Labels)[0], "here");
}

// A rejected latitude returns the parser's message and leaves the list untouched. West longitudes
// are stored negative: 120*3600 + 30*60 + 15 = 433815 seconds, stored as -433815. AddPointDec
// takes decimal degrees, so -0.5 is 30 minutes south, and it returns index 1 as the second point.
TEST(MapModel, AddPointWithBadTextAddsNothing) {
    WorldMapModel m;
    Result<int> r = m.AddPoint("95-00-00N", "001-00-00E", nullptr, nullptr, kRed, 0, nullptr, 0);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.status().message(), "Invalid Latitude: degrees out of range");
    EXPECT_TRUE(m.Points().empty());
    Result<int> ok = m.AddPoint("45-30-15N", "120-30-15W", nullptr, nullptr, kRed, 0, nullptr, 0);
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(m.Points()[0].Long, -(120 * 3600 + 30 * 60 + 15));
    EXPECT_EQ(m.AddPointDec(-0.5, 1.0, nullptr, nullptr, kRed, 0, nullptr, 0), 1);
    EXPECT_EQ(m.Points()[1].LatText, "00-30-00S");
}

// Mode 0 searches labels, mode 1 the ID as text, mode 2 LatText and mode 3 LongText. The search
// starts at `start` and returns the last match at or after it, or -1. "Paris" matches points 0 and
// 2 and gives 2. "France" is only on point 0, so a search from 1 finds nothing. Both points at 30
// minutes north match mode 2, giving 2. A start beyond the list gives -1.
TEST(MapModel, FindPointModes) {
    WorldMapModel m;
    std::vector<std::string> a = {"Paris", "France"}, b = {"Lyon"}, c = {"Paris, TX"};
    m.AddPointInt(0, 0, &a, nullptr, kRed, 0, nullptr, 10);
    m.AddPointInt(30, 60, &b, nullptr, kRed, 0, nullptr, 20);
    m.AddPointInt(30, 90, &c, nullptr, kRed, 0, nullptr, 10);
    struct Case {
        uint8_t mode;
        const char* value;
        int start;
        int expected;
    } cases[] = {
        {0, "Paris", 0, 2},                             // the last match
        {0, "Paris", 1, 2},       {0, "paris", 0, -1},  // case-sensitive
        {0, "France", 1, -1},     {1, "10", 0, 2},        {1, "20", 0, 1},
        {1, "abc", 0, -1},        {2, "00-30-00N", 0, 2}, {3, "001-00-00E", 0, 1},
        {3, "001-00-00E", 2, -1}, {0, "Lyon", 5, -1},     {1, "10", 3, -1},
    };
    // The streamed mode, value and start identify which case failed.
    for (const Case& k : cases)
        EXPECT_EQ(m.FindPoint(k.mode, k.value, k.start), k.expected)
            << int(k.mode) << " " << k.value << " from " << k.start;
}

// An empty list gives a different message from each of GetPointList, GetPoint and UpdatePoint.
// DeletePoint reports only the bounds. With one point, GetPoint and UpdatePoint word the
// out-of-range index differently. A null object at a valid index gets its own message.
TEST(MapModel, PointListErrors) {
    WorldMapModel m;
    TpointObject p;
    EXPECT_EQ(m.GetPointList().status().message(), "Pointlist is empty");
    EXPECT_EQ(m.GetPoint(&p, 0).message(), "Map pointlist is empty");
    EXPECT_EQ(m.UpdatePoint(&p, 0, false).message(), "Map pointlist is empty");
    EXPECT_EQ(m.DeletePoint(0).message(), "List index out of bounds");
    m.AddPointInt(0, 0, nullptr, nullptr, kRed, 0, nullptr, 1);
    EXPECT_EQ(m.GetPoint(&p, 1).message(), "Pointlist index out of bounds");
    EXPECT_EQ(m.GetPoint(nullptr, 0).message(), "Invalid TPointObject");
    EXPECT_EQ(m.UpdatePoint(&p, 3, false).message(), "List index out of bounds");
    EXPECT_EQ(m.UpdatePoint(nullptr, 0, false).message(), "Invalid TPointObject");
    // A successful GetPoint copies the stored point into `p`, so its ID is the 1 given when the
    // point was added.
    EXPECT_TRUE(m.GetPoint(&p, 0).ok());
    EXPECT_EQ(p.ID, 1);
    ASSERT_TRUE(m.GetPointList().ok());
    EXPECT_TRUE(m.DeletePoint(0).ok());
    EXPECT_TRUE(m.Points().empty());
}

// With the text flag set, both texts are parsed before anything is stored. A bad longitude
// therefore leaves the latitude at 0 and NeedsRebuild unset, even though "45-00-00N" was valid.
TEST(MapModel, UpdatePointFromTextOrFromSeconds) {
    WorldMapModel m;
    Events ev;
    ev.Attach(m);
    m.AddPointInt(0, 0, nullptr, nullptr, kRed, 0, nullptr, 1);
    // Cleared so the assertions can tell whether the update itself sets the flag.
    m.NeedsRebuild = false;
    TpointObject p;
    p.LatText = "45-00-00N";
    p.LongText = "bad";
    EXPECT_EQ(m.UpdatePoint(&p, 0, true).message(), "Invalid Longitude: Incorrect format");
    EXPECT_EQ(m.Points()[0].Lat, 0);
    EXPECT_FALSE(m.NeedsRebuild);

    p.LongText = "010-00-00W";
    p.ID = 5;
    // Now 45 degrees gives 45*3600 = 162000 seconds and 10 degrees west gives -36000. The ID is
    // copied, NeedsRebuild is set and OnInvalidate fires once.
    ASSERT_TRUE(m.UpdatePoint(&p, 0, true).ok());
    EXPECT_EQ(m.Points()[0].Lat, 45 * 3600);
    EXPECT_EQ(m.Points()[0].Long, -36000);
    EXPECT_EQ(m.Points()[0].ID, 5);
    EXPECT_TRUE(m.NeedsRebuild);
    EXPECT_EQ(ev.invalidate, 1);

    TpointObject q;  // empty texts: the position comes from the seconds
    q.Lat = 1800;
    q.Long = 3600;
    // Without the text flag the texts are built from the seconds and written back into the
    // caller's object as well as the stored point.
    ASSERT_TRUE(m.UpdatePoint(&q, 0, false).ok());
    EXPECT_EQ(q.LatText, "00-30-00N");
    EXPECT_EQ(m.Points()[0].LongText, "001-00-00E");
}

// The line list mirrors the point list: its own empty and bounds messages, minutes in and seconds
// stored. Here 10 becomes 600 and 40 becomes 2400. "010-00E" lacks a field, so AddLine fails and
// the list keeps its one line.
TEST(MapModel, LineListErrorsAndOperations) {
    WorldMapModel m;
    TLineObject l;
    EXPECT_EQ(m.GetLineList().status().message(), "Line List is empty");
    EXPECT_EQ(m.GetLine(&l, 0).message(), "Map Linelist is empty");
    EXPECT_EQ(m.UpdateLine(&l, 0, false).message(), "Map Linelist is empty");
    m.DeleteLine(0);  // an empty list is left alone
    EXPECT_EQ(m.AddLineInt(10, 20, 30, 40, kBlue, 2, 9), 0);
    EXPECT_EQ(m.GetLine(&l, 1).message(), "Linelist index out of bounds");
    EXPECT_EQ(m.GetLine(nullptr, 0).message(), "Invalid TLineObject");
    EXPECT_EQ(m.UpdateLine(nullptr, 0, false).message(), "Invalid TLineObject");
    EXPECT_EQ(m.UpdateLine(&l, 2, false).message(), "List index out of bounds");
    ASSERT_TRUE(m.GetLine(&l, 0).ok());
    EXPECT_EQ(l.Lat1, 600);
    EXPECT_EQ(l.Long2, 2400);
    Result<int> bad = m.AddLine("45-00-00N", "010-00-00E", "45-00-00N", "010-00E", kBlue, 1, 0);
    EXPECT_EQ(bad.status().message(), "Invalid Longitude: Incorrect format");
    EXPECT_EQ(m.Lines().size(), 1u);
}

// Only bits 5 to 31 can be switched on, and bit 4 is refused with false. Switching a feature off
// with the second argument true marks the map for a rebuild.
TEST(MapModel, OwnerFeaturesOnlyFiveToThirtyOne) {
    WorldMapModel m;
    EXPECT_FALSE(m.TurnOnFeature(4));
    EXPECT_TRUE(m.TurnOnFeature(5));
    EXPECT_TRUE(m.TurnOnFeature(31));
    EXPECT_TRUE(m.IsFeatureOn(5));
    EXPECT_FALSE(m.IsFeatureOn(4));
    m.NeedsRebuild = false;
    m.TurnOffFeature(5, true);
    EXPECT_FALSE(m.IsFeatureOn(5));
    EXPECT_TRUE(m.NeedsRebuild);
}

// Naming the loaded file again in another letter case does not reload it. The loaded data stays,
// no rebuild is requested and Mapfile keeps the first spelling. A file that does not exist is
// refused, and the previous file stays current.
TEST(MapModel, MapfileOfSameNameInOtherCaseDoesNotReload) {
    quill::test::TempDir dir;
    MapFileContent c;
    c.land = {test::Square("Land", 0, 0, 10, 10)};
    ASSERT_TRUE(WriteMapFile(dir / "World.dat", c).ok());
    WorldMapModel m;
    ASSERT_TRUE(m.SetMapfile(dir / "World.dat").ok());
    ASSERT_TRUE(m.EnsureLoaded().ok());
    m.NeedsRebuild = false;
    ASSERT_TRUE(m.SetMapfile(dir / "WORLD.DAT").ok());
    EXPECT_TRUE(m.Data().loaded());
    EXPECT_FALSE(m.NeedsRebuild);
    EXPECT_EQ(m.Mapfile(), dir / "World.dat");

    Status missing = m.SetMapfile(dir / "other.dat");
    EXPECT_EQ(missing.message(), "Designated Mapfile does not exist");
    EXPECT_EQ(m.Mapfile(), dir / "World.dat");
}

// Each setter clamps to the world, so -20000 stops at -10800 and 6000 at 5400. The result is the
// default ViewEdges{}, the whole-world view that FullScreen also produces.
TEST(MapModel, EdgeSettersClamp) {
    WorldMapModel m;
    m.SetStartWLongitude(-20000);
    m.SetStartELongitude(20000);
    m.SetStartNLatitude(6000);
    m.SetStartSLatitude(-6000);
    EXPECT_EQ(m.Edges(), ViewEdges{});
}

// The arguments are latitude then longitude in minutes. Halving the whole world's 21600 by 10800
// minutes gives 10800 by 5400 around the centre, that is ±5400 and ±2700. LongSpan is in seconds:
// 10800*60.
TEST(MapModel, ZoomInByFactorAtTheCentreOfTheWorld) {
    WorldMapModel m;
    Events ev;
    ev.Attach(m);
    m.ZoomInByFactor(0, 0, 2);
    EXPECT_EQ(m.Edges(), (ViewEdges{-5400, 2700, 5400, -2700}));
    EXPECT_EQ(ev.dimension, 1);
    EXPECT_EQ(ev.zoom, 1);
    EXPECT_EQ(m.LongSpan(), 10800 * 60);
}

// Centred on latitude 5000 and longitude 10000, the halved box would reach north 7700 and east
// 15400. Both lie past the world's edge, so the box shifts back without shrinking, to north 5400,
// south 0, east 10800 and west 0.
TEST(MapModel, ZoomInNearTheEdgeShiftsIntoRange) {
    WorldMapModel m;
    m.ZoomInByFactor(5000, 10000, 2);
    EXPECT_EQ(m.Edges(), (ViewEdges{0, 5400, 10800, 0}));
}

// A 4 by 2 minute view divided by 4 is too small to zoom into. The model beeps and keeps its
// edges. OnZoom still fires, but OnDimensionChange does not, since nothing moved.
TEST(MapModel, ZoomInTooFarBeepsAndStillFiresOnZoom) {
    WorldMapModel m;
    SetView(m, 0, 2, 4, 0);
    Events ev;
    ev.Attach(m);
    m.ZoomInByFactor(1, 2, 4);
    EXPECT_EQ(ev.beep, 1);
    EXPECT_EQ(ev.zoom, 1);
    EXPECT_EQ(ev.dimension, 0);
    EXPECT_EQ(m.Edges(), (ViewEdges{0, 2, 4, 0}));
}

// Factor 1 doubles the spans here: 5400 by 2700 minutes become 10800 by 5400 around the same
// centre. A 12000 minute wide view doubled would exceed the world's 21600, so it becomes the whole
// world, and each event fires once.
TEST(MapModel, ZoomOutByFactor) {
    WorldMapModel m;
    SetView(m, -2700, 1350, 2700, -1350);
    m.ZoomOutByFactor(1);
    EXPECT_EQ(m.Edges(), (ViewEdges{-5400, 2700, 5400, -2700}));
    Events ev;
    ev.Attach(m);
    SetView(m, -6000, 3000, 6000, -3000);  // wider than 180 degrees
    m.ZoomOutByFactor(1);
    EXPECT_EQ(m.Edges(), ViewEdges{});
    EXPECT_EQ(ev.zoom, 1);
    EXPECT_EQ(ev.dimension, 1);
}

// The rule is a longitude span twice the latitude span, kept about the centre. 2000 wide by 600
// tall needs 1000 tall, so it grows 200 each way around 300. At the north edge, 800 wide needs 400
// tall and can only grow south, to 5000. 100 wide by 400 tall needs 800 wide, so it spreads 350
// each side of 50.
TEST(MapModel, FixAspectRatio) {
    struct Case {
        ViewEdges before, after;
    } cases[] = {
        {{-1000, 600, 1000, 0}, {-1000, 800, 1000, -200}},
        {{10000, 5400, 10800, 5200}, {10000, 5400, 10800, 5000}},
        {{-400, 100, 400, -300}, {-400, 100, 400, -300}},  // already 2:1
        {{0, 400, 100, 0}, {-350, 400, 450, 0}},           // too tall: widened
    };
    for (const Case& c : cases) {
        WorldMapModel m;
        SetView(m, c.before.W, c.before.N, c.before.E, c.before.S);
        m.FixAspectRatio();
        EXPECT_EQ(m.Edges(), c.after) << c.before.W << "," << c.before.N;
    }
}

// FullScreen on a view that is already the whole world raises no event. From any smaller view it
// resets the edges and fires OnDimensionChange, OnZoom and OnInvalidate once each.
TEST(MapModel, FullScreenFiresOnlyWhenTheViewChanges) {
    WorldMapModel m;
    Events ev;
    ev.Attach(m);
    m.FullScreen();
    EXPECT_EQ(ev.dimension + ev.zoom + ev.invalidate, 0);
    SetView(m, 0, 100, 200, 0);
    m.FullScreen();
    EXPECT_EQ(m.Edges(), ViewEdges{});
    EXPECT_EQ(ev.dimension, 1);
    EXPECT_EQ(ev.zoom, 1);
    EXPECT_EQ(ev.invalidate, 1);
    EXPECT_EQ(m.LatSpan(), 10800 * 60);
}

// The third argument is the longitude span in minutes, and the latitude span is half of it.
// Longitude 1200 ±200 gives 1000 to 1400, and latitude 600 ±100 gives 500 to 700. The texts name
// the same centre in degrees. A two-digit longitude degree is a format error.
TEST(MapModel, SetCoordinatesCentresTheView) {
    WorldMapModel m;
    m.SetCoordinatesInt(600, 1200, 400);
    EXPECT_EQ(m.Edges(), (ViewEdges{1000, 700, 1400, 500}));
    ASSERT_TRUE(m.SetCoordinates("10-00-00N", "020-00-00E", 400).ok());
    EXPECT_EQ(m.Edges(), (ViewEdges{1000, 700, 1400, 500}));
    EXPECT_EQ(m.SetCoordinates("10-00-00N", "20-00-00E", 400).message(),
              "Invalid Longitude: Incorrect format");
}

// The 2000 by 1000 minute view on 600 by 300 pixels is 10/3 minutes a pixel in both directions.
// Latitude 500 at longitude 0 maps to (300, 0). The south-east corner maps to (600, 300), so both
// edges count as inside. A point outside returns false and zeroes x and y. The reverse conversion
// returns seconds, so the north-west corner is 500*60 and -1000*60.
TEST(MapModel, ConversionsBetweenPositionsAndPixels) {
    WorldMapModel m;
    m.SetClientSize(600, 300);
    SetView(m, -1000, 500, 1000, -500);
    int x = -1, y = -1;
    EXPECT_TRUE(m.ConvertLatLongtoXYInt(500, 0, x, y));  // on the north edge
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 0);
    EXPECT_FALSE(m.ConvertLatLongtoXYInt(501, 0, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_TRUE(m.ConvertLatLongtoXYInt(-500, 1000, x, y));
    EXPECT_EQ(x, 600);
    EXPECT_EQ(y, 300);
    int32_t lat = 0, lon = 0;
    m.ConvertXYtoLatLong(lat, lon, 300, 150);
    EXPECT_EQ(lat, 0);
    EXPECT_EQ(lon, 0);
    m.ConvertXYtoLatLong(lat, lon, 0, 0);
    EXPECT_EQ(lat, 500 * 60);
    EXPECT_EQ(lon, -1000 * 60);
    bool inside = false;
    ASSERT_TRUE(m.ConvertLatLongtoXY("00-00-00N", "000-00-00E", x, y, inside).ok());
    EXPECT_TRUE(inside);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(m.ConvertLatLongtoXY("0000N", "000-00-00E", x, y, inside).message(),
              "Invalid Latitude: Incorrect format");
}

// Whole world on 360 by 180 pixels is one degree a pixel: x 270 is 90 east and y 45 is 45 north.
// OnPointChange fires only while EnableUpdatedPoints is set.
TEST(MapModel, MouseTrackingOnlyWhenEnabled) {
    WorldMapModel m;
    m.SetClientSize(360, 180);
    int changes = 0;
    m.OnPointChange = [&] { ++changes; };
    m.TrackMouse(180, 90);
    EXPECT_EQ(changes, 0);
    m.EnableUpdatedPoints = true;
    m.TrackMouse(270, 45);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(m.CurrentLatText, "45-00-00N");
    EXPECT_EQ(m.CurrentLongText, "090-00-00E");
}

// A band 8 pixels wide is refused as too small, and nothing zooms. On the whole world at 600 by
// 300, the band from (300, 0) to (600, 150) is the north-east quarter, giving edges 0 to 10800 and
// 0 to 5400, and zoom mode stays on. From a 2 by 1 minute view any band is kNoRoom: the model
// beeps and leaves zoom mode.
TEST(MapModel, RubberBand) {
    WorldMapModel m;
    m.SetClientSize(600, 300);
    Events ev;
    ev.Attach(m);
    m.ZoomMode = true;
    EXPECT_EQ(m.ZoomToBand(100, 100, 108, 150), BandOutcome::kTooSmall);
    EXPECT_EQ(ev.zoom, 0);
    EXPECT_EQ(m.ZoomToBand(300, 0, 600, 150), BandOutcome::kZoomed);
    EXPECT_EQ(m.Edges(), (ViewEdges{0, 5400, 10800, 0}));
    EXPECT_EQ(ev.zoom, 1);
    EXPECT_EQ(ev.dimension, 1);
    EXPECT_TRUE(m.ZoomMode);

    SetView(m, 0, 1, 2, 0);
    EXPECT_EQ(m.ZoomToBand(0, 0, 100, 100), BandOutcome::kNoRoom);
    EXPECT_EQ(ev.beep, 1);
    EXPECT_FALSE(m.ZoomMode);
}

// A refused gap returns an out-of-range message and keeps the previous value, 600 here. An
// accepted gap replaces it.
TEST(MapModel, GridGapsOutOfRange) {
    WorldMapModel m;
    EXPECT_EQ(m.SetGridGapLat(7000).message(), "Latitude value out of range");
    EXPECT_EQ(m.GridGapLat, 600);
    EXPECT_EQ(m.SetGridGapLong(-11000).message(), "Longitude value out of range");
    EXPECT_TRUE(m.SetGridGapLat(300).ok());
    EXPECT_EQ(m.GridGapLat, 300);
}

TEST(MapModel, InsideNonzeroCountsWindingNotCrossings) {
    // A square traced twice in the same direction: even-odd would leave its inside empty.
    std::vector<MapPoint> twice = {{0, 0}, {10, 0}, {10, 10}, {0, 10},
                                   {0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_TRUE(InsideNonzero(twice, 5, 5));
    EXPECT_FALSE(InsideNonzero(twice, 15, 5));
    // An outer ring with an inner ring of opposite direction joined by a bridge: a hole.
    std::vector<MapPoint> holed = {{0, 0},   {30, 0},  {30, 30}, {0, 30},  {0, 0},
                                   {10, 10}, {10, 20}, {20, 20}, {20, 10}, {10, 10}};
    EXPECT_TRUE(InsideNonzero(holed, 5, 5));
    // The bridge out to (10, 10) and the implied closing edge back cancel. The inner ring winds
    // opposite to the outer, so the winding number at (15, 15) is zero.
    EXPECT_FALSE(InsideNonzero(holed, 15, 15));
}

// Arguments are latitude then longitude in minutes. At the origin, Big, Small and State all
// contain the position, and the last of them, State at index 2, wins. With the states section
// masked out, Small at 1 wins. At (500, 500) only Big holds the position. Outside every polygon
// the result is -1.
TEST(MapModel, HitTestPrefersTheLastCandidateAndHonoursTheExcludeMask) {
    quill::test::TempDir dir;
    MapFileContent c;
    c.land = {test::Square("Big", -1000, -1000, 1000, 1000),
              test::Square("Small", -100, -100, 100, 100)};
    c.sections[kStatesSection] = {test::Square("State", -50, -50, 50, 50, 1u << kStatesSection),
                                  test::Square("Far", 5000, 0, 5001, 1, 1u << kStatesSection)};
    ASSERT_TRUE(WriteMapFile(dir / "m.dat", c).ok());
    WorldMapModel m;
    ASSERT_TRUE(m.SetMapfile(dir / "m.dat").ok());
    ASSERT_TRUE(m.EnsureLoaded().ok());
    EXPECT_EQ(m.HitTestPolygonAt(0, 0), 2);
    m.PolyClickExcludeMask = 1u << kStatesSection;
    EXPECT_EQ(m.HitTestPolygonAt(0, 0), 1);
    EXPECT_EQ(m.HitTestPolygonAt(500, 500), 0);
    EXPECT_EQ(m.HitTestPolygonAt(100, 0), 0);  // on Small's box edge: not strictly inside
    EXPECT_EQ(m.HitTestPolygonAt(2000, 0), -1);
    // Through pixels: the whole world on 2160 x 1080 is ten minutes a pixel.
    m.SetClientSize(2160, 1080);
    // Pixel (1080, 540) at ten minutes a pixel is the world's centre, so it hits Small, as the
    // states mask is still set.
    EXPECT_EQ(m.HitTestPolygon(1080, 540), 1);
    // A polygon outside the view is no candidate.
    m.SetStartWLongitude(2000);
    m.RecomputeSpans();
    EXPECT_EQ(m.HitTestPolygonAt(0, 0), -1);
}

// Both points share the box 10 to 14. Its right and bottom edges count as hits, and the first
// index, 0, is returned.
TEST(MapModel, ClickBoxesIncludeTheirEdges) {
    WorldMapModel m;
    m.AddPointInt(0, 0, nullptr, nullptr, kRed, 0, nullptr, 1);
    m.AddPointInt(0, 0, nullptr, nullptr, kRed, 0, nullptr, 2);
    for (TpointObject& p : m.Points()) {
        p.HitLeft = 10;
        p.HitTop = 10;
        p.HitRight = 14;
        p.HitBottom = 14;
    }
    EXPECT_EQ(m.PointAt(14, 14), 0);
    EXPECT_EQ(m.PointAt(10, 12), 0);
    EXPECT_EQ(m.PointAt(15, 12), -1);
}

}  // namespace
}  // namespace quill::map
