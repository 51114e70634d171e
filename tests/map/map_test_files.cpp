/*
 * Writes map files for the tests. Square builds a closed five-point ring record. WriteRaw places
 * little-endian section starts at byte 26 + 4n of a zeroed header and appends record bytes
 * unchecked.
 */
#include "map/map_test_files.h"

#include <fstream>

namespace quill::map::test {

MapRecord Square(const std::string& name, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                 uint32_t mask) {
    MapRecord r;
    r.name = name;
    r.featureMask = mask;
    r.points = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    return r;
}

void WriteRaw(const std::filesystem::path& file, const std::vector<std::pair<int, int32_t>>& starts,
              const std::vector<std::vector<uint8_t>>& records) {
    std::vector<uint8_t> out(kHeaderSize, 0);
    for (auto [n, start] : starts)
        for (int i = 0; i < 4; ++i) out[26 + 4 * n + i] = uint8_t(uint32_t(start) >> (8 * i));
    for (const auto& r : records) out.insert(out.end(), r.begin(), r.end());
    std::ofstream f(file, std::ios::binary);
    f.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
}

}  // namespace quill::map::test
