// Small map files written by the tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "map/map_file.h"

namespace quill::map::test {

// A closed square record from (x0, y0) to (x1, y1), minutes.
MapRecord Square(const std::string& name, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                 uint32_t mask = 0);

// Writes raw bytes: the header with the given section starts, then `records` as they come.
void WriteRaw(const std::filesystem::path& file, const std::vector<std::pair<int, int32_t>>& starts,
              const std::vector<std::vector<uint8_t>>& records);

}  // namespace quill::map::test
