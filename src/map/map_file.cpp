/*
 * Reads and writes the binary map file. Load pulls the whole file into memory and takes the
 * section starts from the header. It then walks the land records and each section's run of records
 * with RecordReader, which checks every record against the file's end and widens its 16-bit points
 * to 32-bit pairs. Each accepted record's header and widened points are appended to one byte
 * store, and its TPolyObject keeps the bounding box and store offset. HeaderAt, NextRecord and
 * LoadPointsAt later read the store by those offsets, while WriteMapFile and EncodeRecord produce
 * the file layout in reverse.
 */
#include "map/map_file.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace quill::map {

namespace {

int32_t GetI32(const uint8_t* p) {
    // Assembles the four bytes least significant first. The cast gives the two's-complement value,
    // so FF FF FF FF reads as -1.
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return static_cast<int32_t>(v);
}

int16_t GetI16(const uint8_t* p) {
    // Sign-extends: bytes FF 7F give 32767, and 00 80 give -32768.
    return static_cast<int16_t>(uint16_t(p[0]) | uint16_t(p[1]) << 8);
}

void PutI32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}

void AppendI32(std::vector<uint8_t>& out, int32_t v) {
    size_t at = out.size();
    out.resize(at + 4);
    PutI32(out, at, static_cast<uint32_t>(v));
}

// Header fields of a record header (file or store: the layout is the same).
TPolyObject ReadHeader(const uint8_t* h) {
    TPolyObject p;
    // The length byte can hold up to 255, but only the 40-byte name field that follows it is read.
    int len = std::min<int>(h[0], kMaxNameLength);
    p.Name.assign(reinterpret_cast<const char*>(h + 1), len);
    // These offsets are the same in file and store, since the store copies each header unchanged.
    // The bounding box keeps the TPolyObject defaults for the caller to widen.
    p.PointCount = GetI32(h + 41);
    p.FeatureMask = static_cast<uint32_t>(GetI32(h + 45));
    p.BrushColor = static_cast<uint32_t>(GetI32(h + 49));
    p.BrushStyle = h[53];
    p.PenColor = static_cast<uint32_t>(GetI32(h + 54));
    p.PenStyle = h[58];
    return p;
}

// Reads records from a whole file held in memory; offsets play the part of seeks.
class RecordReader {
public:
    explicit RecordReader(const std::vector<uint8_t>& file) : m_file(file) {}

    // Reads the record at `pos` into `poly` (bounding box included) and its widened bytes
    // into `bytes`; returns the position after it.
    Result<size_t> Read(size_t pos, TPolyObject& poly, std::vector<uint8_t>& bytes) const {
        if (pos + kRecordHeaderSize > m_file.size())
            return Status::Io("The map file ends inside a record header");
        const uint8_t* h = m_file.data() + pos;
        poly = ReadHeader(h);
        int32_t n = poly.PointCount;
        if (n < 0 || n > kMaxRecordPoints)
            return Status::Io("A map record has " + std::to_string(n) + " points; at most " +
                              std::to_string(kMaxRecordPoints) + " are allowed");
        // Points take 4 bytes each in the file, so a record of 10 points ends 59 + 40 = 99 bytes
        // after pos.
        size_t end = pos + kRecordHeaderSize + size_t(n) * 4;
        if (end > m_file.size()) return Status::Io("The map file ends inside a record");
        bytes.assign(h, h + kRecordHeaderSize);
        // In the store each point takes 8 bytes, matching NextRecord's stride.
        bytes.reserve(kRecordHeaderSize + size_t(n) * 8);
        for (int32_t i = 0; i < n; ++i) {
            int32_t x = GetI16(h + kRecordHeaderSize + i * 4);
            int32_t y = GetI16(h + kRecordHeaderSize + i * 4 + 2);
            AppendI32(bytes, x);
            AppendI32(bytes, y);
            // The box starts at inverted defaults, so the first point sets all four sides. A
            // record with zero points keeps the inverted box.
            poly.MinLong = std::min(poly.MinLong, x);
            poly.MaxLong = std::max(poly.MaxLong, x);
            poly.MinLat = std::min(poly.MinLat, y);
            poly.MaxLat = std::max(poly.MaxLat, y);
        }
        return end;
    }

private:
    const std::vector<uint8_t>& m_file;
};

}  // namespace

void MapData::Clear() {
    m_polys.clear();
    m_store.clear();
    m_sectionStart.fill(0);
    m_sectionFirst.fill(0);
    m_sectionStore.fill(0);
    m_loaded = false;
}

Status MapData::Load(const std::filesystem::path& path) {
    // Clearing first means every failure path, the early returns included, leaves the object empty
    // and not loaded.
    Clear();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return Status::Io("Cannot locate map datafile");
    std::ifstream in(path, std::ios::binary);
    if (!in) return Status::Io("Cannot open " + path.string());
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    if (file.size() < size_t(kHeaderSize)) return Status::Io("The map file has no full header");
    // Section n's start is a 32-bit offset at 26 + 4n, so section 31's start lies at bytes
    // 150..153. Entry 0 of the section arrays is unused.
    for (int n = 1; n <= kSectionCount; ++n) m_sectionStart[n] = GetI32(file.data() + 26 + 4 * n);

    RecordReader reader(file);
    TPolyObject poly;
    std::vector<uint8_t> bytes;
    auto keep = [&] {
        // StorePos is the store size before appending, which is the offset where this record's
        // header lands.
        poly.StorePos = static_cast<int32_t>(m_store.size());
        m_store.insert(m_store.end(), bytes.begin(), bytes.end());
        m_polys.push_back(poly);
    };
    auto fail = [&](Status s) {
        Clear();
        return s;
    };

    // Land records run from the data start until the first record with a mask; the file's
    // last record is kept whatever its mask.
    size_t pos = kHeaderSize;
    // Land is read only when at least one record header fits after the file header and the first
    // record's mask, at 162 + 45, is zero.
    bool landFirst = file.size() >= size_t(kHeaderSize + kRecordHeaderSize) &&
                     GetI32(file.data() + kHeaderSize + 45) == 0;
    while (landFirst && pos < file.size()) {
        Result<size_t> next = reader.Read(pos, poly, bytes);
        if (!next) return fail(next.status());
        // A masked record ends the land run unless it is the file's last record, which is kept.
        if (poly.FeatureMask != 0 && *next < file.size()) break;
        keep();
        pos = *next;
    }

    for (int n = 1; n <= kSectionCount; ++n) {
        if (m_sectionStart[n] == 0) continue;
        m_sectionFirst[n] = static_cast<int>(m_polys.size());
        m_sectionStore[n] = static_cast<int32_t>(m_store.size());
        // A negative stored start converts to a large unsigned offset past the file end. Such a
        // section reads no records, though its first index and store start are still set.
        pos = static_cast<uint32_t>(m_sectionStart[n]);
        while (pos < file.size()) {
            Result<size_t> next = reader.Read(pos, poly, bytes);
            if (!next) return fail(next.status());
            // A section's run ends at the first record lacking its bit, or at the file end.
            if (!(poly.FeatureMask & (1u << n))) break;
            keep();
            pos = *next;
        }
    }
    m_loaded = true;
    return Status::Ok();
}

TPolyObject MapData::HeaderAt(int32_t pos) const {
    return ReadHeader(m_store.data() + pos);
}

int32_t MapData::NextRecord(int32_t pos) const {
    // Store records are 59 bytes plus 8 per point, so after a 10-point record at pos the next
    // begins at pos + 139.
    return pos + kRecordHeaderSize + GetI32(m_store.data() + pos + 41) * 8;
}

void MapData::LoadPointsAt(int32_t pos, std::vector<MapPoint>& buffer) const {
    int32_t n = GetI32(m_store.data() + pos + 41);
    // resize keeps the capacity, so a reused buffer reallocates only for a record larger than any
    // before.
    buffer.resize(n);
    // The store holds the points as little-endian 32-bit pairs, the layout of MapPoint here.
    static_assert(sizeof(MapPoint) == 8);
    std::memcpy(buffer.data(), m_store.data() + pos + kRecordHeaderSize, size_t(n) * 8);
}

void MapData::LoadPoints(int i, std::vector<MapPoint>& buffer) const {
    LoadPointsAt(m_polys[i].StorePos, buffer);
}

std::vector<uint8_t> EncodeRecord(const MapRecord& r) {
    std::vector<uint8_t> out(kRecordHeaderSize, 0);
    // The name is cut to 40 bytes. The rest of the header stays zero unless set below.
    size_t len = std::min<size_t>(r.name.size(), kMaxNameLength);
    out[0] = static_cast<uint8_t>(len);
    std::memcpy(out.data() + 1, r.name.data(), len);
    PutI32(out, 41, static_cast<uint32_t>(r.points.size()));
    PutI32(out, 45, r.featureMask);
    PutI32(out, 49, r.brushColor);
    out[53] = r.brushStyle;
    PutI32(out, 54, r.penColor);
    out[58] = r.penStyle;
    for (const MapPoint& p : r.points) {
        for (int32_t v : {p.x, p.y}) {
            // Each coordinate keeps only its low 16 bits, x then y, so -1 becomes FF FF. Range
            // checking is left to the caller, as WriteMapFile does it.
            out.push_back(uint8_t(v & 0xFF));
            out.push_back(uint8_t((v >> 8) & 0xFF));
        }
    }
    return out;
}

Status WriteMapFile(const std::filesystem::path& path, const MapFileContent& content) {
    // A zeroed header leaves every absent section's start at 0, which Load reads as absent.
    std::vector<uint8_t> out(kHeaderSize, 0);
    auto append = [&](const MapRecord& r) -> Status {
        if (r.points.size() > size_t(kMaxRecordPoints))
            return Status::Invalid("record " + r.name + " has more than " +
                                   std::to_string(kMaxRecordPoints) + " points");
        for (const MapPoint& p : r.points)
            if (p.x < -32768 || p.x > 32767 || p.y < -32768 || p.y > 32767)
                return Status::Invalid("record " + r.name + " has a point outside 16 bits");
        std::vector<uint8_t> bytes = EncodeRecord(r);
        out.insert(out.end(), bytes.begin(), bytes.end());
        return Status::Ok();
    };
    // A refused record returns before the file is opened, so nothing is written.
    for (const MapRecord& r : content.land) QUILL_RETURN_IF_ERROR(append(r));
    for (int n = 1; n <= kSectionCount; ++n) {
        if (content.sections[n].empty()) continue;
        // The section start is the current output size, so it points at the first of the records
        // appended next.
        PutI32(out, 26 + 4 * n, static_cast<uint32_t>(out.size()));
        for (const MapRecord& r : content.sections[n]) QUILL_RETURN_IF_ERROR(append(r));
    }
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    f.close();
    // Checked after close so that a failure from either the write or the close is reported.
    if (!f) return Status::Io("Cannot write " + path.string());
    return Status::Ok();
}

}  // namespace quill::map
