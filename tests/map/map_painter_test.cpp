// Drawing the map into pictures and image files, checked pixel by pixel.
#include "map/map_painter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <set>

#include "map/map_test_files.h"
#include "store/workspace.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace quill::map {
namespace {

// Expected colours for land and water when the model's defaults are left alone.
const QColor kLandGreen(0, 128, 0);
const QColor kWater(0, 255, 255);

// A tiny world: one land square over the centre half, a lake in it, a state border line.
class MapPainterTest : public ::testing::Test {
protected:
    // On 600 by 300 pixels the whole world is 36 minutes a pixel. Middle fills x 150 to 450 and y
    // 75 to 225. Isle fills x (7200+10800)/36 = 500 to 550 and y (5400-3600)/36 = 50 to 100.
    // DetailOptions 0 keeps lakes, states and grid off until a test turns them on.
    void SetUp() override {
        MapFileContent c;
        c.land = {test::Square("Middle", -5400, -2700, 5400, 2700),
                  test::Square("Isle", 7200, 1800, 9000, 3600)};
        // The file stores colours with blue in the high byte, so 0x0000FF reads back as red.
        c.land[1].brushColor = 0x0000FF;  // red in the file
        c.sections[kLakesSection] = {
            test::Square("Lake", -600, -600, 600, 600, 1u << kLakesSection)};
        MapRecord border;
        border.name = "Border";
        border.featureMask = 1u << kStatesSection;
        border.points = {{0, -2700}, {0, 2700}};
        c.sections[kStatesSection] = {border};
        ASSERT_TRUE(WriteMapFile(m_dir / "tiny.dat", c).ok());
        ASSERT_TRUE(m_model.SetMapfile(m_dir / "tiny.dat").ok());
        m_model.ActiveDraw = true;
        m_model.DetailOptions = 0;
    }

    QColor At(const QImage& img, int x, int y) { return img.pixelColor(x, y); }

    quill::test::TempDir m_dir;
    WorldMapModel m_model;
    // Declared after m_model, so the model is constructed before the painter that holds it.
    MapPainter m_painter{m_model};
};

// Rebuild loads the map if needed, draws land over water and clears NeedsRebuild.
TEST_F(MapPainterTest, RebuildDrawsLandOnWater) {
    ASSERT_TRUE(m_painter.Rebuild(QSize(600, 300)).ok());
    const QImage& img = m_painter.picture();
    EXPECT_EQ(At(img, 200, 150), kLandGreen);
    EXPECT_EQ(At(img, 20, 20), kWater);
    EXPECT_EQ(At(img, 580, 280), kWater);
    EXPECT_FALSE(m_model.NeedsRebuild);
}

// With ActiveDraw off, Rebuild paints only water. It does not even load the map file, and the
// rebuild stays due.
TEST_F(MapPainterTest, RebuildWithActiveDrawOffIsPlainWaterAndStaysDue) {
    m_model.ActiveDraw = false;
    ASSERT_TRUE(m_painter.Rebuild(QSize(100, 50)).ok());
    EXPECT_EQ(At(m_painter.picture(), 50, 25), kWater);
    EXPECT_TRUE(m_model.NeedsRebuild);
    EXPECT_FALSE(m_model.Data().loaded());
}

// A model with no map file set fails with this message, still paints water and leaves the rebuild
// due.
TEST_F(MapPainterTest, MissingMapFileLeavesWaterAndTheRebuildDue) {
    WorldMapModel model;
    model.ActiveDraw = true;
    MapPainter painter(model);
    Status s = painter.Rebuild(QSize(100, 50));
    EXPECT_EQ(s.message(), "Cannot locate map datafile");
    EXPECT_EQ(painter.picture().pixelColor(50, 25), kWater);
    EXPECT_TRUE(model.NeedsRebuild);
}

// OnPolyDraw runs only for polygons whose section bit is in PolyDrawMask, and the mask starts
// empty. Mask 1 selects the two land squares, so it is called twice.
TEST_F(MapPainterTest, PolyDrawHandlerOnlyForSectionsInTheMask) {
    int calls = 0;
    m_model.OnPolyDraw = [&](TPolyObject&, int, bool& modified) {
        ++calls;
        modified = true;
    };
    ASSERT_TRUE(m_painter.Rebuild(QSize(600, 300)).ok());
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(At(m_painter.picture(), 525, 75), kLandGreen);  // the isle in LandBrush

    // Modified without a change: the colours of the map file record.
    m_model.PolyDrawMask = 1;
    // Setting `modified` without changing anything draws each polygon in its record's colours
    // instead of LandBrush: the isle turns red and Middle takes its stored 0x008000.
    ASSERT_TRUE(m_painter.Rebuild(QSize(600, 300)).ok());
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(At(m_painter.picture(), 525, 75), QColor(255, 0, 0));
    EXPECT_EQ(At(m_painter.picture(), 200, 150), kLandGreen);  // 0x008000 from its record

    m_model.OnPolyDraw = [&](TPolyObject& poly, int index, bool& modified) {
        if (index == 0) {
            poly.BrushColor = 0xFF0000;  // blue
            modified = true;
        }
    };
    // Only index 0 is marked modified, so Middle is drawn in the handler's colour and the isle
    // falls back to LandBrush.
    ASSERT_TRUE(m_painter.Rebuild(QSize(600, 300)).ok());
    EXPECT_EQ(At(m_painter.picture(), 200, 150), QColor(0, 0, 255));
    EXPECT_EQ(At(m_painter.picture(), 525, 75), kLandGreen);
}

TEST_F(MapPainterTest, LakesAndStatesFollowTheDetailOptions) {
    // The lake spans pixels 283 to 317 around the centre. Without doShowLakes its pixels stay
    // land.
    ASSERT_TRUE(m_painter.Rebuild(QSize(600, 300)).ok());
    EXPECT_EQ(At(m_painter.picture(), 305, 150), kLandGreen);
    m_model.DetailOptions = doShowLakes | doShowStates;
    m_model.BorderPen.color = kRed;
    ASSERT_TRUE(m_painter.Rebuild(QSize(600, 300)).ok());
    EXPECT_EQ(At(m_painter.picture(), 305, 150), QColor(0, 0, 255));  // lake
    // The border at longitude 0 runs down x 300 from y 75 to 225 and is drawn with BorderPen.
    EXPECT_EQ(At(m_painter.picture(), 300, 100), QColor(255, 0, 0));  // border line
}

TEST_F(MapPainterTest, DrawPolygonHighlightsOnePolygon) {
    ASSERT_TRUE(m_painter.Rebuild(QSize(600, 300)).ok());
    // Repaints polygon 1, the isle, in the given colours on the existing picture without a
    // rebuild, leaving Middle as it was.
    m_painter.DrawPolygon(1, kBlack, kWhite, 0);
    EXPECT_EQ(At(m_painter.picture(), 525, 75), QColor(255, 255, 255));
    EXPECT_EQ(At(m_painter.picture(), 200, 150), kLandGreen);
}

// At 720 by 360 pixels there are two pixels to a degree. Meridians fall every 30 pixels, with 165
// west at (180-165)*2 = 30. Parallels fall every 20 pixels, with the equator at 180 and 80 north
// at 20. The world's outer edges get no line.
TEST_F(MapPainterTest, GridLinesOnTheWholeWorld) {
    m_model.DetailOptions = doShowGrid;
    m_model.GridPen.color = kRed;
    ASSERT_TRUE(m_painter.Rebuild(QSize(720, 360)).ok());
    const QImage& img = m_painter.picture();
    // Meridians every 15 degrees (30 px), parallels every 10 degrees (20 px).
    EXPECT_EQ(At(img, 360, 300), QColor(255, 0, 0));  // 000
    EXPECT_EQ(At(img, 30, 300), QColor(255, 0, 0));   // 165W
    EXPECT_EQ(At(img, 690, 300), QColor(255, 0, 0));  // 165E
    EXPECT_EQ(At(img, 500, 180), QColor(255, 0, 0));  // the equator
    EXPECT_EQ(At(img, 500, 20), QColor(255, 0, 0));   // 80N
    EXPECT_NE(At(img, 500, 0), QColor(255, 0, 0));    // no parallel on the north edge
    EXPECT_NE(At(img, 0, 300), QColor(255, 0, 0));    // nor a meridian on the west edge
}

TEST_F(MapPainterTest, PointsAreDrawnAndGetTheirClickBoxes) {
    m_model.ShowPoints = true;
    m_model.AddPointInt(0, 0, nullptr, nullptr, kRed, 1, nullptr, 1);
    m_model.AddPointInt(5400, 0, nullptr, nullptr, kRed, 0, nullptr, 2);  // on the edge: skipped
    ASSERT_TRUE(m_painter.Rebuild(QSize(600, 300)).ok());
    // The point at the centre pixel (300, 150) gets a box from 298 to 302 across and from 148
    // down. PointAt(302, 152) hits it. The point skipped on the north edge keeps a zero box.
    const TpointObject& p = m_model.Points()[0];
    EXPECT_EQ(p.HitLeft, 298);
    EXPECT_EQ(p.HitRight, 302);
    EXPECT_EQ(p.HitTop, 148);
    EXPECT_EQ(At(m_painter.picture(), 300, 150), QColor(255, 0, 0));
    EXPECT_EQ(m_model.PointAt(302, 152), 0);
    EXPECT_EQ(m_model.Points()[1].HitRight, 0);
    EXPECT_FALSE(m_painter.pointsBeingDrawn());
}

// The user handler runs after the map on each full drawing, both Rebuild and RenderImage. That is
// why its magenta square is still visible in both images and it ran twice.
TEST_F(MapPainterTest, UserDrawRunsLastOnEveryFullDrawing) {
    int calls = 0;
    m_painter.OnMapUserDraw = [&](QPainter& p) {
        ++calls;
        p.fillRect(0, 0, 5, 5, Qt::magenta);
    };
    ASSERT_TRUE(m_painter.Rebuild(QSize(600, 300)).ok());
    EXPECT_EQ(At(m_painter.picture(), 2, 2), QColor(255, 0, 255));
    QImage saved = m_painter.RenderImage(300, 150, kWhite);
    EXPECT_EQ(saved.pixelColor(2, 2), QColor(255, 0, 255));
    EXPECT_EQ(calls, 2);
}

// The format follows the extension, whatever its letter case. Each file is 400 by 200 with a black
// frame pixel at the corner and the given background inside. At 54 minutes a pixel, Middle covers
// x 100 to 300 and y 50 to 150, so (150, 100) is land.
TEST_F(MapPainterTest, SaveToFileWritesTheRequestedSizeWithAFrame) {
    m_model.SetClientSize(600, 300);
    struct Case {
        const char* name;
        const char* format;
    } cases[] = {{"map.bmp", "BMP"}, {"map.gif", "GIF"}, {"MAP.GIF", "GIF"}, {"map.png", "PNG"}};
    for (const Case& c : cases) {
        std::filesystem::path file = m_dir / c.name;
        ASSERT_TRUE(m_painter.SaveToFile(file, 400, 200, kSilver).ok()) << c.name;
        QImage img(QString::fromStdString(file.string()), c.format);
        ASSERT_FALSE(img.isNull()) << c.name;
        EXPECT_EQ(img.size(), QSize(400, 200)) << c.name;
        EXPECT_EQ(img.pixelColor(0, 0), QColor(0, 0, 0)) << c.name;          // frame
        EXPECT_EQ(img.pixelColor(10, 10), QColor(192, 192, 192)) << c.name;  // background
        EXPECT_EQ(img.pixelColor(150, 100), kLandGreen) << c.name;
    }
    QImage bmp(QString::fromStdString((m_dir / "map.bmp").string()));
    EXPECT_EQ(bmp.depth(), 32);  // read back as RGB32; the file itself is 24-bit
    FILE* f = std::fopen((m_dir / "map.bmp").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char header[30];
    ASSERT_EQ(std::fread(header, 1, 30, f), 30u);
    std::fclose(f);
    // In a BMP, byte 28 is the bits-per-pixel field of the info header that follows the 14-byte
    // file header.
    EXPECT_EQ(header[28], 24);  // bits per pixel
}

// Writing into a folder that does not exist is an I/O error for both the GIF and the BMP path.
TEST_F(MapPainterTest, SavingToAFolderThatIsNotThereFails) {
    EXPECT_EQ(m_painter.SaveToFile(m_dir / "no" / "map.gif", 40, 20, kWhite).code(),
              StatusCode::kIoError);
    EXPECT_EQ(m_painter.SaveToFile(m_dir / "no" / "map.bmp", 40, 20, kWhite).code(),
              StatusCode::kIoError);
}

// The shipped map, drawn whole.
TEST(ShippedMap, LandWhereLandIs) {
    // The shipped map file is looked up under the build directory's share folder.
    std::filesystem::path file = quill::test::BinaryDir() / "share/quillorbit/MapData/wrldcmpl.dat";
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    WorldMapModel model;
    ASSERT_TRUE(model.SetMapfile(file).ok());
    model.ActiveDraw = true;
    model.WaterColor = kBlue;
    model.LandBrush.color = kWhite;
    model.LandPen.color = kWhite;  // outlines would hide what a pixel holds
    MapPainter painter(model);
    ASSERT_TRUE(painter.Rebuild(QSize(600, 400)).ok());
    const QImage& img = painter.picture();
    // x = (lon + 180) * 600 / 360, y = (90 - lat) * 400 / 180
    auto at = [&](double lat, double lon) {
        // Kansas, at 38.5 north and 98 west, maps to x = 82*600/360 = 136 and y = 51.5*400/180 =
        // 114 after truncation.
        return img.pixelColor(int((lon + 180) * 600 / 360), int((90 - lat) * 400 / 180));
    };
    EXPECT_EQ(at(23, 10), QColor(255, 255, 255)) << "Sahara";
    EXPECT_EQ(at(65, 100), QColor(255, 255, 255)) << "Siberia";
    EXPECT_EQ(at(-25, 135), QColor(255, 255, 255)) << "Australia";
    EXPECT_EQ(at(38.5, -98), QColor(255, 255, 255)) << "Kansas";
    EXPECT_EQ(at(0, -140), QColor(0, 0, 255)) << "Pacific";
    EXPECT_EQ(at(-30, -20), QColor(0, 0, 255)) << "South Atlantic";
    EXPECT_EQ(at(-20, 80), QColor(0, 0, 255)) << "Indian Ocean";
    EXPECT_EQ(at(-29.5, 28.2), QColor(255, 255, 255)) << "Lesotho, a hole of South Africa";
}

TEST(ShippedMap, PolygonsCarryTheCountryTableNames) {
    std::filesystem::path file = quill::test::BinaryDir() / "share/quillorbit/MapData/wrldcmpl.dat";
    MapData data;
    ASSERT_TRUE(data.Load(file).ok());
    std::set<std::string> names;
    for (const TPolyObject& p : data.polys()) {
        names.insert(p.Name);
        // Each polygon stays within the per-record point limit.
        EXPECT_LE(p.PointCount, kMaxRecordPoints);
    }
    for (const char* n : {"USA", "Japan", "Russian Federation", "United Kingdom", "Kazachstan",
                          "Germany", "Brazil", "Australia", "Malaysia"})
        EXPECT_EQ(names.count(n), 1u) << n;
    // The polygons use the country table's spelling, so the long form of the name is absent.
    EXPECT_EQ(names.count("United States of America"), 0u);
    EXPECT_TRUE(data.sectionPresent(kStatesSection));
    EXPECT_FALSE(data.sectionPresent(kLakesSection));
    // A hit test finds the country under a position.
    WorldMapModel model;
    ASSERT_TRUE(model.SetMapfile(file).ok());
    ASSERT_TRUE(model.EnsureLoaded().ok());
    // Masking out the states section makes the hit test return the country instead of a state
    // polygon drawn later. Paris is 2931 minutes north and 141 east.
    model.PolyClickExcludeMask = 1u << kStatesSection;
    int i = model.HitTestPolygonAt(48 * 60 + 51, 2 * 60 + 21);  // Paris
    ASSERT_GE(i, 0);
    EXPECT_EQ(model.Data().polys()[i].Name, "France");
}

TEST(ShippedMap, CopiedIntoNewAndOlderWorkspaces) {
    std::filesystem::path share = quill::test::BinaryDir() / "share/quillorbit";
    ASSERT_TRUE(std::filesystem::exists(share / "MapData/wrldcmpl.dat"));
    // Workspace startup copies the map from the folder named by this environment variable into its
    // MapData folder.
    setenv("QUILLORBIT_SHARE", share.c_str(), 1);
    quill::test::TempDir root;
    {
        // Each workspace is scoped so it is destroyed before the next one opens the same root.
        store::Workspace ws(root.path());
        ASSERT_TRUE(ws.Startup().ok());
        EXPECT_TRUE(std::filesystem::exists(ws.MapDataDir() / "wrldcmpl.dat"));
    }
    // A workspace from before the map shipped gets it at its next start.
    std::filesystem::remove(root / "MapData/wrldcmpl.dat");
    {
        store::Workspace ws(root.path());
        ASSERT_TRUE(ws.Startup().ok());
        // Startup copies the file back when it is missing, and the copy has the shipped file's
        // size.
        EXPECT_EQ(std::filesystem::file_size(ws.MapDataDir() / "wrldcmpl.dat"),
                  std::filesystem::file_size(share / "MapData/wrldcmpl.dat"));
    }
    unsetenv("QUILLORBIT_SHARE");
}

}  // namespace
}  // namespace quill::map
