// Builds the world map file from Natural Earth outlines (TopoJSON of the npm package
// world-atlas) and, when given, the US state borders of us-atlas.
//
// Land records are named with the country's name in the shipped country table, found by the
// feature's ISO 3166 numeric code (numeric -> alpha-2 -> domain label -> COUNTRY_NAME), so
// that the traffic map matches them; the United States is named "USA", which the map's
// alias table turns into the "US Commercial" row. Features without a code keep their short
// Natural Earth name. State borders are the shared edges of two states, as open lines.
//
// make_worldmap --world countries-50m.json [--states states-10m.json] --iso iso_3166-1.json
//               --names names.tsv --countries countries.dat --out wrldcmpl.dat
#include <sqlite3.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "map/map_file.h"

namespace {

using quill::map::kMaxRecordPoints;
using quill::map::MapPoint;
using quill::map::MapRecord;
using Ring = std::vector<MapPoint>;

[[noreturn]] void Die(const std::string& message) {
    std::fprintf(stderr, "make_worldmap: %s\n", message.c_str());
    std::exit(1);
}

QJsonObject ReadJson(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) Die("cannot read " + path);
    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    if (doc.isNull()) Die(path + ": " + error.errorString().toStdString());
    return doc.object();
}

// A TopoJSON topology: its arcs decoded to whole minutes.
class Topology {
public:
    explicit Topology(const QJsonObject& topo) : m_topo(topo) {
        QJsonObject t = topo["transform"].toObject();
        QJsonArray scale = t["scale"].toArray(), translate = t["translate"].toArray();
        for (const QJsonValue& arcValue : topo["arcs"].toArray()) {
            Ring arc;
            double x = 0, y = 0;
            for (const QJsonValue& pv : arcValue.toArray()) {
                QJsonArray p = pv.toArray();
                x += p[0].toDouble();
                y += p[1].toDouble();
                double lon = x * scale[0].toDouble() + translate[0].toDouble();
                double lat = y * scale[1].toDouble() + translate[1].toDouble();
                MapPoint m{static_cast<int32_t>(std::lround(std::clamp(lon, -180.0, 180.0) * 60)),
                           static_cast<int32_t>(std::lround(std::clamp(lat, -90.0, 90.0) * 60))};
                if (arc.empty() || arc.back().x != m.x || arc.back().y != m.y) arc.push_back(m);
            }
            m_arcs.push_back(std::move(arc));
        }
    }

    QJsonArray Geometries(const char* object) const {
        return m_topo["objects"].toObject()[object].toObject()["geometries"].toArray();
    }

    const Ring& Arc(int i) const { return m_arcs[i < 0 ? ~i : i]; }

    // A ring joined from its arcs; each arc after the first starts where the last ended.
    Ring JoinRing(const QJsonArray& arcs) const {
        Ring ring;
        for (const QJsonValue& v : arcs) {
            int i = v.toInt();
            Ring arc = Arc(i);
            if (i < 0) std::reverse(arc.begin(), arc.end());
            for (const MapPoint& p : arc)
                if (ring.empty() || ring.back().x != p.x || ring.back().y != p.y) ring.push_back(p);
        }
        return ring;
    }

private:
    QJsonObject m_topo;
    std::vector<Ring> m_arcs;
};

double SignedArea(const Ring& r) {
    double a = 0;
    for (size_t i = 0; i < r.size(); ++i) {
        const MapPoint& p = r[i];
        const MapPoint& q = r[(i + 1) % r.size()];
        a += double(p.x) * q.y - double(q.x) * p.y;
    }
    return a / 2;
}

void Close(Ring& r) {
    if (!r.empty() && (r.front().x != r.back().x || r.front().y != r.back().y))
        r.push_back(r.front());
}

// Outlines that cross the antimeridian do so as a jump of more than 180 degrees between two
// points. Such a ring is unwrapped into one continuous outline (a ring around a pole is closed
// along the pole), then cut into the pieces that fall into -180..180 and into the world shifted
// once east or west.
Ring ClipSide(const Ring& in, int32_t cut, bool west);

std::vector<Ring> CutAtAntimeridian(const Ring& ring, bool& wasCut) {
    Ring u;
    int32_t offset = 0;
    double latSum = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        if (i > 0) {
            int32_t dx = ring[i].x - ring[i - 1].x;
            if (dx > 10800)
                offset -= 21600;
            else if (dx < -10800)
                offset += 21600;
        }
        u.push_back({ring[i].x + offset, ring[i].y});
        latSum += ring[i].y;
    }
    wasCut = offset != 0 || std::any_of(u.begin(), u.end(), [](const MapPoint& p) {
                 return p.x > 10800 || p.x < -10800;
             });
    if (!wasCut) return {ring};
    if (offset != 0) {
        int32_t pole = latSum < 0 ? -5400 : 5400;
        u.push_back({u.back().x, pole});
        u.push_back({u.front().x, pole});
    }
    std::vector<Ring> pieces;
    for (int32_t shift : {0, -21600, 21600}) {
        Ring shifted = u;
        for (MapPoint& p : shifted) p.x += shift;
        Ring piece = ClipSide(ClipSide(shifted, 10800, true), -10800, false);
        if (piece.size() >= 3 && std::abs(SignedArea(piece)) >= 1) pieces.push_back(piece);
    }
    return pieces;
}

// One polygon with its holes as one point list: the outer ring counter-clockwise, each hole
// clockwise and reached from the outer ring's first point and back, so that under the
// nonzero rule the holes stay empty and the bridges cancel out.
std::vector<Ring> PolygonPoints(const Topology& topo, const QJsonArray& rings) {
    std::vector<Ring> out;
    bool cut = false;
    for (int k = 0; k < rings.size(); ++k) {
        Ring r = topo.JoinRing(rings[k].toArray());
        if (r.size() < 3) continue;
        if (k == 0) {
            for (Ring& piece : CutAtAntimeridian(r, cut)) {
                if (SignedArea(piece) < 0) std::reverse(piece.begin(), piece.end());
                Close(piece);
                out.push_back(piece);
            }
            continue;
        }
        // Holes of an outline that was cut are left out; none of them crosses the line.
        if (cut || out.empty()) continue;
        double area = SignedArea(r);
        if (area == 0) continue;
        if (area > 0) std::reverse(r.begin(), r.end());
        Close(r);
        Ring& outer = out.front();
        MapPoint start = outer.front();
        outer.insert(outer.end(), r.begin(), r.end());
        outer.push_back(start);
    }
    return out;
}

// The part of a closed point list on one side of the meridian x = cut (Sutherland-Hodgman);
// the pieces of both sides together fill what the whole did.
Ring ClipSide(const Ring& in, int32_t cut, bool west) {
    Ring out;
    auto inside = [&](const MapPoint& p) { return west ? p.x <= cut : p.x >= cut; };
    for (size_t i = 0; i < in.size(); ++i) {
        const MapPoint& a = in[i];
        const MapPoint& b = in[(i + 1) % in.size()];
        if (inside(a)) out.push_back(a);
        if (inside(a) != inside(b) && a.x != b.x) {
            double t = double(cut - a.x) / (b.x - a.x);
            out.push_back({cut, static_cast<int32_t>(std::lround(a.y + t * (b.y - a.y)))});
        }
    }
    return out;
}

void SplitToRecords(const Ring& points, std::vector<Ring>& out) {
    if (points.size() <= size_t(kMaxRecordPoints)) {
        out.push_back(points);
        return;
    }
    std::vector<int32_t> xs;
    for (const MapPoint& p : points) xs.push_back(p.x);
    std::nth_element(xs.begin(), xs.begin() + xs.size() / 2, xs.end());
    int32_t cut = xs[xs.size() / 2];
    Ring west = ClipSide(points, cut, true), east = ClipSide(points, cut, false);
    if (west.size() >= points.size() || east.size() >= points.size())
        Die("a polygon cannot be split below the record limit");
    SplitToRecords(west, out);
    SplitToRecords(east, out);
}

std::map<std::string, std::string> ReadCountryNames(const std::string& iso,
                                                    const std::string& names,
                                                    const std::string& countriesDb) {
    // numeric -> alpha-2
    std::map<std::string, std::string> alpha2;
    for (const QJsonValue& v : ReadJson(iso)["3166-1"].toArray()) {
        QJsonObject o = v.toObject();
        alpha2[o["numeric"].toString().toStdString()] = o["alpha_2"].toString().toStdString();
    }
    // alpha-2 -> domain label where it is not the lower-cased code
    std::map<std::string, std::string> label;
    std::ifstream nf(names);
    if (!nf) Die("cannot read " + names);
    for (std::string line; std::getline(nf, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string code, domain;
        std::getline(fields, code, '\t');
        std::getline(fields, domain, '\t');
        if (!domain.empty() && domain != "-") label[code] = domain;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(countriesDb.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        Die("cannot open " + countriesDb);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT COUNTRY_NAME FROM countries WHERE COUNTRY_CODE = ?", -1, &st,
                           nullptr) != SQLITE_OK)
        Die(countriesDb + ": " + sqlite3_errmsg(db));
    std::map<std::string, std::string> byNumeric;
    for (const auto& [numeric, code] : alpha2) {
        std::string domain = label.count(code) ? label[code] : code;
        for (char& c : domain) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, domain.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
            byNumeric[numeric] = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return byNumeric;
}

QJsonArray Polygons(const QJsonObject& geometry) {
    if (geometry["type"].toString() == "Polygon") return QJsonArray{geometry["arcs"]};
    if (geometry["type"].toString() == "MultiPolygon") return geometry["arcs"].toArray();
    return {};
}

std::vector<MapRecord> LandRecords(const Topology& topo,
                                   const std::map<std::string, std::string>& names) {
    std::vector<MapRecord> records;
    for (const QJsonValue& gv : topo.Geometries("countries")) {
        QJsonObject g = gv.toObject();
        std::string id = g["id"].toString().toStdString();
        std::string name = g["properties"].toObject()["name"].toString().toStdString();
        if (id == "840")
            name = "USA";
        else if (auto it = names.find(id); it != names.end())
            name = it->second;
        QJsonArray polygons = Polygons(g);
        // The country object has Antarctica's mainland collapsed onto the pole; the land
        // object holds it whole, with the islands around it.
        if (id == "010") {
            polygons = {};
            for (const QJsonValue& land : topo.Geometries("land"))
                for (const QJsonValue& pv : Polygons(land.toObject())) {
                    Ring outer = topo.JoinRing(pv.toArray()[0].toArray());
                    if (!outer.empty() &&
                        std::all_of(outer.begin(), outer.end(),
                                    [](const MapPoint& p) { return p.y < -60 * 60; }))
                        polygons.append(pv);
                }
        }
        for (const QJsonValue& pv : polygons) {
            std::vector<Ring> parts;
            for (const Ring& points : PolygonPoints(topo, pv.toArray()))
                if (points.size() >= 4) SplitToRecords(points, parts);
            for (Ring& part : parts) {
                MapRecord r;
                r.name = name.substr(0, quill::map::kMaxNameLength);
                r.points = std::move(part);
                records.push_back(std::move(r));
            }
        }
    }
    return records;
}

// Borders between two states: the arcs that two state outlines share.
std::vector<MapRecord> StateBorders(const Topology& topo) {
    std::map<int, std::set<std::string>> users;
    std::function<void(const QJsonValue&, const std::string&)> collect =
        [&](const QJsonValue& v, const std::string& state) {
            if (v.isArray()) {
                for (const QJsonValue& e : v.toArray()) collect(e, state);
            } else {
                int i = v.toInt();
                users[i < 0 ? ~i : i].insert(state);
            }
        };
    for (const QJsonValue& gv : topo.Geometries("states")) {
        QJsonObject g = gv.toObject();
        collect(g["arcs"], g["properties"].toObject()["name"].toString().toStdString());
    }
    std::vector<MapRecord> records;
    for (const auto& [arc, states] : users) {
        if (states.size() < 2) continue;
        std::string name;
        for (const std::string& s : states) name += (name.empty() ? "" : "/") + s;
        const Ring& points = topo.Arc(arc);
        if (points.size() < 2) continue;
        // Open lines split anywhere; consecutive pieces share their end point.
        for (size_t start = 0; start + 1 < points.size(); start += kMaxRecordPoints - 1) {
            size_t end = std::min(points.size(), start + kMaxRecordPoints);
            MapRecord r;
            r.name = name.substr(0, quill::map::kMaxNameLength);
            r.featureMask = 1u << quill::map::kStatesSection;
            r.points.assign(points.begin() + start, points.begin() + end);
            records.push_back(std::move(r));
        }
    }
    return records;
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> opt;
    for (int i = 1; i + 1 < argc; i += 2) opt[argv[i]] = argv[i + 1];
    for (const char* required : {"--world", "--iso", "--names", "--countries", "--out"})
        if (!opt.count(required)) Die(std::string("missing ") + required);

    std::map<std::string, std::string> names =
        ReadCountryNames(opt["--iso"], opt["--names"], opt["--countries"]);
    quill::map::MapFileContent content;
    content.land = LandRecords(Topology(ReadJson(opt["--world"])), names);
    if (opt.count("--states"))
        content.sections[quill::map::kStatesSection] =
            StateBorders(Topology(ReadJson(opt["--states"])));
    std::string tmp = opt["--out"] + ".tmp";
    quill::Status s = quill::map::WriteMapFile(tmp, content);
    if (!s.ok()) Die(s.message());
    if (std::rename(tmp.c_str(), opt["--out"].c_str()) != 0) Die("cannot write " + opt["--out"]);
    size_t points = 0;
    for (const MapRecord& r : content.land) points += r.points.size();
    std::printf("make_worldmap: %zu land records (%zu points), %zu state borders\n",
                content.land.size(), points, content.sections[quill::map::kStatesSection].size());
    return 0;
}
