/*
 * Gives the country list its rows, read from the countries table with their flag bytes and ordered
 * by name then code, and links them with map polygons both ways: a country name to the indexes of
 * its polygons through MatchPolygonCountry, and a clicked polygon's name to a list row.
 */
#include "map/country_list.h"

#include "base/strings.h"
#include "map/traffic_map.h"

namespace quill::map {

Result<std::vector<CountryEntry>> LoadCountryList(store::Database& db) {
    std::vector<CountryEntry> rows;
    try {
        store::Statement st = db.MustPrepare(
            "SELECT COUNTRY_CODE, COUNTRY_NAME, COUNTRY_FLAG FROM countries "
            "ORDER BY COUNTRY_NAME, COUNTRY_CODE");
        while (st.Step()) rows.push_back({st.Text(0), st.Text(1), st.Blob(2)});
    } catch (const Error& e) {
        return e.status();
    }
    return rows;
}

std::vector<int> PolygonsOfCountry(const std::vector<TPolyObject>& polys,
                                   std::string_view country) {
    std::vector<int> found;
    const std::vector<std::string> wanted = {ToLower(country)};
    for (size_t i = 0; i < polys.size(); ++i)
        if (MatchPolygonCountry(polys[i].Name, wanted) == 0) found.push_back(static_cast<int>(i));
    return found;
}

int CountryRowOfPolygon(const std::vector<CountryEntry>& rows, std::string_view polygonName) {
    const std::string alias = AliasCountryName(polygonName);
    const std::string own = ToLower(polygonName);
    // The alias is tried before the polygon's own name, an empty alias is passed over, and the
    // first row matching without case wins.
    for (const std::string& name : {alias, own}) {
        if (name.empty()) continue;
        for (size_t i = 0; i < rows.size(); ++i)
            if (IEquals(rows[i].name, name)) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace quill::map
