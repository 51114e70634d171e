// The binary map file: a 162-byte header of section starts, then 59-byte record headers each
// followed by its points (16-bit longitude, latitude in whole minutes), little-endian. Loading
// keeps every record in one compact store; the polygon objects hold only the bounding box and
// where the record lies in the store.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/status.h"

namespace quill::map {

inline constexpr int kHeaderSize = 162;
inline constexpr int kRecordHeaderSize = 59;
inline constexpr int kMaxNameLength = 40;
inline constexpr int32_t kMaxRecordPoints = 14500;
inline constexpr int kSectionCount = 31;  // sections 1..31; land has mask 0

// Sections with a fixed meaning; 5..31 are owner features.
inline constexpr int kStatesSection = 2;
inline constexpr int kLakesSection = 3;
inline constexpr int kRiversSection = 4;
inline constexpr int kFirstOwnerSection = 5;
// Bit 0 of an owner feature's mask draws it as an open line.
inline constexpr uint32_t kOpenLineBit = 1;

// Windows colour value 0x00BBGGRR.
using Colour = uint32_t;

struct MapPoint {
    int32_t x = 0;  // longitude, minutes
    int32_t y = 0;  // latitude, minutes
};

// One record as a writer gives it and the store keeps it.
struct MapRecord {
    std::string name;
    uint32_t featureMask = 0;
    Colour brushColor = 0x008000;
    uint8_t brushStyle = 0;
    Colour penColor = 0;
    uint8_t penStyle = 0;
    std::vector<MapPoint> points;
};

struct TPolyObject {
    std::string Name;
    int32_t MaxLat = -5400;
    int32_t MinLat = 5400;
    int32_t MaxLong = -10800;
    int32_t MinLong = 10800;
    int32_t PointCount = 0;
    uint32_t FeatureMask = 0;
    int32_t StorePos = 0;
    Colour BrushColor = 0x008000;
    uint8_t BrushStyle = 0;
    Colour PenColor = 0;
    uint8_t PenStyle = 0;
};

// The loaded map: polygons in file order (land, then sections 1..31), their records in the
// store, and where each section begins.
class MapData {
public:
    // Reads the file as laid out above. A missing file fails with "Cannot locate map
    // datafile"; a file shorter than it claims, or a record of more than kMaxRecordPoints
    // points, fails with an I/O error and leaves the object empty.
    Status Load(const std::filesystem::path& file);
    void Clear();

    bool loaded() const { return m_loaded; }
    const std::vector<TPolyObject>& polys() const { return m_polys; }
    std::vector<TPolyObject>& polys() { return m_polys; }
    // Section n (1..31): the index of its first polygon (0 when absent) and its store start.
    int sectionFirst(int n) const { return m_sectionFirst[n]; }
    int sectionStore(int n) const { return m_sectionStore[n]; }
    bool sectionPresent(int n) const { return m_sectionStart[n] != 0; }
    size_t storeSize() const { return m_store.size(); }

    // Copies polygon i's points into `buffer` (resized, capacity kept) and returns them.
    void LoadPoints(int i, std::vector<MapPoint>& buffer) const;
    // The points of the record at store position `pos`, and its header fields.
    void LoadPointsAt(int32_t pos, std::vector<MapPoint>& buffer) const;
    TPolyObject HeaderAt(int32_t pos) const;
    // The position of the record after the one at `pos`.
    int32_t NextRecord(int32_t pos) const;

private:
    std::vector<TPolyObject> m_polys;
    std::vector<uint8_t> m_store;
    std::array<int32_t, kSectionCount + 1> m_sectionStart{};
    std::array<int, kSectionCount + 1> m_sectionFirst{};
    std::array<int32_t, kSectionCount + 1> m_sectionStore{};
    bool m_loaded = false;
};

// Writes a map file: `land` from offset 162, then each present section's records from the
// section start written into the header. Records with more than kMaxRecordPoints points or
// coordinates outside 16 bits are refused.
struct MapFileContent {
    std::vector<MapRecord> land;
    std::array<std::vector<MapRecord>, kSectionCount + 1> sections;  // [1..31]
};
Status WriteMapFile(const std::filesystem::path& file, const MapFileContent& content);

// Lower-level writer for tests that lay out unusual files: one record's bytes.
std::vector<uint8_t> EncodeRecord(const MapRecord& record);

}  // namespace quill::map
