// Positions as degree-minute-second text ("45-30-15N", "120-30-15W") and the unit
// conversions of the map: whole minutes for map data and view edges, whole seconds for
// points, lines and conversions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/status.h"

namespace quill::map {

// Reads a latitude text (7 characters once every "-" is removed) into seconds; south is
// negative. Failures carry the user-visible texts "Invalid Latitude[: ...]".
Result<int32_t> ParseLatitude(std::string_view text);
// Reads a longitude text (8 characters once every "-" is removed) into seconds; west is
// negative. Failures carry "Invalid Longitude[: ...]".
Result<int32_t> ParseLongitude(std::string_view text);

// Seconds to text: "00-30-00N", "001-00-00E".
std::string FormatLatitude(int32_t seconds);
std::string FormatLongitude(int32_t seconds);

// Decimal degrees to seconds, rounded to the nearest integer with halves to even.
int32_t DegreesToSeconds(double degrees);
// Rounds halves to even, as every rounding of the map does.
int64_t RoundEven(double v);

}  // namespace quill::map
