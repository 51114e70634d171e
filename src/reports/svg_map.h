// The modern report page's world map: the land outlines of the installed map data as an
// inline SVG choropleth. The countries of a section's result are shaded in five classes of
// their values (quintiles of the countries that have one), each with a <title> holding the
// exact value; a legend gives the value range of each class. Colours come from the page's
// CSS (classes m1..m5), so the map follows the light and dark scheme.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/status.h"
#include "reports/result_set.h"
#include "reports/svg_charts.h"

namespace quill::reports {

class SvgWorldMap {
public:
    // Reads the land outlines of the map file (MapData/wrldcmpl.dat) and simplifies them to
    // the page's resolution. Fails with the map's message when the file is missing or bad.
    Status Load(const std::filesystem::path& mapFile);
    bool loaded() const { return !m_countries.empty(); }

    // The countries' outlines, once on a page, in an SVG of no size that the maps refer to.
    std::string Definitions() const;
    // The map and its legend (HTML) for a result with country names in its first column and
    // the values in its second. `what` names the value ("Hits") in the text alternative.
    std::string Render(const ResultSet& result, ValueUnit unit, const std::string& what,
                       const std::string& id) const;

private:
    struct Country {
        std::string name;
        std::string path;  // SVG path data of all its polygons; drawn by reference
    };
    std::vector<Country> m_countries;
};

}  // namespace quill::reports
