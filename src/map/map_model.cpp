/*
 * Holds a world map's state apart from drawing: the map file and its lazily loaded MapData, user
 * points and lines, switched-on owner features, the view edges and the client size in pixels.
 * Points and lines are stored in seconds and view edges in whole minutes. Spans are edge
 * differences times 60, so they are in seconds, and the conversion methods move between pixels,
 * minutes and seconds by these units. Changes that alter the drawing set NeedsRebuild and call
 * OnInvalidate, and zooms also fire OnDimensionChange and OnZoom. RecomputeSpans has to run after
 * edges change, because pixel-to-position conversion and the zoom methods read the spans.
 */
#include "map/map_model.h"

#include <algorithm>
#include <cstdlib>

#include "base/strings.h"
#include "map/dms.h"

namespace quill::map {

namespace {

// Limits in minutes: 90 and 180 degrees.
constexpr int32_t kMaxLat = 5400;
constexpr int32_t kMaxLong = 10800;

int32_t Clamp(int32_t v, int32_t limit) {
    return std::clamp(v, -limit, limit);
}

Status ListError(const char* text) {
    return Status::Invalid(text);
}

}  // namespace

WorldMapModel::WorldMapModel() = default;

void WorldMapModel::Invalidate() {
    if (OnInvalidate) OnInvalidate();
}

void WorldMapModel::Beep() {
    if (OnBeep) OnBeep();
}

// --- map file ----------------------------------------------------------------------------

Status WorldMapModel::SetMapfile(const std::filesystem::path& file) {
    // The comparison ignores case, so naming the current file again in different case changes
    // nothing.
    if (IEquals(file.string(), m_mapfile.string())) return Status::Ok();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return Status::Io("Designated Mapfile does not exist");
    m_mapfile = file;
    // The new file is only recorded here; reading it waits for EnsureLoaded.
    m_data.Clear();
    NeedsRebuild = true;
    Invalidate();
    return Status::Ok();
}

Status WorldMapModel::EnsureLoaded() {
    // Loads at most once per file. A failed load leaves the data not loaded, so the next call
    // tries again.
    if (m_data.loaded()) return Status::Ok();
    return m_data.Load(m_mapfile);
}

// --- points ------------------------------------------------------------------------------

TpointObject WorldMapModel::MakePoint(int32_t lat, int32_t lon,
                                      const std::vector<std::string>* labels, const FontSpec* font,
                                      Colour color, uint8_t style,
                                      std::shared_ptr<const PointPicture> bitmap,
                                      int32_t id) const {
    TpointObject p;
    // A null label list leaves the labels unset, and a null font uses LabelFont. The texts are
    // always built from the seconds.
    if (labels) p.Labels = *labels;
    p.Bitmap = std::move(bitmap);
    p.Color = color;
    p.Font = font ? *font : LabelFont;
    p.Style = style;
    p.Lat = lat;
    p.Long = lon;
    p.LatText = FormatLatitude(lat);
    p.LongText = FormatLongitude(lon);
    p.ID = id;
    return p;
}

Result<int> WorldMapModel::AddPoint(const std::string& lat, const std::string& lon,
                                    const std::vector<std::string>* labels, const FontSpec* font,
                                    Colour color, uint8_t style,
                                    std::shared_ptr<const PointPicture> bitmap, int32_t id) {
    // Latitude is parsed first, so when both texts are bad the latitude error is returned. Nothing
    // is added on failure.
    Result<int32_t> la = ParseLatitude(lat);
    if (!la) return la.status();
    Result<int32_t> lo = ParseLongitude(lon);
    if (!lo) return lo.status();
    m_points.push_back(MakePoint(*la, *lo, labels, font, color, style, std::move(bitmap), id));
    // The index stays valid only until a point before it is deleted.
    return static_cast<int>(m_points.size()) - 1;
}

int WorldMapModel::AddPointDec(double lat, double lon, const std::vector<std::string>* labels,
                               const FontSpec* font, Colour color, uint8_t style,
                               std::shared_ptr<const PointPicture> bitmap, int32_t id) {
    // Decimal degrees: 45.5 becomes 163800 seconds.
    m_points.push_back(MakePoint(DegreesToSeconds(lat), DegreesToSeconds(lon), labels, font, color,
                                 style, std::move(bitmap), id));
    return static_cast<int>(m_points.size()) - 1;
}

int WorldMapModel::AddPointInt(int32_t lat, int32_t lon, const std::vector<std::string>* labels,
                               const FontSpec* font, Colour color, uint8_t style,
                               std::shared_ptr<const PointPicture> bitmap, int32_t id) {
    m_points.push_back(
        MakePoint(lat * 60, lon * 60, labels, font, color, style, std::move(bitmap), id));
    return static_cast<int>(m_points.size()) - 1;
}

Status WorldMapModel::UpdatePoint(TpointObject* point, int index, bool redraw) {
    if (m_points.empty()) return ListError("Map pointlist is empty");
    if (index < 0 || index >= static_cast<int>(m_points.size()))
        return ListError("List index out of bounds");
    if (!point) return Status::Invalid("Invalid TPointObject");
    int32_t lat = point->Lat, lon = point->Long;
    // A non-empty LatText makes both texts authoritative, so LongText is parsed even when empty,
    // and then fails. Otherwise the numeric fields are used, and the caller's object gets texts
    // filled in.
    if (!point->LatText.empty()) {
        Result<int32_t> la = ParseLatitude(point->LatText);
        if (!la) return la.status();
        Result<int32_t> lo = ParseLongitude(point->LongText);
        if (!lo) return lo.status();
        lat = *la;
        lon = *lo;
    } else {
        point->LatText = FormatLatitude(lat);
        point->LongText = FormatLongitude(lon);
    }
    TpointObject& p = m_points[index];
    // Labels and bitmap replace the stored ones only when set; every other field is copied as
    // given.
    if (point->Labels) p.Labels = point->Labels;
    if (point->Bitmap) p.Bitmap = point->Bitmap;
    p.Lat = lat;
    p.Long = lon;
    // The stored texts are always reformatted, so "45-30-15n" is kept as "45-30-15N".
    p.LatText = FormatLatitude(lat);
    p.LongText = FormatLongitude(lon);
    p.Font = point->Font;
    p.Color = point->Color;
    p.Style = point->Style;
    p.Data = point->Data;
    p.ID = point->ID;
    if (redraw) {
        NeedsRebuild = true;
        Invalidate();
    }
    return Status::Ok();
}

Status WorldMapModel::GetPoint(TpointObject* point, int index) const {
    if (m_points.empty()) return ListError("Map pointlist is empty");
    if (index < 0 || index >= static_cast<int>(m_points.size()))
        return ListError("Pointlist index out of bounds");
    if (!point) return Status::Invalid("Invalid TPointObject");
    *point = m_points[index];
    return Status::Ok();
}

Status WorldMapModel::DeletePoint(int index) {
    if (index < 0 || index >= static_cast<int>(m_points.size()))
        return ListError("List index out of bounds");
    // Later points move down one index, so indices that AddPoint returned for them change.
    m_points.erase(m_points.begin() + index);
    return Status::Ok();
}

Result<std::vector<TpointObject>*> WorldMapModel::GetPointList() {
    if (m_points.empty()) return ListError("Pointlist is empty");
    // The pointer is to the model's own vector, so changes made through it change the model.
    return &m_points;
}

int WorldMapModel::FindPoint(uint8_t mode, const std::string& value, int start) const {
    int count = static_cast<int>(m_points.size());
    if (start >= count) return -1;
    std::optional<long> wanted;
    if (mode == 1) {
        char* end = nullptr;
        long v = std::strtol(value.c_str(), &end, 10);
        // Mode 1 needs the whole text to be a base-10 integer. Otherwise nothing is scanned and -1
        // is returned.
        if (value.empty() || *end != '\0') return -1;
        wanted = v;
    }
    int found = -1;
    // A negative start counts as 0. The scan does not stop at a match, so the last matching index
    // at or after start is returned.
    for (int i = std::max(start, 0); i < count; ++i) {
        const TpointObject& p = m_points[i];
        bool match = false;
        switch (mode) {
            case 0:
                if (p.Labels)
                    for (const std::string& l : *p.Labels)
                        if (l.find(value) != std::string::npos) match = true;
                break;
            case 1:
                match = p.ID == *wanted;
                break;
            case 2:
                // Modes 2 and 3 compare against the stored, formatted texts, so the value must be
                // in that form, such as "00-30-00N". Any other mode matches nothing.
                match = p.LatText == value;
                break;
            case 3:
                match = p.LongText == value;
                break;
            default:
                break;
        }
        if (match) found = i;
    }
    return found;
}

int WorldMapModel::PointAt(int x, int y) const {
    for (size_t i = 0; i < m_points.size(); ++i) {
        const TpointObject& p = m_points[i];
        // Hit rectangles are inclusive on all four sides; where they overlap, the first point in
        // list order wins.
        if (x >= p.HitLeft && x <= p.HitRight && y >= p.HitTop && y <= p.HitBottom)
            return static_cast<int>(i);
    }
    return -1;
}

// --- lines -------------------------------------------------------------------------------

Result<int> WorldMapModel::AddLine(const std::string& lat1, const std::string& lon1,
                                   const std::string& lat2, const std::string& lon2, Colour color,
                                   int width, int32_t id) {
    Result<int32_t> a = ParseLatitude(lat1);
    if (!a) return a.status();
    Result<int32_t> b = ParseLongitude(lon1);
    if (!b) return b.status();
    Result<int32_t> c = ParseLatitude(lat2);
    if (!c) return c.status();
    Result<int32_t> d = ParseLongitude(lon2);
    if (!d) return d.status();
    m_lines.push_back({*a, *b, *c, *d, color, width, id});
    return static_cast<int>(m_lines.size()) - 1;
}

int WorldMapModel::AddLineInt(int32_t lat1, int32_t lon1, int32_t lat2, int32_t lon2, Colour color,
                              int width, int32_t id) {
    // Integer ends are minutes, stored as seconds.
    m_lines.push_back({lat1 * 60, lon1 * 60, lat2 * 60, lon2 * 60, color, width, id});
    return static_cast<int>(m_lines.size()) - 1;
}

Status WorldMapModel::UpdateLine(const TLineObject* line, int index, bool redraw) {
    if (m_lines.empty()) return ListError("Map Linelist is empty");
    if (index < 0 || index >= static_cast<int>(m_lines.size()))
        return ListError("List index out of bounds");
    if (!line) return Status::Invalid("Invalid TLineObject");
    // Unlike UpdatePoint, this replaces the whole record and parses no text.
    m_lines[index] = *line;
    if (redraw) {
        NeedsRebuild = true;
        Invalidate();
    }
    return Status::Ok();
}

Status WorldMapModel::GetLine(TLineObject* line, int index) const {
    if (m_lines.empty()) return ListError("Map Linelist is empty");
    if (index < 0 || index >= static_cast<int>(m_lines.size()))
        return ListError("Linelist index out of bounds");
    if (!line) return Status::Invalid("Invalid TLineObject");
    *line = m_lines[index];
    return Status::Ok();
}

void WorldMapModel::DeleteLine(int index) {
    // An out-of-range index is ignored without error.
    if (index < 0 || index >= static_cast<int>(m_lines.size())) return;
    m_lines.erase(m_lines.begin() + index);
}

Result<std::vector<TLineObject>*> WorldMapModel::GetLineList() {
    if (m_lines.empty()) return ListError("Line List is empty");
    return &m_lines;
}

// --- owner features ----------------------------------------------------------------------

bool WorldMapModel::TurnOnFeature(int n) {
    // Only owner sections 5..31 can be switched, and turning one on asks for no redraw.
    if (n < kFirstOwnerSection || n > kSectionCount) return false;
    FeaturesOn |= 1u << n;
    return true;
}

void WorldMapModel::TurnOffFeature(int n, bool redraw) {
    // Features that are not on, including numbers outside 5..31, return without touching the
    // redraw state.
    if (!IsFeatureOn(n)) return;
    FeaturesOn &= ~(1u << n);
    if (redraw) {
        NeedsRebuild = true;
        Invalidate();
    }
}

bool WorldMapModel::IsFeatureOn(int n) const {
    return n >= kFirstOwnerSection && n <= kSectionCount && (FeaturesOn & (1u << n)) != 0;
}

// --- view --------------------------------------------------------------------------------

void WorldMapModel::SetStartWLongitude(int32_t v) {
    // Each edge setter clamps to the world but leaves the spans for RecomputeSpans.
    m_edges.W = Clamp(v, kMaxLong);
    NeedsRebuild = true;
}
void WorldMapModel::SetStartELongitude(int32_t v) {
    m_edges.E = Clamp(v, kMaxLong);
    NeedsRebuild = true;
}
void WorldMapModel::SetStartNLatitude(int32_t v) {
    m_edges.N = Clamp(v, kMaxLat);
    NeedsRebuild = true;
}
void WorldMapModel::SetStartSLatitude(int32_t v) {
    m_edges.S = Clamp(v, kMaxLat);
    NeedsRebuild = true;
}

void WorldMapModel::RecomputeSpans() {
    // Edges at plus and minus 5400 minutes give a latitude span of 648000 seconds.
    m_latSpan = int64_t(m_edges.N - m_edges.S) * 60;
    m_longSpan = int64_t(m_edges.E - m_edges.W) * 60;
}

void WorldMapModel::SetClientSize(int width, int height) {
    // Only a real size change marks a rebuild.
    if (width == m_clientWidth && height == m_clientHeight) return;
    m_clientWidth = width;
    m_clientHeight = height;
    NeedsRebuild = true;
}

Status WorldMapModel::SetGridGapLat(int32_t v) {
    if (v == GridGapLat) return Status::Ok();
    // An unchanged value returns before the range check. The allowed range runs from the negative
    // limit to the positive one.
    if (v < -kMaxLat || v > kMaxLat) return Status::Invalid("Latitude value out of range");
    GridGapLat = v;
    // The change is redrawn only when the grid is shown.
    if (DetailOptions & doShowGrid) Invalidate();
    return Status::Ok();
}

Status WorldMapModel::SetGridGapLong(int32_t v) {
    if (v == GridGapLong) return Status::Ok();
    if (v < -kMaxLong || v > kMaxLong) return Status::Invalid("Longitude value out of range");
    GridGapLong = v;
    if (DetailOptions & doShowGrid) Invalidate();
    return Status::Ok();
}

void WorldMapModel::FullScreen() {
    const ViewEdges whole;
    // Returns without firing anything, OnZoom included, when the edges already equal a default
    // ViewEdges.
    if (m_edges == whole) return;
    SetStartWLongitude(whole.W);
    SetStartNLatitude(whole.N);
    SetStartELongitude(whole.E);
    SetStartSLatitude(whole.S);
    RecomputeSpans();
    if (OnDimensionChange) OnDimensionChange();
    Invalidate();
    if (OnZoom) OnZoom();
}

void WorldMapModel::SetEdgesZoomed(ViewEdges e) {
    // Each axis is shifted back inside the world while keeping its size: W -11000, E -9000 becomes
    // W -10800, E -8800. Only one side per axis is moved, so a box wider than the world is then
    // cut by the setters' clamping.
    if (e.W < -kMaxLong) {
        e.E += -kMaxLong - e.W;
        e.W = -kMaxLong;
    } else if (e.E > kMaxLong) {
        e.W -= e.E - kMaxLong;
        e.E = kMaxLong;
    }
    if (e.N > kMaxLat) {
        e.S -= e.N - kMaxLat;
        e.N = kMaxLat;
    } else if (e.S < -kMaxLat) {
        e.N += -kMaxLat - e.S;
        e.S = -kMaxLat;
    }
    SetStartWLongitude(e.W);
    SetStartELongitude(e.E);
    SetStartNLatitude(e.N);
    SetStartSLatitude(e.S);
    RecomputeSpans();
    if (OnDimensionChange) OnDimensionChange();
    NeedsRebuild = true;
    Invalidate();
}

void WorldMapModel::ZoomInByFactor(int32_t lat, int32_t lon, int factor) {
    if (factor != 0) {
        // lat and lon are the new centre in minutes, and the spans are in seconds. From edges at
        // plus and minus 5400 (span 648000), factor 2 and lat 0, a is 324000, so N and S become
        // 2700 and -2700.
        int64_t a = m_latSpan / factor, b = m_longSpan / factor;
        ViewEdges e;
        e.N = int32_t((int64_t(lat) * 60 + a / 2) / 60);
        e.S = int32_t((int64_t(lat) * 60 - a / 2) / 60);
        e.W = int32_t((int64_t(lon) * 60 - b / 2) / 60);
        e.E = int32_t((int64_t(lon) * 60 + b / 2) / 60);
        // Views narrower than 2 minutes or shorter than 1 minute are refused with a beep.
        if (std::abs(e.E - e.W) < 2 || std::abs(e.N - e.S) < 1)
            Beep();
        else
            SetEdgesZoomed(e);
    } else {
        Beep();
    }
    // OnZoom fires whether or not the edges changed.
    if (OnZoom) OnZoom();
}

void WorldMapModel::ZoomOutByFactor(int factor) {
    int64_t a = m_latSpan * factor, b = m_longSpan * factor;
    // 648000 seconds is 180 degrees of longitude. A wider result goes straight to FullScreen,
    // which fires OnZoom itself when it changes the view.
    if (b > 648000) {
        FullScreen();
        return;
    }
    ViewEdges e;
    // Each edge moves outward by half of span times factor, so the size becomes (factor + 1) times
    // the old one: 1000 minutes tall with factor 2 becomes 3000. Division by 60 truncates toward
    // zero.
    e.N = int32_t((int64_t(m_edges.N) * 60 + a / 2) / 60);
    e.S = int32_t((int64_t(m_edges.S) * 60 - a / 2) / 60);
    e.W = int32_t((int64_t(m_edges.W) * 60 - b / 2) / 60);
    e.E = int32_t((int64_t(m_edges.E) * 60 + b / 2) / 60);
    if (std::abs(e.E - e.W) < 2 || e.N == e.S)
        Beep();
    else
        SetEdgesZoomed(e);
    if (OnZoom) OnZoom();
}

void WorldMapModel::FixAspectRatio() {
    // Makes the width exactly twice the height, in minutes, by growing the smaller side around the
    // centre. For example, W 0, E 100, S 0, N 100 becomes W -50, E 150, with N and S unchanged.
    int32_t d = std::abs(m_edges.E - m_edges.W), c = std::abs(m_edges.N - m_edges.S);
    if (d == 2 * c) return;
    int32_t cLat = m_edges.S + c / 2, cLong = m_edges.W + d / 2;
    if (d > 2 * c)
        c = d / 2;
    else
        d = 2 * c;
    int32_t n = cLat + c / 2, s = cLat - c / 2, w = cLong - d / 2, e = cLong + d / 2;
    // The grown box is shifted back inside the world as SetEdgesZoomed does.
    if (n > kMaxLat) {
        s -= n - kMaxLat;
        n = kMaxLat;
    } else if (s < -kMaxLat) {
        n += -kMaxLat - s;
        s = -kMaxLat;
    }
    if (w < -kMaxLong) {
        e += -kMaxLong - w;
        w = -kMaxLong;
    } else if (e > kMaxLong) {
        w -= e - kMaxLong;
        e = kMaxLong;
    }
    // min and max keep each pair of edges ordered.
    m_edges = {std::min(w, e), std::max(n, s), std::max(w, e), std::min(n, s)};
}

Status WorldMapModel::SetCoordinates(const std::string& lat, const std::string& lon, int32_t size) {
    Result<int32_t> la = ParseLatitude(lat);
    if (!la) return la.status();
    Result<int32_t> lo = ParseLongitude(lon);
    if (!lo) return lo.status();
    // The parsed values are seconds, so SetCoordinatesDec receives seconds.
    SetCoordinatesDec(*la, *lo, size);
    return Status::Ok();
}

void WorldMapModel::SetCoordinatesDec(double lat, double lon, int32_t size) {
    // Positions are in seconds and size in minutes, so the view is size minutes wide and half that
    // tall. With lon 0 and size 120, W is RoundEven(-3600) / 60 = -60 and E is 60.
    SetStartWLongitude(int32_t(RoundEven(lon - size / 2.0 * 60) / 60));
    SetStartNLatitude(int32_t(RoundEven(lat + size / 4.0 * 60) / 60));
    SetStartELongitude(int32_t(RoundEven(lon + size / 2.0 * 60) / 60));
    SetStartSLatitude(int32_t(RoundEven(lat - size / 4.0 * 60) / 60));
    NeedsRebuild = true;
    Invalidate();
}

void WorldMapModel::SetCoordinatesInt(int32_t lat, int32_t lon, int32_t size) {
    // All three values are minutes. With lat 2700, lon 0 and size 101, W is RoundEven(-50.5) = -50
    // (half to even), E is 50, N is RoundEven(2725.25) = 2725 and S is 2675.
    SetStartWLongitude(int32_t(RoundEven(lon - size / 2.0)));
    SetStartNLatitude(int32_t(RoundEven(lat + size / 4.0)));
    SetStartELongitude(int32_t(RoundEven(lon + size / 2.0)));
    SetStartSLatitude(int32_t(RoundEven(lat - size / 4.0)));
    NeedsRebuild = true;
    Invalidate();
}

BandOutcome WorldMapModel::ZoomToBand(int left, int top, int right, int bottom) {
    // A band under 10 pixels in either direction changes nothing.
    if (right - left < 10 || bottom - top < 10) return BandOutcome::kTooSmall;
    // A zero or negative client size counts as 1, so the divisions below never divide by zero.
    double w = m_clientWidth > 0 ? m_clientWidth : 1, h = m_clientHeight > 0 ? m_clientHeight : 1;
    double dLong = m_edges.E - m_edges.W, dLat = m_edges.N - m_edges.S;
    ViewEdges e;
    // Each edge moves in by its pixel margin's share of the span. With width 800, W -10800, E
    // 10800 and left 200, W becomes -10800 + 5400 = -5400.
    e.W = m_edges.W + int32_t(RoundEven(left / w * dLong));
    e.N = m_edges.N - int32_t(RoundEven(top / h * dLat));
    e.E = m_edges.E - int32_t(RoundEven((w - right) / w * dLong));
    e.S = m_edges.S + int32_t(RoundEven((h - bottom) / h * dLat));
    if (std::abs(e.E - e.W) < 2 || std::abs(e.N - e.S) < 1) {
        Beep();
        // A refused band also leaves zoom mode.
        ZoomMode = false;
        return BandOutcome::kNoRoom;
    }
    m_edges = e;
    // The band need not be 2:1, so the edges are widened to that ratio before the spans are
    // recomputed.
    FixAspectRatio();
    RecomputeSpans();
    if (OnDimensionChange) OnDimensionChange();
    NeedsRebuild = true;
    Invalidate();
    if (OnZoom) OnZoom();
    return BandOutcome::kZoomed;
}

// --- conversions -------------------------------------------------------------------------

bool WorldMapModel::ConvertLatLongtoXYSeconds(int32_t lat, int32_t lon, const PixelRect& rect,
                                              int& x, int& y) const {
    const ViewEdges& v = m_edges;
    // Seconds become minutes, truncating toward zero, to compare with the minute edges. A view
    // with no width or height counts as outside.
    int32_t la = lat / 60, lo = lon / 60;
    bool inside = la >= v.S && la <= v.N && lo >= v.W && lo <= v.E && v.E != v.W && v.N != v.S;
    if (inside) {
        x = int(std::llabs(RoundEven(double(lo - v.W) / (v.E - v.W) * rect.width())));
        // la - N is never positive inside the view, so llabs turns the offset into a downward
        // pixel count. With W -10800, E 10800 and width 800, longitude 0 maps to x 400.
        y = int(std::llabs(RoundEven(double(la - v.N) / (v.N - v.S) * rect.height())));
        if (x < rect.left || x > rect.right || y < rect.top || y > rect.bottom) inside = false;
    }
    // Positions outside the view report 0, 0 with false.
    if (!inside) x = y = 0;
    return inside;
}

Status WorldMapModel::ConvertLatLongtoXY(const std::string& lat, const std::string& lon, int& x,
                                         int& y, bool& inside) const {
    Result<int32_t> la = ParseLatitude(lat);
    if (!la) return la.status();
    Result<int32_t> lo = ParseLongitude(lon);
    if (!lo) return lo.status();
    inside = ConvertLatLongtoXYSeconds(*la, *lo, ClientRect(), x, y);
    return Status::Ok();
}

bool WorldMapModel::ConvertLatLongtoXYInt(int32_t lat, int32_t lon, int& x, int& y) const {
    return ConvertLatLongtoXYSeconds(lat * 60, lon * 60, ClientRect(), x, y);
}

void WorldMapModel::ConvertXYtoLatLong(int32_t& lat, int32_t& lon, int x, int y) const {
    double w = m_clientWidth > 0 ? m_clientWidth : 1, h = m_clientHeight > 0 ? m_clientHeight : 1;
    // Results are in seconds and come from the spans, which must be current. With height 400, N
    // 5400 and span 648000, y 100 gives 324000 - 162000 = 162000 seconds, 45 degrees north.
    lat = int32_t(m_edges.N * 60 - RoundEven(y / h * double(m_latSpan)));
    lon = int32_t(m_edges.W * 60 + RoundEven(x / w * double(m_longSpan)));
}

void WorldMapModel::TrackMouse(int x, int y) {
    // Does nothing, not even the callback, unless EnableUpdatedPoints is set.
    if (!EnableUpdatedPoints) return;
    ConvertXYtoLatLong(CurrentLat, CurrentLong, x, y);
    CurrentLatText = FormatLatitude(CurrentLat);
    CurrentLongText = FormatLongitude(CurrentLong);
    if (OnPointChange) OnPointChange();
}

// --- hit testing -------------------------------------------------------------------------

bool WorldMapModel::Visible(const TPolyObject& p) const {
    // Tests the bounding box against the view, inclusive on all sides; polygon boxes are in
    // minutes like the edges.
    return m_edges.N >= p.MinLat && p.MaxLat >= m_edges.S && p.MaxLong >= m_edges.W &&
           m_edges.E >= p.MinLong;
}

bool InsideNonzero(const std::vector<MapPoint>& poly, int32_t x, int32_t y) {
    // Winding number: edges crossing the horizontal through y upward count +1 when the
    // point is left of them, downward -1 when it is right of them.
    int winding = 0;
    size_t n = poly.size();
    // Fewer than 3 points enclose nothing.
    if (n < 3) return false;
    for (size_t i = 0; i < n; ++i) {
        const MapPoint& a = poly[i];
        const MapPoint& b = poly[(i + 1) % n];
        // The sign of cross tells which side of edge a-b the point lies on; both products are
        // taken in 64 bits.
        int64_t cross = int64_t(b.x - a.x) * (y - a.y) - int64_t(x - a.x) * (b.y - a.y);
        // The half-open test a.y <= y < b.y counts a vertex on the horizontal once rather than for
        // both edges meeting there.
        if (a.y <= y) {
            if (b.y > y && cross > 0) ++winding;
        } else if (b.y <= y && cross < 0) {
            --winding;
        }
    }
    return winding != 0;
}

int WorldMapModel::HitTestPolygonAt(int32_t lat, int32_t lon) const {
    const std::vector<TPolyObject>& polys = m_data.polys();
    // Scanning from the end returns the polygon latest in file order when several contain the
    // point.
    for (int i = static_cast<int>(polys.size()) - 1; i >= 0; --i) {
        const TPolyObject& p = polys[i];
        // The box test is strict, so a point on a box edge is never a hit.
        if (!Visible(p) ||
            !(p.MinLat < lat && lat < p.MaxLat && p.MinLong < lon && lon < p.MaxLong))
            continue;
        // Polygons whose mask shares a bit with PolyClickExcludeMask are skipped; land, with mask
        // 0, never is.
        if (p.FeatureMask & PolyClickExcludeMask) continue;
        m_data.LoadPoints(i, m_hitBuffer);
        // MapPoint x is longitude, hence lon before lat.
        if (InsideNonzero(m_hitBuffer, lon, lat)) return i;
    }
    return -1;
}

int WorldMapModel::HitTestPolygon(int x, int y) const {
    int32_t lat = 0, lon = 0;
    ConvertXYtoLatLong(lat, lon, x, y);
    // Pixel positions come back in seconds while polygons are in minutes, so both are divided by
    // 60, truncating toward zero.
    return HitTestPolygonAt(lat / 60, lon / 60);
}

}  // namespace quill::map
