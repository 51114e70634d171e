// Reading the map file: land pass, section passes, bounding boxes and the compact store.
#include "map/map_file.h"

#include <gtest/gtest.h>

#include "map/map_test_files.h"
#include "support/temp_dir.h"

namespace quill::map {
namespace {

using test::Square;
using test::WriteRaw;

// Land records are read first, then each section's records in file order. StorePos is the byte
// offset into the compact point store: the first record at 0, and the next after a header plus 8
// bytes per point, so Alpha's 5 points give kRecordHeaderSize + 40.
TEST(MapFile, LandThenSectionsInFileOrderWithBoxesAndStore) {
    quill::test::TempDir dir;
    MapFileContent c;
    c.land = {Square("Alpha", -100, -50, 200, 80), Square("Beta", 10, 10, 20, 30)};
    MapRecord lake = Square("Lake", 0, 0, 5, 5, 1u << kLakesSection);
    lake.brushColor = 0x123456;
    lake.penStyle = 2;
    c.sections[kStatesSection] = {Square("State", 1, 1, 2, 2, 1u << kStatesSection)};
    c.sections[kLakesSection] = {lake};
    ASSERT_TRUE(WriteMapFile(dir / "m.dat", c).ok());

    MapData d;
    ASSERT_TRUE(d.Load(dir / "m.dat").ok());
    ASSERT_EQ(d.polys().size(), 4u);
    const TPolyObject& a = d.polys()[0];
    EXPECT_EQ(a.Name, "Alpha");
    EXPECT_EQ(a.MinLong, -100);
    EXPECT_EQ(a.MaxLong, 200);
    EXPECT_EQ(a.MinLat, -50);
    EXPECT_EQ(a.MaxLat, 80);
    EXPECT_EQ(a.PointCount, 5);
    EXPECT_EQ(a.StorePos, 0);
    EXPECT_EQ(d.polys()[1].StorePos, kRecordHeaderSize + 5 * 8);
    // The two land records take indexes 0 and 1, so states start at 2 and lakes at 3.
    EXPECT_EQ(d.sectionFirst(kStatesSection), 2);
    EXPECT_EQ(d.sectionFirst(kLakesSection), 3);
    EXPECT_FALSE(d.sectionPresent(kRiversSection));
    // An absent section also reports 0 as its first index, so sectionPresent must be checked
    // before that index is used.
    EXPECT_EQ(d.sectionFirst(kRiversSection), 0);
    EXPECT_EQ(d.polys()[3].BrushColor, 0x123456u);
    EXPECT_EQ(d.polys()[3].PenStyle, 2);
    // sectionStore gives the store offset of a section's first record.
    EXPECT_EQ(d.sectionStore(kLakesSection), d.polys()[3].StorePos);

    std::vector<MapPoint> pts;
    d.LoadPoints(0, pts);
    ASSERT_EQ(pts.size(), 5u);
    // Point 2 of the square is its far corner, (200, 80).
    EXPECT_EQ(pts[2].x, 200);
    EXPECT_EQ(pts[2].y, 80);
}

// Negative coordinates must come back negative after the round trip through the file.
TEST(MapFile, NegativeCoordinatesAreSignExtended) {
    quill::test::TempDir dir;
    MapFileContent c;
    c.land = {Square("South West", -10800, -5400, -10000, -5000)};
    ASSERT_TRUE(WriteMapFile(dir / "m.dat", c).ok());
    MapData d;
    ASSERT_TRUE(d.Load(dir / "m.dat").ok());
    std::vector<MapPoint> pts;
    d.LoadPoints(0, pts);
    EXPECT_EQ(pts[0].x, -10800);
    EXPECT_EQ(pts[0].y, -5400);
}

TEST(MapFile, FirstRecordAlreadyASectionGivesNoLand) {
    quill::test::TempDir dir;
    MapFileContent c;
    // The first record is already at a section offset, so no record is read as land and the states
    // section starts at index 0.
    c.sections[kStatesSection] = {Square("S1", 0, 0, 1, 1, 4), Square("S2", 0, 0, 1, 1, 4)};
    ASSERT_TRUE(WriteMapFile(dir / "m.dat", c).ok());
    MapData d;
    ASSERT_TRUE(d.Load(dir / "m.dat").ok());
    ASSERT_EQ(d.polys().size(), 2u);
    EXPECT_EQ(d.polys()[0].Name, "S1");
    EXPECT_EQ(d.sectionFirst(kStatesSection), 0);
}

TEST(MapFile, SectionStartAtARecordWithoutItsBitIsEmpty) {
    quill::test::TempDir dir;
    std::vector<uint8_t> land = EncodeRecord(Square("Land", 0, 0, 10, 10));
    std::vector<uint8_t> lake = EncodeRecord(Square("Lake", 0, 0, 1, 1, 1u << kLakesSection));
    std::vector<uint8_t> pond = EncodeRecord(Square("Pond", 0, 0, 1, 1, 1u << kLakesSection));
    int32_t lakeAt = kHeaderSize + int32_t(land.size());
    // Section 2 points at the lake record, which does not carry bit 2.
    WriteRaw(dir / "m.dat", {{kStatesSection, lakeAt}, {kLakesSection, lakeAt}},
             {land, lake, pond});
    MapData d;
    ASSERT_TRUE(d.Load(dir / "m.dat").ok());
    ASSERT_EQ(d.polys().size(), 3u);
    // A section counts as present from its offset alone, and its first index is the record at that
    // offset, shared here with lakes.
    EXPECT_TRUE(d.sectionPresent(kStatesSection));
    EXPECT_EQ(d.sectionFirst(kStatesSection), 1);
    EXPECT_EQ(d.sectionFirst(kLakesSection), 1);
    EXPECT_EQ(d.polys()[1].Name, "Lake");
}

TEST(MapFile, LastRecordIsKeptByTheLandPassWhateverItsMask) {
    quill::test::TempDir dir;
    // With no section offsets every record is read as land, and the last record's mask is kept as
    // stored.
    WriteRaw(dir / "m.dat", {},
             {EncodeRecord(Square("Land", 0, 0, 10, 10)),
              EncodeRecord(Square("Tail", 0, 0, 1, 1, 1u << 7))});
    MapData d;
    ASSERT_TRUE(d.Load(dir / "m.dat").ok());
    ASSERT_EQ(d.polys().size(), 2u);
    EXPECT_EQ(d.polys()[1].Name, "Tail");
    EXPECT_EQ(d.polys()[1].FeatureMask, 1u << 7);
}

// With no points the box keeps its start values, with each maximum at the low extreme and each
// minimum at the high one, so minimum above maximum marks it empty. The record after it must still
// load.
TEST(MapFile, RecordWithoutPointsHasAnEmptyBox) {
    quill::test::TempDir dir;
    MapRecord empty;
    empty.name = "Nothing";
    MapFileContent c;
    c.land = {empty, Square("After", 0, 0, 1, 1)};
    ASSERT_TRUE(WriteMapFile(dir / "m.dat", c).ok());
    MapData d;
    ASSERT_TRUE(d.Load(dir / "m.dat").ok());
    ASSERT_EQ(d.polys().size(), 2u);
    EXPECT_EQ(d.polys()[0].PointCount, 0);
    EXPECT_EQ(d.polys()[0].MaxLat, -5400);
    EXPECT_EQ(d.polys()[0].MinLat, 5400);
    EXPECT_EQ(d.polys()[0].MaxLong, -10800);
    EXPECT_EQ(d.polys()[0].MinLong, 10800);
    EXPECT_EQ(d.polys()[1].Name, "After");
}

// A name longer than 40 characters comes back cut to its first 40.
TEST(MapFile, LongNamesAreCutAtFortyCharacters) {
    quill::test::TempDir dir;
    MapFileContent c;
    c.land = {Square(std::string(50, 'x'), 0, 0, 1, 1)};
    ASSERT_TRUE(WriteMapFile(dir / "m.dat", c).ok());
    MapData d;
    ASSERT_TRUE(d.Load(dir / "m.dat").ok());
    EXPECT_EQ(d.polys()[0].Name, std::string(40, 'x'));
}

// A failed load returns kIoError and leaves loaded() false and polys() empty.
TEST(MapFile, FailuresLeaveTheMapNotLoaded) {
    quill::test::TempDir dir;
    MapData d;
    Status missing = d.Load(dir / "none.dat");
    EXPECT_EQ(missing.code(), StatusCode::kIoError);
    EXPECT_EQ(missing.message(), "Cannot locate map datafile");

    std::vector<uint8_t> rec = EncodeRecord(Square("Cut", 0, 0, 10, 10));
    // Dropping the last 3 bytes cuts into the final point, so the file ends inside the record.
    rec.resize(rec.size() - 3);
    WriteRaw(dir / "short.dat", {}, {rec});
    Status shortFile = d.Load(dir / "short.dat");
    EXPECT_EQ(shortFile.code(), StatusCode::kIoError);
    EXPECT_FALSE(d.loaded());
    EXPECT_TRUE(d.polys().empty());

    // The declared point count is far larger than the data present, and the load must refuse it.
    std::vector<uint8_t> huge = EncodeRecord(Square("Huge", 0, 0, 1, 1));
    huge[41] = 0xFF;
    huge[42] = 0xFF;  // 65535 points
    WriteRaw(dir / "huge.dat", {}, {huge});
    EXPECT_EQ(d.Load(dir / "huge.dat").code(), StatusCode::kIoError);
    EXPECT_FALSE(d.loaded());
}

// The writer fails on a record with more than kMaxRecordPoints points, and on a coordinate of
// 40000.
TEST(MapFile, WriterRefusesRecordsItCannotStore) {
    quill::test::TempDir dir;
    MapFileContent c;
    MapRecord big;
    big.points.resize(kMaxRecordPoints + 1);
    c.land = {big};
    EXPECT_FALSE(WriteMapFile(dir / "m.dat", c).ok());
    c.land = {Square("Far", 0, 0, 40000, 1)};
    EXPECT_FALSE(WriteMapFile(dir / "m.dat", c).ok());
}

}  // namespace
}  // namespace quill::map
