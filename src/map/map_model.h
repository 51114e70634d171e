// The world map's state without pixels: the loaded map, the point and line lists, the view
// edges and every operation that changes them (full view, zoom by factor, the rubber band,
// centring), conversions between positions and pixels, and hit testing. The painter
// (map_painter.h) draws it; the widget (app/worldmap) feeds it mouse input.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "map/map_file.h"

namespace quill::map {

// Members of DetailOptions.
enum TDetailOption : uint32_t {
    doShowStates = 1,
    doShowLakes = 2,
    doShowRivers = 4,
    doShowGrid = 8,
    doDrawOwnerFeatures = 16,
};

inline constexpr Colour kBlack = 0x000000;
inline constexpr Colour kRed = 0x0000FF;
inline constexpr Colour kBlue = 0xFF0000;
inline constexpr Colour kGreen = 0x008000;
inline constexpr Colour kGray = 0x808080;
inline constexpr Colour kAqua = 0xFFFF00;
inline constexpr Colour kWhite = 0xFFFFFF;
inline constexpr Colour kSilver = 0xC0C0C0;

struct PenSpec {
    Colour color = kBlack;
    uint8_t style = 0;  // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 clear, 6 inside
    int width = 1;
};

struct BrushSpec {
    Colour color = kGreen;
    uint8_t style = 0;  // 0 solid, 1 clear, 2..7 hatches
};

struct FontSpec {
    std::string family = "Small Fonts";
    int pointSize = 7;
    Colour color = kBlack;
    bool bold = false;
};

// A picture drawn for point style 4: 32-bit ARGB rows.
struct PointPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;
};

struct TpointObject {
    std::optional<std::vector<std::string>> Labels;
    std::shared_ptr<const PointPicture> Bitmap;
    Colour Color = kRed;
    FontSpec Font;
    uint8_t Style = 0;  // 0 circle, 1 square, 3 circle with a tick, 4 picture
    std::string LatText;
    std::string LongText;
    int32_t Lat = 0;   // seconds
    int32_t Long = 0;  // seconds
    int32_t HitLeft = 0, HitTop = 0, HitRight = 0, HitBottom = 0;
    std::shared_ptr<void> Data;
    int32_t ID = 0;
};

struct TLineObject {
    int32_t Lat1 = 0, Long1 = 0, Lat2 = 0, Long2 = 0;  // seconds
    Colour Color = kBlue;
    int Width = 2;
    int32_t ID = 0;
};

// A Windows-style rectangle: right and bottom are one past the last pixel, so a client
// rectangle of width w has right = left + w.
struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

// The view edges in whole minutes.
struct ViewEdges {
    int32_t W = -10800, N = 5400, E = 10800, S = -5400;
    bool operator==(const ViewEdges&) const = default;
    bool IsWholeWorld() const { return N > 5399 && W < -10799 && S < -5399 && E > 10799; }
};

// What a mouse release ended by the rubber band did.
enum class BandOutcome { kTooSmall, kNoRoom, kZoomed };

// The map control's model. The traffic map, the country viewer and the report images use a
// part of it; the rest of the point, line, feature and coordinate operations (text, decimal
// and whole-minute forms) is kept as the control's documented interface, tested beside it.
// Getters are nouns in PascalCase (Data, Points, Edges, ...); GetPolyList, GetPointList and
// GetLineList keep the control's own names (the last two fail on an empty list).
class WorldMapModel {
public:
    WorldMapModel();

    // --- map file -----------------------------------------------------------------------
    const std::filesystem::path& Mapfile() const { return m_mapfile; }
    // Equal names (letter case aside) change nothing; a name without a file fails with
    // "Designated Mapfile does not exist" and keeps the old one.
    Status SetMapfile(const std::filesystem::path& file);
    // Loads the file when it is not loaded yet.
    Status EnsureLoaded();
    const MapData& Data() const { return m_data; }
    MapData& Data() { return m_data; }
    std::vector<TPolyObject>& GetPolyList() { return m_data.polys(); }

    // --- points -------------------------------------------------------------------------
    // Latitude and longitude as text, decimal degrees, or whole minutes.
    Result<int> AddPoint(const std::string& lat, const std::string& lon,
                         const std::vector<std::string>* labels, const FontSpec* font, Colour color,
                         uint8_t style, std::shared_ptr<const PointPicture> bitmap, int32_t id);
    int AddPointDec(double lat, double lon, const std::vector<std::string>* labels,
                    const FontSpec* font, Colour color, uint8_t style,
                    std::shared_ptr<const PointPicture> bitmap, int32_t id);
    int AddPointInt(int32_t lat, int32_t lon, const std::vector<std::string>* labels,
                    const FontSpec* font, Colour color, uint8_t style,
                    std::shared_ptr<const PointPicture> bitmap, int32_t id);
    Status UpdatePoint(TpointObject* point, int index, bool redraw);
    Status GetPoint(TpointObject* point, int index) const;
    Status DeletePoint(int index);
    void ClearPoints() { m_points.clear(); }
    Result<std::vector<TpointObject>*> GetPointList();
    std::vector<TpointObject>& Points() { return m_points; }
    int FindPoint(uint8_t mode, const std::string& value, int start) const;
    // The first point whose click box (edges included) holds (x, y), or -1.
    int PointAt(int x, int y) const;

    // --- lines --------------------------------------------------------------------------
    Result<int> AddLine(const std::string& lat1, const std::string& lon1, const std::string& lat2,
                        const std::string& lon2, Colour color, int width, int32_t id);
    int AddLineInt(int32_t lat1, int32_t lon1, int32_t lat2, int32_t lon2, Colour color, int width,
                   int32_t id);
    Status UpdateLine(const TLineObject* line, int index, bool redraw);
    Status GetLine(TLineObject* line, int index) const;
    void DeleteLine(int index);
    Result<std::vector<TLineObject>*> GetLineList();
    std::vector<TLineObject>& Lines() { return m_lines; }

    // --- owner features -----------------------------------------------------------------
    // True when the feature was switched on (the caller draws it at once).
    bool TurnOnFeature(int n);
    void TurnOffFeature(int n, bool redraw);
    bool IsFeatureOn(int n) const;

    // --- view ---------------------------------------------------------------------------
    const ViewEdges& Edges() const { return m_edges; }
    // The clamping setters; they set NeedsRebuild and do not invalidate.
    void SetStartWLongitude(int32_t v);
    void SetStartELongitude(int32_t v);
    void SetStartNLatitude(int32_t v);
    void SetStartSLatitude(int32_t v);
    int64_t LatSpan() const { return m_latSpan; }    // seconds
    int64_t LongSpan() const { return m_longSpan; }  // seconds
    void RecomputeSpans();

    // The client rectangle used for conversions (0, 0, width, height).
    void SetClientSize(int width, int height);
    PixelRect ClientRect() const { return {0, 0, m_clientWidth, m_clientHeight}; }

    void FullScreen();
    void ZoomInByFactor(int32_t lat, int32_t lon, int factor);
    void ZoomOutByFactor(int factor);
    void FixAspectRatio();
    Status SetCoordinates(const std::string& lat, const std::string& lon, int32_t size);
    void SetCoordinatesInt(int32_t lat, int32_t lon, int32_t size);
    // The rubber band released with the normalised rectangle (pixels) on a client of w x h.
    BandOutcome ZoomToBand(int left, int top, int right, int bottom);

    // --- conversions --------------------------------------------------------------------
    Status ConvertLatLongtoXY(const std::string& lat, const std::string& lon, int& x, int& y,
                              bool& inside) const;
    bool ConvertLatLongtoXYInt(int32_t lat, int32_t lon, int& x, int& y) const;
    void ConvertXYtoLatLong(int32_t& lat, int32_t& lon, int x, int y) const;
    // Mouse tracking: updates CurrentLat/Long and their texts when EnableUpdatedPoints.
    void TrackMouse(int x, int y);

    // --- hit testing --------------------------------------------------------------------
    // The polygon under pixel (x, y) under the nonzero-winding rule, or -1.
    int HitTestPolygon(int x, int y) const;
    // The same for a position in whole minutes.
    int HitTestPolygonAt(int32_t latMinutes, int32_t lonMinutes) const;
    bool Visible(const TPolyObject& p) const;

    // --- properties ---------------------------------------------------------------------
    bool ActiveDraw = false;
    uint32_t DetailOptions = doShowStates;
    bool EnableUpdatedPoints = false;
    int32_t GridGapLat = 600;
    int32_t GridGapLong = 900;
    int PointWidth = 2;
    int PrintLineScale = 1;
    bool ShowLines = false;
    bool ShowPointLabels = false;
    bool ShowPoints = false;
    Colour WaterColor = kAqua;
    PenSpec BorderPen{kBlack, 0, 1};
    PenSpec GridPen{kGray, 0, 1};
    PenSpec LakePen{kBlue, 0, 1};
    PenSpec LandPen{kBlack, 0, 1};
    BrushSpec LakeBrush{kBlue, 0};
    BrushSpec LandBrush{kGreen, 0};
    FontSpec GridFont;
    FontSpec LabelFont;
    bool ZoomMode = false;
    bool PolyClickEnabled = true;
    bool PointClickEnabled = true;
    uint32_t PolyDrawMask = 0;
    uint32_t PolyClickExcludeMask = 0;
    uint32_t FeaturesOn = 0;
    bool NeedsRebuild = true;
    int32_t CurrentLat = 0, CurrentLong = 0;
    std::string CurrentLatText, CurrentLongText;

    // Gap setters: "Latitude value out of range" / "Longitude value out of range".
    Status SetGridGapLat(int32_t v);
    Status SetGridGapLong(int32_t v);

    // --- events -------------------------------------------------------------------------
    std::function<void()> OnDimensionChange;
    std::function<void()> OnZoom;
    std::function<void()> OnPointChange;
    std::function<void()> OnBeep;
    std::function<void()> OnInvalidate;  // the view must repaint
    std::function<bool(const TLineObject&)> OnLineFilter;
    std::function<bool(const TpointObject&)> OnPointFilter;
    // Offered each polygon of a section in PolyDrawMask before it is drawn; setting
    // `modified` makes it use the polygon's own colours and styles.
    std::function<void(TPolyObject& poly, int index, bool& modified)> OnPolyDraw;

private:
    void Invalidate();
    void Beep();
    void SetEdgesZoomed(ViewEdges e);  // steps 4 and 5 of the factor zooms
    void SetCoordinatesDec(double latSeconds, double lonSeconds, int32_t size);
    // Position (seconds) to pixel in `rect`; false (x = y = 0) when outside the view.
    bool ConvertLatLongtoXYSeconds(int32_t lat, int32_t lon, const PixelRect& rect, int& x,
                                   int& y) const;
    TpointObject MakePoint(int32_t lat, int32_t lon, const std::vector<std::string>* labels,
                           const FontSpec* font, Colour color, uint8_t style,
                           std::shared_ptr<const PointPicture> bitmap, int32_t id) const;

    std::filesystem::path m_mapfile = "Wrldcmpl.dat";
    MapData m_data;
    std::vector<TpointObject> m_points;
    std::vector<TLineObject> m_lines;
    ViewEdges m_edges;
    int64_t m_latSpan = 10800 * 60;
    int64_t m_longSpan = 21600 * 60;
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    mutable std::vector<MapPoint> m_hitBuffer;
};

// Nonzero-winding containment of (x, y) in a closed polygon.
bool InsideNonzero(const std::vector<MapPoint>& polygon, int32_t x, int32_t y);

}  // namespace quill::map
