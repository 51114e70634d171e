/*
 * Renders a WorldMapModel with Qt into a cached screen picture, a saved image or a printed page.
 * Rebuild repaints the whole picture: water colour, then the base map's land polygons, the state,
 * lake and river sections, and then DrawAllLayers adds lines, owner features, points and the grid
 * in that order, so later layers cover earlier ones. The Redraw and Draw entry points paint one
 * layer onto the existing picture and call the model's OnInvalidate so the widget repaints. Every
 * pass shares m_buffer (and m_clipped), which MapData::LoadPoints refills for each polygon. A
 * Target carries each output's size, origin and placement rectangle.
 */
#include "map/map_painter.h"

#include <QFont>
#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPolygon>
#include <QPrinter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/strings.h"
#include "image/image_file.h"
#include "map/dms.h"

namespace quill::map {

namespace {

// Applies only when the view is not the whole world; such polygons go through ClipTowardView
// before filling.
constexpr int kClipLimit = 10000;         // larger polygons are clipped toward a zoomed view
// On paper, polygons with more points than this get their outline drawn again over the fill.
constexpr int kPrintOutlineLimit = 5000;  // larger polygons are outlined again on paper
// In whole minutes, the unit of the view edges and of MapPoint coordinates compared against them.
constexpr int kClipMargin = 25;

// Windows system colours (0x80000000 | index) have no fixed value; a neutral grey stands in.
constexpr Colour kSystemColourBit = 0x80000000;

// Maps the BrushSpec style codes to Qt brushes; any code not listed, 0 included, gives a solid
// fill.
Qt::BrushStyle BrushStyleOf(uint8_t s) {
    switch (s) {
        case 1:
            return Qt::NoBrush;
        case 2:
            return Qt::HorPattern;
        case 3:
            return Qt::VerPattern;
        case 4:
            return Qt::FDiagPattern;
        case 5:
            return Qt::BDiagPattern;
        case 6:
            return Qt::CrossPattern;
        case 7:
            return Qt::DiagCrossPattern;
        default:
            return Qt::SolidPattern;
    }
}

// Maps the PenSpec style codes to Qt pens; 0 and the codes not listed (6 among them) give a solid
// line.
Qt::PenStyle PenStyleOf(uint8_t s) {
    switch (s) {
        case 1:
            return Qt::DashLine;
        case 2:
            return Qt::DotLine;
        case 3:
            return Qt::DashDotLine;
        case 4:
            return Qt::DashDotDotLine;
        case 5:
            return Qt::NoPen;
        default:
            return Qt::SolidLine;
    }
}

// Cosmetic pens keep their pixel width under the scaling transforms used for polygons and lines;
// widths below 1 become 1.
QPen MakePen(Colour color, uint8_t style, int width) {
    QPen pen(ToQColor(color), std::max(width, 1), PenStyleOf(style));
    pen.setCosmetic(true);
    return pen;
}

QPen MakePen(const PenSpec& spec) {
    return MakePen(spec.color, spec.style, spec.width);
}

QBrush MakeBrush(Colour color, uint8_t style) {
    return QBrush(ToQColor(color), BrushStyleOf(style));
}

// A point size of 0 or less becomes 1, since Qt accepts only positive point sizes.
QFont MakeFont(const FontSpec& spec) {
    QFont f(QString::fromStdString(spec.family));
    f.setPointSize(std::max(spec.pointSize, 1));
    f.setBold(spec.bold);
    return f;
}

// Hands the buffer to Qt's drawing calls without copying; the static_assert checks that both types
// are the same size.
const QPoint* AsQPoints(const std::vector<MapPoint>& pts) {
    static_assert(sizeof(QPoint) == sizeof(MapPoint));
    return reinterpret_cast<const QPoint*>(pts.data());
}

// Map positions measured from the top or left edge can come out negative (latitude below N), so
// the magnitude gives the pixel offset.
int AbsRound(double v) {
    return static_cast<int>(std::llabs(RoundEven(v)));
}

// Keeps the points on the side of the view where most of a large polygon lies outside it,
// so the graphics system gets fewer points.
void ClipTowardView(const std::vector<MapPoint>& in, const ViewEdges& v,
                    std::vector<MapPoint>& out) {
    // Counts the points beyond each view edge; a point can count toward two sides at a corner.
    int below = 0, above = 0, east = 0, west = 0;
    for (const MapPoint& p : in) {
        if (p.y < v.S) ++below;
        if (p.y > v.N) ++above;
        if (p.x > v.E) ++east;
        if (p.x < v.W) ++west;
    }
    out.clear();
    auto keep = [&](auto pred) {
        for (const MapPoint& p : in)
            if (pred(p)) out.push_back(p);
    };
    // One side must strictly outnumber the other three; on a tie every point is kept. Example:
    // with 8000 points east of E and 300 west, only points with x at most E + 25 are kept. Points
    // are dropped, not cut at the edge, so the filled shape changes only outside the view.
    if (east > west && east > above && east > below)
        keep([&](const MapPoint& p) { return p.x <= v.E + kClipMargin; });
    else if (west > east && west > above && west > below)
        keep([&](const MapPoint& p) { return p.x >= v.W - kClipMargin; });
    else if (above > east && above > west && above > below)
        keep([&](const MapPoint& p) { return p.y <= v.N + kClipMargin; });
    else if (below > east && below > west && below > above)
        keep([&](const MapPoint& p) { return p.y >= v.S - kClipMargin; });
    else
        out = in;
}

}  // namespace

// Colour is stored with red in the low byte and blue in the third byte, so 0x0000FF (kRed) gives
// QColor(255, 0, 0).
QColor ToQColor(Colour c) {
    if (c & kSystemColourBit) return QColor(128, 128, 128);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The inverse of ToQColor for ordinary colours; the alpha and the system colour bit are not
// carried.
Colour FromQColor(const QColor& c) {
    return Colour(c.red()) | Colour(c.green()) << 8 | Colour(c.blue()) << 16;
}

// Where one drawing goes: the polygon mapping's target size and origin, and the rectangle
// that places points and the grid.
struct MapPainter::Target {
    // Target size for the polygon mapping; its width and height set the scale.
    QSize size;
    QPoint origin;
    // The rectangle that places points and grid lines; for screen output it equals (0, 0, size).
    PixelRect rect;
    bool printing = false;
    bool saving = false;
    bool rasterPrinter = true;
    // Integer multipliers for point markers and pictures, above 1 only when a print area is
    // several times the client size.
    int sx = 1, sy = 1;
};

MapPainter::MapPainter(WorldMapModel& model) : m_model(model) {
    // Reserved once so LoadPoints does not reallocate for each polygon.
    m_buffer.reserve(kMaxRecordPoints);
}

MapPainter::Target MapPainter::ScreenTarget() {
    Target t;
    t.size = m_picture.size();
    t.rect = {0, 0, m_picture.width(), m_picture.height()};
    return t;
}

// Widens the view to a 2:1 shape by shrinking the longer span: d and c end as longitude and
// latitude spans in minutes with d = 2c. Example: whole world on 800 x 400 gives d = 21600, c =
// 10800, sx = 400/10800, sy = -200/5400, so longitude -10800 maps to x 0 and latitude 5400 to y 0.
// The halved size is integer-divided first; spans clamp to at least 1 to avoid dividing by zero.
QTransform MapPainter::PolygonMapping(const Target& t) const {
    const ViewEdges& v = m_model.Edges();
    int64_t d = std::llabs(int64_t(v.E) - v.W), c = std::llabs(int64_t(v.N) - v.S);
    if (c < d / 2.0)
        d = 2 * c;
    else
        c = d / 2;
    double winX = std::max<int64_t>(d * 180 / 360, 1), winY = std::max<int64_t>(c * 90 / 180, 1);
    double sx = (t.size.width() / 2) / winX, sy = -(t.size.height() / 2) / winY;
    return QTransform(sx, 0, 0, sy, t.origin.x() - v.W * sx, t.origin.y() - v.N * sy);
}

// Like PolygonMapping but keeps the view's own proportions and has no origin, so it fits only
// screen-sized targets at (0, 0).
QTransform MapPainter::LineMapping(QSize size) const {
    const ViewEdges& v = m_model.Edges();
    double winX = std::max<int64_t>((int64_t(v.E) - v.W) * 180 / 360, 1);
    double winY = std::max<int64_t>((int64_t(v.N) - v.S) * 90 / 180, 1);
    double sx = (size.width() / 2) / winX, sy = -(size.height() / 2) / winY;
    return QTransform(sx, 0, 0, sy, -v.W * sx, -v.N * sy);
}

void MapPainter::FillPoints(QPainter& p, const std::vector<MapPoint>& pts) {
    if (pts.empty()) return;
    // Winding fill matches the nonzero rule that InsideNonzero uses for hit testing, so a click
    // lands on the area that was painted.
    p.drawPolygon(AsQPoints(pts), static_cast<int>(pts.size()), Qt::WindingFill);
}

void MapPainter::OpenLine(QPainter& p, const std::vector<MapPoint>& pts) {
    if (pts.size() < 2) return;
    p.drawPolyline(AsQPoints(pts), static_cast<int>(pts.size()));
}

// OnPolyDraw receives the model's own polygon, so the colours it sets are what callers read back
// from polys[index] afterwards.
bool MapPainter::OfferPolygon(int index, uint32_t sectionBit) {
    bool modified = false;
    if (m_model.OnPolyDraw && (m_model.PolyDrawMask & sectionBit))
        m_model.OnPolyDraw(m_model.GetPolyList()[index], index, modified);
    return modified;
}

void MapPainter::DrawBaseMap(QPainter& p, const Target& t) {
    const MapData& data = m_model.Data();
    const std::vector<TPolyObject>& polys = data.polys();
    const ViewEdges& v = m_model.Edges();
    p.setTransform(PolygonMapping(t));
    // Built once, outside the loop, for every polygon the handler leaves unmodified.
    const QPen landPen = MakePen(m_model.LandPen);
    const QBrush landBrush = MakeBrush(m_model.LandBrush.color, 0);
    for (size_t i = 0; i < polys.size(); ++i) {
        // Polygons with any FeatureMask bit belong to the state, lake, river or owner sections and
        // are drawn by their own passes; bit 1 is the section bit offered for these main polygons.
        if (polys[i].FeatureMask != 0 || !m_model.Visible(polys[i])) continue;
        data.LoadPoints(static_cast<int>(i), m_buffer);
        if (OfferPolygon(static_cast<int>(i), 1)) {
            const TPolyObject& poly = polys[i];
            p.setPen(MakePen(poly.PenColor, poly.PenStyle, m_model.LandPen.width));
            p.setBrush(MakeBrush(poly.BrushColor, poly.BrushStyle));
        } else {
            p.setPen(landPen);
            p.setBrush(landBrush);
        }
        const std::vector<MapPoint>* filled = &m_buffer;
        // The whole-world view keeps every point, since clipping would only change off-screen
        // parts of a fully visible map.
        if (m_buffer.size() <= size_t(kClipLimit) || v.IsWholeWorld()) {
            FillPoints(p, m_buffer);
        } else {
            ClipTowardView(m_buffer, v, m_clipped);
            FillPoints(p, m_clipped);
            // The clipped outline is stroked as well as filled.
            OpenLine(p, m_clipped);
            filled = &m_clipped;
        }
        // Outlines come from the clipped list when one was made, so the outline matches the fill.
        if (t.printing && m_buffer.size() > size_t(kPrintOutlineLimit)) OpenLine(p, *filled);
    }
    if (m_model.DetailOptions & doShowStates) DrawStates(p, false);
    if (m_model.DetailOptions & doShowLakes) DrawLakes(p, false);
    if (m_model.DetailOptions & doShowRivers) DrawRivers(p, false);
}

// The passes of one section: polygons from the section's first index while they carry its
// bit. A quick pass (a layer switched on) offers nothing to OnPolyDraw.
void MapPainter::DrawStates(QPainter& p, bool quick) {
    const MapData& data = m_model.Data();
    if (!data.sectionPresent(kStatesSection)) return;
    const std::vector<TPolyObject>& polys = data.polys();
    const uint32_t bit = 1u << kStatesSection;
    for (size_t i = data.sectionFirst(kStatesSection);
         i < polys.size() && (polys[i].FeatureMask & bit); ++i) {
        // A quick pass draws every polygon of the section, visible or not.
        if (!quick && !m_model.Visible(polys[i])) continue;
        data.LoadPoints(static_cast<int>(i), m_buffer);
        if (!quick && OfferPolygon(static_cast<int>(i), bit)) {
            p.setPen(MakePen(polys[i].PenColor, polys[i].PenStyle, 1));
            p.setBrush(MakeBrush(polys[i].BrushColor, polys[i].BrushStyle));
            FillPoints(p, m_buffer);
        } else {
            p.setPen(MakePen(m_model.BorderPen));
            OpenLine(p, m_buffer);
        }
    }
}

// Lakes are always filled, with either the handler's colours or LakePen and LakeBrush.
void MapPainter::DrawLakes(QPainter& p, bool quick) {
    const MapData& data = m_model.Data();
    if (!data.sectionPresent(kLakesSection)) return;
    const std::vector<TPolyObject>& polys = data.polys();
    const uint32_t bit = 1u << kLakesSection;
    for (size_t i = data.sectionFirst(kLakesSection);
         i < polys.size() && (polys[i].FeatureMask & bit); ++i) {
        if (!quick && !m_model.Visible(polys[i])) continue;
        data.LoadPoints(static_cast<int>(i), m_buffer);
        if (!quick && OfferPolygon(static_cast<int>(i), bit)) {
            p.setPen(MakePen(polys[i].PenColor, polys[i].PenStyle, 1));
            p.setBrush(MakeBrush(polys[i].BrushColor, polys[i].BrushStyle));
        } else {
            p.setPen(MakePen(m_model.LakePen));
            p.setBrush(MakeBrush(m_model.LakeBrush.color, m_model.LakeBrush.style));
        }
        FillPoints(p, m_buffer);
    }
}

// Rivers are open lines, so only the pen matters; the modified pen keeps LakePen's width.
void MapPainter::DrawRivers(QPainter& p, bool quick) {
    const MapData& data = m_model.Data();
    if (!data.sectionPresent(kRiversSection)) return;
    const std::vector<TPolyObject>& polys = data.polys();
    const uint32_t bit = 1u << kRiversSection;
    for (size_t i = data.sectionFirst(kRiversSection);
         i < polys.size() && (polys[i].FeatureMask & bit); ++i) {
        if (!quick && !m_model.Visible(polys[i])) continue;
        data.LoadPoints(static_cast<int>(i), m_buffer);
        if (!quick && OfferPolygon(static_cast<int>(i), bit))
            p.setPen(MakePen(polys[i].PenColor, polys[i].PenStyle, m_model.LakePen.width));
        else
            p.setPen(MakePen(m_model.LakePen));
        OpenLine(p, m_buffer);
    }
}

void MapPainter::DrawOwnerFeatures(QPainter& p, uint32_t mask) {
    const MapData& data = m_model.Data();
    const std::vector<TPolyObject>& polys = data.polys();
    // A mask of 0 means the features switched on in the model; DrawFeature passes a single bit.
    uint32_t m = mask ? mask : m_model.FeaturesOn;
    // The loop runs to kSectionCount inclusive, so the section number itself is the bit index.
    for (int n = kFirstOwnerSection; n <= kSectionCount; ++n) {
        const uint32_t bit = 1u << n;
        if (!(m & bit) || !data.sectionPresent(n)) continue;
        for (size_t i = data.sectionFirst(n); i < polys.size() && (polys[i].FeatureMask & bit);
             ++i) {
            if (!m_model.Visible(polys[i])) continue;
            data.LoadPoints(static_cast<int>(i), m_buffer);
            // An unmodified polygon takes its colours from the header stored at StorePos rather
            // than from the list entry.
            TPolyObject look = OfferPolygon(static_cast<int>(i), bit)
                                   ? polys[i]
                                   : data.HeaderAt(polys[i].StorePos);
            p.setPen(MakePen(look.PenColor, look.PenStyle, 1));
            p.setBrush(MakeBrush(look.BrushColor, look.BrushStyle));
            // The stored header's kOpenLineBit, not the list entry, decides between a polyline and
            // a filled shape.
            if (data.HeaderAt(polys[i].StorePos).FeatureMask & kOpenLineBit)
                OpenLine(p, m_buffer);
            else
                FillPoints(p, m_buffer);
        }
    }
}

void MapPainter::DrawLines(QPainter& p, const Target& t) {
    p.save();
    // Paper and saved images use PolygonMapping so lines align with the base map drawn there with
    // an origin and the 2:1 fit.
    p.setTransform(t.printing || t.saving ? PolygonMapping(t) : LineMapping(t.size));
    p.setBrush(Qt::NoBrush);
    // PrintLineScale thickens lines on paper and saved images, where pixels are smaller; it is
    // treated as at least 1.
    int scale = (t.printing || t.saving) ? std::max(m_model.PrintLineScale, 1) : 1;
    for (const TLineObject& l : m_model.Lines()) {
        if (m_model.OnLineFilter && !m_model.OnLineFilter(l)) continue;
        p.setPen(MakePen(l.Color, 0, l.Width * scale));
        // Line ends are in seconds and are cut to whole minutes (toward zero) to match the mapping
        // units.
        p.drawLine(QPoint(l.Long1 / 60, l.Lat1 / 60), QPoint(l.Long2 / 60, l.Lat2 / 60));
    }
    p.restore();
}

// Points are placed in pixels from the seconds spans, without a transform. labelsOnly skips the
// markers and redraws just the labels. Each drawn marker's click box is written back into the
// point for PointAt; points skipped here keep their older box.
void MapPainter::DrawPoints(QPainter& p, const Target& t, bool labelsOnly) {
    std::vector<TpointObject>& points = m_model.Points();
    if (points.empty()) return;
    // While set, Rebuild and DrawPolygon do not draw the map, so a filter callback that asks for a
    // repaint cannot nest a full redraw inside this loop.
    m_pointsBeingDrawn = true;
    p.resetTransform();
    const ViewEdges& v = m_model.Edges();
    const PixelRect& r = t.rect;
    const double latSpan = std::max<int64_t>(m_model.LatSpan(), 1);
    const double longSpan = std::max<int64_t>(m_model.LongSpan(), 1);
    const int w = m_model.PointWidth;
    for (TpointObject& pt : points) {
        if (m_model.OnPointFilter && !m_model.OnPointFilter(pt)) continue;
        // Edges are whole minutes and positions seconds, hence the factor 60.
        if (pt.Lat < v.S * 60 || pt.Lat > v.N * 60 || pt.Long < v.W * 60 || pt.Long > v.E * 60)
            continue;
        int x = AbsRound((pt.Long - v.W * 60) / longSpan * r.width());
        // Example: N = 5400, Lat = 0, LatSpan = 648000 seconds and a 400-pixel height give (0 -
        // 324000) / 648000 * 400 = -200, so y = 200.
        int y = AbsRound((pt.Lat - v.N * 60) / latSpan * r.height());
        // A marker whose box would touch the client edge is skipped entirely, labels included.
        if (x - w <= r.left + 1 || x + w > r.right - 1 || y - w < r.top + 1 || y + w > r.bottom - 1)
            continue;
        if (!labelsOnly) {
            p.setBrush(QBrush(ToQColor(pt.Color)));
            p.setPen(QPen(Qt::black, 1));
            pt.HitLeft = x - w;
            pt.HitTop = y - w;
            pt.HitRight = x + w;
            pt.HitBottom = y + w;
            // The click box uses the screen size w, while the drawn shape is scaled by the print
            // multipliers.
            QRect shape(QPoint(x - w * t.sx, y - w * t.sy), QPoint(x + w * t.sx, y + w * t.sy));
            if (pt.Style == 4) {
                // A picture point without a picture is skipped, and so are its labels.
                if (!pt.Bitmap) continue;
                const PointPicture& b = *pt.Bitmap;
                // Pictures hang from (x, y) as their top-left corner, so only the right and bottom
                // edges are tested.
                if (x + b.width > r.right - 1 || y + b.height > r.bottom - 1) continue;
                pt.HitLeft = x;
                pt.HitTop = y;
                pt.HitRight = x + b.width;
                pt.HitBottom = y + b.height;
                QRect target(x, y, b.width * t.sx, b.height * t.sy);
                if (!t.saving && t.rasterPrinter && !b.argb.empty()) {
                    // The QImage wraps the point's pixel vector without copying; it is only used
                    // within this call.
                    QImage img(reinterpret_cast<const uchar*>(b.argb.data()), b.width, b.height,
                               QImage::Format_ARGB32);
                    p.drawImage(target, img);
                } else {
                    // Saved images, and printers not marked raster, get an ellipse in the
                    // picture's box instead of its pixels.
                    p.drawEllipse(target);
                }
            } else if (pt.Style == 1) {
                p.drawRect(shape);
            } else {
                p.drawEllipse(shape);
                // Style 3 adds a short diagonal tick from the centre toward the lower right.
                if (pt.Style == 3) p.drawLine(x, y, x + 3, y + 3);
            }
        }
        if (m_model.ShowPointLabels && pt.Labels) {
            p.setBrush(Qt::NoBrush);
            p.setPen(ToQColor(pt.Font.color));
            QFont font = MakeFont(pt.Font);
            p.setFont(font);
            QFontMetrics fm(font);
            for (size_t k = 0; k < pt.Labels->size(); ++k) {
                // Labels stack below and right of the centre, one font height plus 2 pixels apart.
                int top = y + 3 + int(k) * (fm.height() + 2);
                p.drawText(x + 3, top + fm.ascent(), QString::fromStdString((*pt.Labels)[k]));
            }
        }
    }
    m_pointsBeingDrawn = false;
}

// Grid lines fall on multiples of the gaps in whole minutes, strictly inside the view. Longitude
// labels run along the top, and the vertical lines start 10 pixels down to leave room; latitude
// labels sit at the left, and the horizontal lines start 20 pixels in.
void MapPainter::DrawGrid(QPainter& p, const Target& t) {
    p.save();
    p.resetTransform();
    const ViewEdges& v = m_model.Edges();
    const PixelRect& r = t.rect;
    QFont font = MakeFont(m_model.GridFont);
    p.setFont(font);
    QFontMetrics fm(font);
    p.setBrush(Qt::NoBrush);
    QPen pen = t.printing ? QPen(Qt::black, 1) : MakePen(m_model.GridPen);
    pen.setCosmetic(true);
    const int gapLong = m_model.GridGapLong, gapLat = m_model.GridGapLat;
    // A gap of 0 or less would never leave the view.
    if (gapLong > 0 && v.E != v.W) {
        // Finds the first multiple strictly east of W; integer division truncates toward zero.
        // Example: W = -10000, gap 900 gives -9900; W = 1000 gives 900, moved on to 1800 below.
        int32_t a = (v.W % gapLong != 0) ? (v.W / gapLong) * gapLong : v.W + gapLong;
        if (a <= v.W) a += gapLong;
        for (; v.W < a && a < v.E; a += gapLong) {
            int x = AbsRound(double(a - v.W) / (v.E - v.W) * r.width());
            p.setPen(pen);
            p.drawLine(x, r.top + 10, x, r.bottom - 1);
            int g = a / 60;
            char text[16];
            // Example: a = -5400 gives g = -90 and "090W"; a = -6000 gives "100W"; a = 5400 gives
            // "090E".
            if (a < -5940)
                std::snprintf(text, sizeof text, "%dW", std::abs(g));
            else if (a == 0)
                std::snprintf(text, sizeof text, "000");
            else if (a < 0)
                std::snprintf(text, sizeof text, "0%dW", std::abs(g));
            else if (a < 5940)
                std::snprintf(text, sizeof text, "0%dE", g);
            else
                std::snprintf(text, sizeof text, "%dE", g);
            QString label = QString::fromLatin1(text);
            // Centres the label on the line.
            int left = x - int(RoundEven(fm.horizontalAdvance(label) / 2.0)) + 1;
            p.setPen(ToQColor(m_model.GridFont.color));
            p.drawText(left, r.top + 1 + fm.ascent(), label);
        }
    }
    if (gapLat > 0 && v.N != v.S) {
        // Finds the first multiple strictly south of N. Example: N = 5400, gap 600 gives 4800,
        // labelled "80N".
        int32_t b = (v.N % gapLat != 0) ? (v.N / gapLat) * gapLat : v.N - gapLat;
        if (b >= v.N) b = v.N - gapLat;
        for (; v.S < b && b < v.N; b -= gapLat) {
            int y = AbsRound(double(b - v.N) / (v.N - v.S) * r.height());
            p.setPen(pen);
            p.drawLine(r.left + 20, y, r.right - 1, y);
            int g = b / 60;
            // b is whole minutes, so values from 1 up are north, negatives south and exactly 0 is
            // the equator.
            QString label = b >= 1  ? QString("%1N").arg(g)
                            : b < 0 ? QString("%1S").arg(std::abs(g))
                                    : QString("00");
            // Centres the label vertically on the line.
            int top = y - int(RoundEven(fm.height() / 2.0)) + 1;
            p.setPen(ToQColor(m_model.GridFont.color));
            p.drawText(r.left + 3, top + fm.ascent(), label);
        }
    }
    p.restore();
}

// Overlay layers only, in painting order: lines, owner features, points, grid. DrawPolygon calls
// this again after refilling one polygon, so the overlays stay on top.
void MapPainter::DrawAllLayers(QPainter& p, const Target& t) {
    if (m_model.ShowLines) DrawLines(p, t);
    if (m_model.DetailOptions & doDrawOwnerFeatures) {
        p.save();
        p.setTransform(t.printing || t.saving ? PolygonMapping(t) : LineMapping(t.size));
        DrawOwnerFeatures(p, 0);
        p.restore();
    }
    p.resetTransform();
    if (m_model.ShowPoints) DrawPoints(p, t, false);
    if (m_model.DetailOptions & doShowGrid) DrawGrid(p, t);
}

// Sets the model's client size first, since the conversions and ClientRect depend on it. The
// picture is at least 1 x 1 and is always cleared to water, so with ActiveDraw off only water
// shows. A load error returns before NeedsRebuild is cleared, leaving the rebuild pending.
Status MapPainter::Rebuild(QSize size) {
    m_model.SetClientSize(size.width(), size.height());
    m_picture = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    m_picture.fill(ToQColor(m_model.WaterColor));
    if (!m_model.ActiveDraw || m_pointsBeingDrawn) return Status::Ok();
    QUILL_RETURN_IF_ERROR(m_model.EnsureLoaded());
    m_model.RecomputeSpans();
    QPainter p(&m_picture);
    Target t = ScreenTarget();
    DrawBaseMap(p, t);
    p.resetTransform();
    DrawAllLayers(p, t);
    // The owner's drawing gets the painter last, on top of the map and every layer.
    if (OnMapUserDraw) OnMapUserDraw(p);
    m_model.NeedsRebuild = false;
    return Status::Ok();
}

// Refills one polygon in the given colours over the current picture, then repaints the overlay
// layers it may have covered; the state, lake and river sections are not repainted. OnInvalidate
// is called even when nothing was drawn, as long as a picture exists.
void MapPainter::DrawPolygon(int index, Colour penColor, Colour brushColor, uint8_t brushStyle) {
    if (m_picture.isNull()) return;
    if (m_model.ActiveDraw && !m_pointsBeingDrawn && m_model.Data().loaded() && index >= 0 &&
        index < static_cast<int>(m_model.Data().polys().size())) {
        QPainter p(&m_picture);
        Target t = ScreenTarget();
        p.setTransform(PolygonMapping(t));
        m_model.Data().LoadPoints(index, m_buffer);
        QPen pen = MakePen(m_model.LandPen);
        pen.setColor(ToQColor(penColor));
        p.setPen(pen);
        p.setBrush(MakeBrush(brushColor, brushStyle));
        FillPoints(p, m_buffer);
        p.resetTransform();
        DrawAllLayers(p, t);
    }
    if (m_model.OnInvalidate) m_model.OnInvalidate();
}

void MapPainter::RedrawPoints(bool labelsOnly) {
    if (m_picture.isNull()) return;
    QPainter p(&m_picture);
    DrawPoints(p, ScreenTarget(), labelsOnly);
    if (m_model.OnInvalidate) m_model.OnInvalidate();
}

void MapPainter::RedrawLines() {
    if (m_picture.isNull()) return;
    QPainter p(&m_picture);
    DrawLines(p, ScreenTarget());
    if (m_model.OnInvalidate) m_model.OnInvalidate();
}

void MapPainter::RedrawGrid() {
    if (m_picture.isNull()) return;
    QPainter p(&m_picture);
    DrawGrid(p, ScreenTarget());
    if (m_model.OnInvalidate) m_model.OnInvalidate();
}

// Quick passes ignore visibility and OnPolyDraw; they paint a newly switched-on section on top of
// the existing picture.
void MapPainter::DrawQuickLayers(uint32_t options) {
    if (m_picture.isNull() || !m_model.ActiveDraw || m_pointsBeingDrawn || !m_model.Data().loaded())
        return;
    QPainter p(&m_picture);
    p.setTransform(PolygonMapping(ScreenTarget()));
    if (options & doShowStates) DrawStates(p, true);
    if (options & doShowLakes) DrawLakes(p, true);
    if (options & doShowRivers) DrawRivers(p, true);
    // Ends painting before the invalidation so the picture is complete when the widget repaints.
    p.end();
    if (m_model.OnInvalidate) m_model.OnInvalidate();
}

// Draws one owner section n, which must lie between kFirstOwnerSection and kSectionCount.
void MapPainter::DrawFeature(int n) {
    if (m_picture.isNull() || !m_model.Data().loaded() || n < kFirstOwnerSection ||
        n > kSectionCount)
        return;
    QPainter p(&m_picture);
    p.setTransform(LineMapping(m_picture.size()));
    DrawOwnerFeatures(p, 1u << n);
    p.end();
    if (m_model.OnInvalidate) m_model.OnInvalidate();
}

QImage MapPainter::RenderImage(int width, int height, Colour background) {
    // Renders off screen at the requested size, at least 1 x 1. The frame is drawn with a black
    // pen around the background fill.
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    QPainter p(&image);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(ToQColor(background));
    p.drawRect(0, 0, image.width() - 1, image.height() - 1);
    // A load failure still yields the framed background and the owner's drawing.
    if (m_model.EnsureLoaded().ok()) {
        m_model.RecomputeSpans();
        Target t;
        t.size = image.size();
        // Points and the grid are placed by the on-screen client rectangle, while polygons scale
        // to the image size.
        t.rect = m_model.ClientRect();
        t.saving = true;
        DrawBaseMap(p, t);
        p.resetTransform();
        DrawAllLayers(p, t);
    }
    p.resetTransform();
    if (OnMapUserDraw) OnMapUserDraw(p);
    return image;
}

Status MapPainter::SaveToFile(const std::filesystem::path& file, int width, int height,
                              Colour background) {
    // Loading first lets a failure come back as a Status rather than as a blank image.
    QUILL_RETURN_IF_ERROR(m_model.EnsureLoaded());
    return SaveImage(RenderImage(width, height, background), file);
}

// With `inside`, draws through the caller's painter and restores its state afterwards. Otherwise
// it opens its own landscape document titled "World Map" on the device.
Status MapPainter::PrintMap(QPagedPaintDevice& device, QPainter* inside, std::optional<QRect> rect,
                            Colour background) {
    QUILL_RETURN_IF_ERROR(m_model.EnsureLoaded());
    QPainter own;
    QPainter* p = inside;
    if (inside) {
        inside->save();
    } else {
        device.setPageOrientation(QPageLayout::Landscape);
        if (auto* printer = dynamic_cast<QPrinter*>(&device)) printer->setDocName("World Map");
        if (auto* pdf = dynamic_cast<QPdfWriter*>(&device)) pdf->setTitle("World Map");
        if (!own.begin(&device)) return Status::Io("The printer could not start the document");
        p = &own;
    }
    Target t;
    t.printing = true;
    QRect area;
    if (rect) {
        // The supplied rectangle's right and bottom are inclusive, hence the +1 in width and
        // height.
        area = QRect(rect->left(), rect->top(), rect->right() - rect->left() + 1,
                     rect->bottom() - rect->top() + 1);
    } else {
        // Without a rectangle the map spans the page width at 66% of it in height, centred
        // vertically. Example: 1000 x 800 gives a 1000 x 660 area at top 70.
        int w = device.width(), h = w * 66 / 100;
        area = QRect(0, (device.height() - h) / 2, w, h);
    }
    t.size = area.size();
    t.origin = area.topLeft();
    t.rect = {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
    PixelRect client = m_model.ClientRect();
    // Whole multiples of the on-screen client size. Example: a 3300-pixel-wide area over an
    // 800-pixel client gives (3301) / 800 = 4.
    t.sx = client.width() > 0 ? std::max((t.rect.width() + 1) / client.width(), 1) : 1;
    t.sy = client.height() > 0 ? std::max((t.rect.height() + 1) / client.height(), 1) : 1;
    p->fillRect(area, ToQColor(background));
    // Clipping keeps polygons that extend past the view from painting outside the map area.
    p->setClipRect(area);
    m_model.RecomputeSpans();
    DrawBaseMap(*p, t);
    p->resetTransform();
    DrawAllLayers(*p, t);
    if (OnMapUserDraw) OnMapUserDraw(*p);
    if (inside)
        inside->restore();
    else
        own.end();
    return Status::Ok();
}

Status SaveImage(const QImage& picture, const std::filesystem::path& file) {
    return image::SaveImageFile(picture, file);
}

}  // namespace quill::map
