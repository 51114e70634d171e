#include "map/traffic_map.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/strings.h"

namespace quill::map {

namespace {

struct Alias {
    const char* polygon;
    const char* country;
};

// The first row whose left side equals the whole polygon name applies.
constexpr Alias kAliases[] = {
    {"luzon is., pi", "philippines"},
    {"samar is., pi", "philippines"},
    {"panay is., pi", "philippines"},
    {"palawan is., pi", "philippines"},
    {"mindoro, pi", "philippines"},
    {"negros is., pi", "philippines"},
    {"masabare is., pi", "philippines"},
    {"leyte is., pi", "philippines"},
    {"catanduanes is., pi", "philippines"},
    {"calamian is., pi", "philippines"},
    {"cebu is., pi", "philippines"},
    {"bohol is., pi", "philippines"},
    {"basilan is., pi", "philippines"},
    {"mindanao", "philippines"},
    {"usa", "us commercial"},
    {"hokkaido, japan", "japan"},
    {"honshu, japan", "japan"},
    {"shikoku, japan", "japan"},
    {"kyushu, japan", "japan"},
    {"cheju is., japan", "japan"},
    {"okinawa, japan", "japan"},
    {"amami-o-shima, japan", "japan"},
    {"russia", "russian federation"},
    {"scotland", "united kingdom"},
    {"yugoslovia", "yugoslavia"},
    {"bosnia hercegovina", "bosnia-herzegovina"},
    {"kazakhstan", "kazachstan"},
    {"azerbaijan", "azerbaidjan"},
    {"slovakia", "slovak republic"},
    {"burma", "myanmar(burma)"},
    {"martinique, fr", "martinique"},
    {"guadeloupe, fr", "guadeloupe"},
    {"st. kitts", "saint kitts nevis anguilla"},
    {"nevis", "saint kitts nevis anguilla"},
    {"st. lucia", "saint lucia"},
    {"st. vincent", "saint vincent and grenadines"},
    {"guam", "guam (us)"},
    {"vanatu", "vanuatu"},
    {"java", "indonesia"},
    {"sumatra", "indonesia"},
    {"borneo", "indonesia"},
    {"sulawesi", "indonesia"},
    {"new guinea, indonesia", "indonesia"},
    {"timor", "east timor"},
    {"nambia", "namibia"},
    {"puerto rico", "puerto rico (us)"},
    {"trinidad", "trinidad and tobago"},
    {"tobago", "trinidad and tobago"},
    {"antigua", "antigua and barbuda"},
    {"barbuda", "antigua and barbuda"},
    {"montserrat,uk", "montserrat"},
    {"antartica", "antarctica"},
    {"choiseul,solomon is.", "solomon islands"},
    {"new georgia is.,solomon is.", "solomon islands"},
    {"santa isabel, solomon is.", "solomon islands"},
    {"malaita, solomon is.", "solomon islands"},
    {"guadalcanal, solomon is.", "solomon islands"},
    {"san cristobal, solomon is.", "solomon islands"},
    {"falkland island", "falkland islands (malvinas)"},
    {"burkina", "burkina faso"},
    {"sahara", "western sahara"},
    {"equatorial guinea", "equitorial guinea"},
    {"svalbard, nor", "svalbard and jan mayen islands"},
    {"faroe is., denmark", "faroe islands"},
    {"andros island", "bahamas"},
    {"eleuthera", "bahamas"},
    {"cat is.", "bahamas"},
    {"long is.", "bahamas"},
    {"grand bahama", "bahamas"},
    {"great abaco", "bahamas"},
    {"samoa islands", "western samoa"},
    {"kiritimati", "kiribati"},
};
static_assert(std::size(kAliases) == 72);

constexpr const char* kItems[kMapTypeCount] = {"All Hits", "Top Ten (Hits)", "Top Ten (Bandwidth)",
                                               "Top Ten (User Sessions)",
                                               "Map Selected Document or File"};
constexpr const char* kTitles[kMapTypeCount] = {
    " Hits From All Countries ", " Top Ten Countries (Hits) ", " Top Ten Countries (Bandwidth) ",
    " Top Ten Countries (User Sessions) ", " Country Destinations for: "};

constexpr Colour kRankColours[10] = {kRedColour, kFuchsia, kYellow, kLime,        kAquaColour,
                                     kTeal,      kPurple,  kMaroon, kGreenColour, kOlive};

constexpr const char* kKnownCountry = " AND (COUNTRY_NAME <> '') AND (COUNTRY_NAME <> '??')";

}  // namespace

std::string_view MapTypeItem(MapType type) {
    return kItems[static_cast<int>(type)];
}

std::string MapTitle(MapType type, std::string_view fileDisplayName) {
    std::string title = kTitles[static_cast<int>(type)];
    if (type == MapType::kSelectedFile) title += std::string(fileDisplayName) + " ";
    return title;
}

bool IsTopTen(MapType type) {
    return type == MapType::kTopHits || type == MapType::kTopBandwidth ||
           type == MapType::kTopSessions;
}

std::vector<std::string> MapStatementLines(MapType type,
                                           const std::optional<DateBounds>& logViewRange) {
    switch (type) {
        case MapType::kAllHits:
        case MapType::kTopHits:
            return {"SELECT COUNTRY_NAME, COUNT(COUNTRY_NAME) AS CNT FROM LOG",
                    "WHERE ",
                    "^",
                    "{GETDATERANGE}",
                    kKnownCountry,
                    type == MapType::kAllHits
                        ? "GROUP BY COUNTRY_NAME ORDER BY COUNTRY_NAME"
                        : "GROUP BY COUNTRY_NAME ORDER BY CNT DESC, COUNTRY_NAME"};
        case MapType::kTopBandwidth: {
            std::vector<std::string> lines = {
                "SELECT COUNTRY_NAME, SUM(BYTES_TRANSFERRED) AS BANDWIDTH FROM LOG", "WHERE ", "^",
                "{GETDATERANGE}", kKnownCountry};
            if (logViewRange)
                lines.push_back(" AND LOG_DATE >= " + SqlQuote(logViewRange->from) +
                                " AND LOG_DATE <= " + SqlQuote(logViewRange->to));
            lines.push_back("GROUP BY COUNTRY_NAME ORDER BY BANDWIDTH DESC, COUNTRY_NAME");
            return lines;
        }
        case MapType::kTopSessions:
            return {"SELECT COUNTRY_NAME, COUNT(USER_NAME) AS BANDWIDTH FROM LOG",
                    "WHERE ",
                    "^",
                    "{GETDATERANGE}",
                    kKnownCountry,
                    "GROUP BY COUNTRY_NAME ORDER BY BANDWIDTH DESC, COUNTRY_NAME"};
        case MapType::kSelectedFile:
            return {
                "SELECT COUNTRY_NAME, SUM(BYTES_TRANSFERRED) AS BANDWIDTH FROM LOG WHERE "
                "(COUNTRY_NAME <> '') AND (COUNTRY_NAME <> '??') AND ",
                "^", "{GETFILENAME}", "{GETDATERANGE}",
                "GROUP BY COUNTRY_NAME ORDER BY BANDWIDTH DESC, COUNTRY_NAME"};
    }
    return {};
}

std::string AliasCountryName(std::string_view polygonName) {
    std::string name = ToLower(polygonName);
    for (const Alias& a : kAliases)
        if (name == a.polygon) return a.country;
    return name;
}

std::string TranslateCountryName(std::string_view polygonName) {
    std::string name = ToLower(polygonName);
    for (const Alias& a : kAliases)
        if (name == a.polygon) return a.country;
    if (name.find("malaysia") != std::string::npos) return "malaysia";
    if (name.find("indonesia") != std::string::npos) return "indonesia";
    return name;
}

int MatchPolygonCountry(std::string_view polygonName,
                        const std::vector<std::string>& lowerCountries) {
    auto find = [&](const std::string& name) {
        if (name.empty()) return -1;
        auto it = std::find(lowerCountries.begin(), lowerCountries.end(), name);
        return it == lowerCountries.end() ? -1 : static_cast<int>(it - lowerCountries.begin());
    };
    int row = find(TranslateCountryName(polygonName));
    if (row < 0) row = find(ToLower(polygonName));
    // The United States polygon shows the "US Commercial" traffic; visitors placed by their
    // address are "United States", which it shows where no .com traffic is there.
    if (row < 0 && ToLower(polygonName) == "usa") row = find("united states");
    return row;
}

Colour BandColour(int64_t hits) {
    if (hits <= 100) return kLime;
    if (hits <= 200) return kTeal;
    if (hits <= 300) return kOlive;
    if (hits <= 400) return kYellow;
    if (hits <= 500) return kMaroon;
    if (hits <= 1000) return kFuchsia;
    return kRedColour;
}

Colour RankColour(int rank) {
    return rank >= 1 && rank <= 10 ? kRankColours[rank - 1] : 0;
}

const std::vector<LegendBand>& HitBands() {
    static const std::vector<LegendBand> bands = {{kLime, "1 - 100 Hits"},
                                                  {kTeal, "101 - 200 Hits"},
                                                  {kOlive, "201 - 300 Hits"},
                                                  {kYellow, "301 - 400 Hits"},
                                                  {kMaroon, "401 - 500 Hits"},
                                                  {kFuchsia, "501 - 1000 Hits"},
                                                  {kRedColour, "More than 1000 Hits"}};
    return bands;
}

void TrimTopTen(std::vector<MapRow>& rows) {
    if (rows.size() > 10) rows.resize(10);
}

std::vector<LegendBand> TopTenLegend(const std::vector<MapRow>& rows,
                                     std::vector<std::string>& captions) {
    std::vector<LegendBand> legend;
    captions.clear();
    for (size_t k = 0; k < rows.size() && k < 10; ++k)
        captions.push_back(rows[k].country ? *rows[k].country : "( Unknown - Not Shown)");
    for (size_t k = 0; k < captions.size(); ++k)
        legend.push_back({RankColour(int(k) + 1), captions[k].c_str()});
    return legend;
}

TrafficColouring::TrafficColouring(MapType type, std::vector<MapRow> rows, Colour landColour)
    : m_type(type), m_rows(std::move(rows)), m_land(landColour) {
    for (const MapRow& r : m_rows) m_lowerNames.push_back(r.country ? ToLower(*r.country) : "");
}

std::optional<Colour> TrafficColouring::ColourOfRow(size_t index) const {
    switch (m_type) {
        case MapType::kAllHits:
            return BandColour(m_rows[index].value);
        case MapType::kSelectedFile:
            return kRedColour;
        default: {
            Colour c = RankColour(static_cast<int>(index) + 1);
            return index < 10 ? c : m_land;
        }
    }
}

std::optional<Colour> TrafficColouring::ColourOf(std::string_view polygonName) const {
    int row = MatchPolygonCountry(polygonName, m_lowerNames);
    if (row < 0) return std::nullopt;
    return ColourOfRow(static_cast<size_t>(row));
}

void ApplyTrafficMapLook(WorldMapModel& model) {
    model.WaterColor = kBlue;
    model.LandBrush.color = kWhite;
    model.LakeBrush.color = kBlue;
    model.LakePen.color = kBlue;
    model.DetailOptions = 0;
    model.ShowPoints = model.ShowLines = model.ShowPointLabels = false;
    model.EnableUpdatedPoints = false;
    model.ActiveDraw = true;
    model.PolyClickEnabled = true;
    model.ZoomMode = true;
    model.PolyDrawMask = 1;
    model.PolyClickExcludeMask = 0;
}

void AttachColouring(WorldMapModel& model, const TrafficColouring& colouring) {
    model.OnPolyDraw = [&colouring](TPolyObject& poly, int, bool& modified) {
        if (std::optional<Colour> c = colouring.ColourOf(poly.Name)) {
            poly.BrushColor = *c;
            modified = true;
        }
    };
}

}  // namespace quill::map
