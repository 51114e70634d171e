/*
 * Draws a shaded world map as inline SVG. Load reads the map file, converts each land polygon to a
 * compact path and merges the polygons that share a name. Definitions writes those paths once as
 * <defs>, and Render writes <use> references to them, so the Definitions output must be on the
 * same page as the maps that Render produces. Render matches result rows to countries, shades each
 * country that has a positive value in one of five rank classes and appends a legend list with
 * each class's value range.
 */
#include "reports/svg_map.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "base/html.h"
#include "base/strings.h"
#include "map/map_file.h"
#include "map/traffic_map.h"

namespace quill::reports {

namespace {

// Equirectangular, two units a degree, from 180° W and 84° N down to 58° S (Antarctica
// would take a fifth of the picture and holds no visitors).
constexpr double kUnitsPerDegree = 2.0;
constexpr double kNorth = 84.0, kSouth = -58.0;
constexpr int kWidth = 720;
// The height follows from the latitude range: (84 + 58) × 2 = 284 units, against 360 × 2 = 720
// wide.
constexpr int kHeight = static_cast<int>((kNorth - kSouth) * kUnitsPerDegree);
constexpr int kClasses = 5;

// Coordinates are divided by 60 to get degrees and then projected: longitude 0 gives x 360 and
// latitude 84 gives y 0. Points more than two degrees south of the cut are dropped, as are points
// that round to the same unit as the previous one. After the first absolute M, the path uses
// relative l steps, and the blank before dy is left out when dy is negative, because the minus
// sign already separates the numbers.
std::string PolygonPath(const std::vector<map::MapPoint>& points) {
    long px = 0, py = 0;
    int kept = 0;
    std::string body;
    for (const map::MapPoint& p : points) {
        const double lat = p.y / 60.0;
        if (lat < kSouth - 2) continue;
        const long x = std::lround((p.x / 60.0 + 180.0) * kUnitsPerDegree);
        const long y = std::lround((kNorth - lat) * kUnitsPerDegree);
        if (kept > 0 && x == px && y == py) continue;
        if (kept == 0) {
            body = "M" + std::to_string(x) + " " + std::to_string(y);
        } else {
            const long dx = x - px, dy = y - py;
            body += "l" + std::to_string(dx) + (dy < 0 ? "" : " ") + std::to_string(dy);
        }
        px = x;
        py = y;
        ++kept;
    }
    // Outlines smaller than the map's resolution are left out.
    return kept >= 3 ? body + "z" : std::string();
}

std::string CountryId(size_t country) {
    return "wm" + std::to_string(country);
}

}  // namespace

std::string SvgWorldMap::Definitions() const {
    std::string defs = "<svg class=\"defs\" aria-hidden=\"true\" focusable=\"false\"><defs>";
    for (size_t c = 0; c < m_countries.size(); ++c)
        defs += "<path id=\"" + CountryId(c) + "\" d=\"" + m_countries[c].path + "\"/>";
    return defs + "</defs></svg>\n";
}

Status SvgWorldMap::Load(const std::filesystem::path& mapFile) {
    map::MapData data;
    QUILL_RETURN_IF_ERROR(data.Load(mapFile));
    std::map<std::string, size_t> byName;
    std::vector<map::MapPoint> points;
    m_countries.clear();
    for (size_t i = 0; i < data.polys().size(); ++i) {
        const map::TPolyObject& poly = data.polys()[i];
        // Polygons with any feature bit set are not land and are skipped.
        if (poly.FeatureMask != 0) continue;  // land only
        data.LoadPoints(static_cast<int>(i), points);
        std::string path = PolygonPath(points);
        if (path.empty()) continue;
        // A name keeps the index of its first polygon; later polygons of that name append their
        // closed subpath to the same path, so islands and mainland draw as one element.
        auto [it, added] = byName.emplace(poly.Name, m_countries.size());
        if (added) m_countries.push_back({poly.Name, {}});
        m_countries[it->second].path += path;
    }
    // Fails when no polygon gave a path; m_countries has been cleared by then.
    if (m_countries.empty()) return Status::Invalid("the map file holds no land outlines");
    return Status::Ok();
}

std::string SvgWorldMap::Render(const ResultSet& result, ValueUnit unit, const std::string& what,
                                const std::string& id) const {
    // The result's countries in its order, and their values.
    std::vector<std::string> keys;
    std::vector<double> values;
    // A row needs a text key in column 0, which is trimmed and lower-cased for matching. Column 1
    // counts whether it holds an integer or a floating value; anything else counts as 0, so that
    // row is never shaded.
    for (const auto& row : result.rows) {
        if (row.size() < 2 || !std::holds_alternative<std::string>(row[0])) continue;
        keys.push_back(ToLower(Trim(std::get<std::string>(row[0]))));
        double v = 0;
        if (const auto* i = std::get_if<int64_t>(&row[1])) v = static_cast<double>(*i);
        if (const auto* f = std::get_if<double>(&row[1])) v = *f;
        values.push_back(v);
    }
    // The countries drawn, their result row and class.
    struct Shaded {
        size_t country;
        int row;
    };
    std::vector<Shaded> shaded;
    std::vector<bool> rowDrawn(keys.size(), false);
    for (size_t c = 0; c < m_countries.size(); ++c) {
        // A negative result means that no row matched this country; a country whose value is zero
        // or negative stays unshaded.
        const int row = map::MatchPolygonCountry(m_countries[c].name, keys);
        if (row >= 0 && values[static_cast<size_t>(row)] > 0) {
            shaded.push_back({c, row});
            rowDrawn[static_cast<size_t>(row)] = true;
        }
    }
    // Quintiles of the values of the countries on the map, largest first.
    std::vector<double> drawnValues;
    for (size_t r = 0; r < keys.size(); ++r)
        if (rowDrawn[r]) drawnValues.push_back(values[r]);
    std::sort(drawnValues.begin(), drawnValues.end(), std::greater<>());
    const size_t n = drawnValues.size();
    // The class comes from the rank of the value among the drawn values, largest first, and
    // lower_bound finds the first equal value, so equal values share a class. Example: with the
    // values 90, 50, 40, 10 and 5, ranks 0 to 4 give classes 5, 4, 3, 2 and 1; with three values,
    // the classes used are 5, 4 and 2.
    auto classOf = [&](double v) {
        const size_t rank = static_cast<size_t>(
            std::lower_bound(drawnValues.begin(), drawnValues.end(), v, std::greater<>()) -
            drawnValues.begin());
        return kClasses - static_cast<int>(rank * kClasses / std::max<size_t>(n, 1));
    };

    std::string svg = "<svg class=\"map\" id=\"" + id + "\" viewBox=\"0 0 " +
                      std::to_string(kWidth) + " " + std::to_string(kHeight) +
                      "\" role=\"img\" aria-label=\"" +
                      HtmlEscape("World map of " + what + " by country: " + std::to_string(n) +
                                 " countries shaded in " + std::to_string(kClasses) +
                                 " classes. The table below holds every value.") +
                      "\">";
    std::vector<bool> isShaded(m_countries.size(), false);
    for (const Shaded& s : shaded) isShaded[s.country] = true;
    // Unshaded countries are written first, so the shaded ones written later paint over shared
    // borders.
    for (size_t c = 0; c < m_countries.size(); ++c)
        if (!isShaded[c]) svg += "<use href=\"#" + CountryId(c) + "\" class=\"land\"/>";
    for (const Shaded& s : shaded) {
        const double v = values[static_cast<size_t>(s.row)];
        svg += "<use href=\"#" + CountryId(s.country) + "\" class=\"m" +
               std::to_string(classOf(v)) + "\"><title>" + HtmlEscape(m_countries[s.country].name) +
               ": " + ExactFigure(v, unit) + "</title></use>";
    }
    svg += "</svg>";

    // The legend: the value range of each class, largest first.
    std::string legend = "<ul class=\"legend\" aria-label=\"Map legend\">";
    // A class that holds no value gets no legend entry, and a class that holds a single value
    // shows that value alone.
    for (int k = kClasses; k >= 1; --k) {
        double lo = 0, hi = 0;
        bool any = false;
        for (double v : drawnValues) {
            if (classOf(v) != k) continue;
            lo = any ? std::min(lo, v) : v;
            hi = any ? std::max(hi, v) : v;
            any = true;
        }
        if (!any) continue;
        legend += "<li><span class=\"sw m" + std::to_string(k) + "\"></span>" +
                  HtmlEscape(AxisFigure(lo, unit)) +
                  (hi != lo ? " \u2013 " + HtmlEscape(AxisFigure(hi, unit)) : std::string()) +
                  "</li>";
    }
    legend += "<li><span class=\"sw land\"></span>No " + HtmlEscape(ToLower(what)) + "</li></ul>";
    return svg + legend;
}

}  // namespace quill::reports
