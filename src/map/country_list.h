// The country list viewer's data and its two links with the map: the rows of the countries
// table with their flags, the polygons a list row paints, and the row a clicked polygon names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "map/map_file.h"
#include "store/sqlite_db.h"

namespace quill::map {

struct CountryEntry {
    std::string code;
    std::string name;
    std::string flag;  // the picture's bytes as stored (PNG), empty when there is none
};

// Every row of the countries table, ordered by country name.
Result<std::vector<CountryEntry>> LoadCountryList(store::Database& db);

// The polygons that stand for `country` (compared without letter case), in the map's order:
// those whose name translates to it through the alias table and its containment rules, and
// those carrying the country's own name.
std::vector<int> PolygonsOfCountry(const std::vector<TPolyObject>& polys, std::string_view country);

// The list row a clicked polygon names: the polygon's name through the alias table alone
// (no containment rules), else its own name, looked up without letter case; -1 for none.
int CountryRowOfPolygon(const std::vector<CountryEntry>& rows, std::string_view polygonName);

}  // namespace quill::map
