// The traffic map's rules without pixels: the five map types with their titles and
// statements, the alias table that turns map polygon names into the country names of the hit
// table, and the colour each country gets from a map result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "map/map_file.h"
#include "map/map_model.h"

namespace quill::map {

enum class MapType { kAllHits = 0, kTopHits, kTopBandwidth, kTopSessions, kSelectedFile };
inline constexpr int kMapTypeCount = 5;

// "All Hits", "Top Ten (Hits)", … as the Select Map Type list shows them.
std::string_view MapTypeItem(MapType type);
// " Hits From All Countries ", …; the file type appends the file's display name.
std::string MapTitle(MapType type, std::string_view fileDisplayName = {});
inline constexpr const char* kNoMapTitle = "No map data plotted";
bool IsTopTen(MapType type);

// The statement of a map type as lines for the macro expansion: the line "^" receives the
// conditions of {GETDATERANGE} (and {GETFILENAME} for the file type). `logViewRange`, when
// given, bounds the bandwidth map by the log view's dates ("YYYY-MM-DD", inclusive).
struct DateBounds {
    std::string from, to;
};
std::vector<std::string> MapStatementLines(MapType type,
                                           const std::optional<DateBounds>& logViewRange = {});

// One row of a map result: the country (absent for a null COUNTRY_NAME) and its count or total.
struct MapRow {
    std::optional<std::string> country;
    int64_t value = 0;
};

// Lower-cased polygon name -> lower-cased country name of the hit table.
std::string TranslateCountryName(std::string_view polygonName);
// The alias table alone (without the "malaysia" and "indonesia" containment rules): the
// country of a polygon named in the table, else the lower-cased name itself.
std::string AliasCountryName(std::string_view polygonName);

// The position of the country a polygon stands for in `lowerCountries` (lower-cased names, in
// rank order; empty entries never match): the first equal to the polygon's translated name,
// else the first equal to its own lower-cased name (a polygon carrying a country's own
// spelling, such as "Kazakhstan", which the alias table turns into "kazachstan"); -1 for none.
int MatchPolygonCountry(std::string_view polygonName,
                        const std::vector<std::string>& lowerCountries);

// The colour bands of All Hits: 0-100 lime, 101-200 teal, … more than 1000 red.
Colour BandColour(int64_t hits);
// Rank colours 1..10 of the Top Ten maps (and the report's maps); 0 for other ranks.
Colour RankColour(int rank);
struct LegendBand {
    Colour color;
    const char* caption;
};
// The seven bands of the All Hits legend, top to bottom.
const std::vector<LegendBand>& HitBands();

inline constexpr Colour kLime = 0x00FF00, kTeal = 0x808000, kOlive = 0x008080, kYellow = 0x00FFFF,
                        kMaroon = 0x000080, kFuchsia = 0xFF00FF, kRedColour = 0x0000FF,
                        kAquaColour = 0xFFFF00, kPurple = 0x800080, kGreenColour = 0x008000;

// Colours polygons from a map result. The rows are scanned from the first; the first row
// whose lower-cased country equals the polygon's translated name decides. When the translated
// name matches no row, the polygon's own lower-cased name is tried.
class TrafficColouring {
public:
    TrafficColouring(MapType type, std::vector<MapRow> rows, Colour landColour);
    // The colour of the polygon, or nullopt when no row names its country.
    std::optional<Colour> ColourOf(std::string_view polygonName) const;
    const std::vector<MapRow>& rows() const { return m_rows; }
    MapType type() const { return m_type; }

private:
    std::optional<Colour> ColourOfRow(size_t index) const;

    MapType m_type;
    std::vector<MapRow> m_rows;
    std::vector<std::string> m_lowerNames;  // "" for a null country: matches nothing
    Colour m_land;
};

// Keeps the first ten rows of a Top Ten result.
void TrimTopTen(std::vector<MapRow>& rows);

// The legend of a Top Ten map: up to ten captions ("( Unknown - Not Shown)" for a null
// country) with their rank colours.
std::vector<LegendBand> TopTenLegend(const std::vector<MapRow>& rows,
                                     std::vector<std::string>& captions);

// The traffic map's look: blue water, white land, no borders, lakes, rivers or grid, and only
// land polygons offered to the colouring.
void ApplyTrafficMapLook(WorldMapModel& model);
// Colours the land polygons of `model` from `colouring`, which must outlive its drawings.
void AttachColouring(WorldMapModel& model, const TrafficColouring& colouring);

}  // namespace quill::map
