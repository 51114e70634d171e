/*
 * Implements the map widget. Each paint makes sure the painter's off-screen picture is current,
 * copies it to the window, then overlays the rubber band and any points plotted since the last
 * paint. Setters change the shared model and either draw the new layer straight into the picture
 * or flag a full rebuild. A press goes first to zoom banding, then to point and polygon hit tests
 * only when a receiver is connected. Mouse input is reported through signals with pixel and
 * lat/long positions.
 */
#include "app/worldmap/world_map.h"

#include <QApplication>
#include <QBitmap>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

namespace quill::app {

namespace {

// A magnifier: there is no standard zoom cursor.
QCursor MagnifierCursor() {
    QPixmap pix(32, 32);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    // A wide white stroke under a thin black one keeps the magnifier visible on any background;
    // the hot spot is the lens centre.
    p.setPen(QPen(Qt::white, 4));
    p.drawEllipse(QPoint(12, 12), 8, 8);
    p.drawLine(18, 18, 28, 28);
    p.setPen(QPen(Qt::black, 2));
    p.drawEllipse(QPoint(12, 12), 8, 8);
    p.drawLine(18, 18, 28, 28);
    p.drawLine(8, 12, 16, 12);
    p.drawLine(12, 8, 12, 16);
    p.end();
    return QCursor(pix, 12, 12);
}

}  // namespace

TWorldMap::TWorldMap(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("WorldMap1"));
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
    m_model.OnInvalidate = [this] { update(); };
    m_model.OnBeep = [] { QApplication::beep(); };
    m_model.OnDimensionChange = [this] { emit dimensionChanged(); };
    m_model.OnZoom = [this] { emit zoomed(); };
    m_model.OnPointChange = [this] { emit pointChanged(); };
}

TWorldMap::~TWorldMap() = default;

bool TWorldMap::Connected(const QMetaMethod& signal) const {
    // Lets the press handler skip hit tests that no connected receiver would hear.
    return isSignalConnected(signal);
}

void TWorldMap::SetRestCursor() {
    // A shape set through SetRestCursorShape wins over the zoom-mode default.
    if (m_restCursor)
        setCursor(*m_restCursor);
    else
        setCursor(m_model.ZoomMode ? MagnifierCursor() : QCursor(Qt::CrossCursor));
}

void TWorldMap::SetRestCursorShape(const QCursor& cursor) {
    m_restCursor = cursor;
    setCursor(cursor);
}

void TWorldMap::SetActiveDraw(bool on) {
    m_model.ActiveDraw = on;
    // repaint paints at once, rather than at the next event pass.
    if (on) repaint();
}

void TWorldMap::SetDetailOptions(uint32_t options) {
    uint32_t old = m_model.DetailOptions;
    m_model.DetailOptions = options;
    // Bit differences: going from grid to states|grid adds only states and removes nothing. Added
    // layers are drawn onto the current picture; removed ones need a full rebuild.
    uint32_t added = options & ~old, removed = old & ~options;
    if (added & map::doShowGrid) m_painter.RedrawGrid();
    if (added & (map::doShowStates | map::doShowLakes | map::doShowRivers)) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_painter.DrawQuickLayers(added);
        QApplication::restoreOverrideCursor();
    }
    if (removed & (map::doShowStates | map::doShowLakes | map::doShowRivers | map::doShowGrid))
        m_model.NeedsRebuild = true;
    if (m_model.NeedsRebuild) update();
}

void TWorldMap::SetShowPoints(bool on) {
    m_model.ShowPoints = on;
    // Turning points on draws them onto the picture; turning them off needs a rebuild to erase
    // them.
    if (on)
        m_painter.RedrawPoints();
    else
        m_model.NeedsRebuild = true;
    update();
}

void TWorldMap::SetShowLines(bool on) {
    m_model.ShowLines = on;
    if (on) {
        m_painter.RedrawLines();
    } else if (!m_model.Lines().empty()) {
        m_model.NeedsRebuild = true;
        update();
    }
}

void TWorldMap::SetShowPointLabels(bool on) {
    m_model.ShowPointLabels = on;
    if (on) {
        m_painter.RedrawPoints(true);
    } else if (!m_model.Points().empty()) {
        m_model.NeedsRebuild = true;
        update();
    }
}

void TWorldMap::SetWaterColor(map::Colour color) {
    // The same colour again returns early and costs no rebuild.
    if (color == m_model.WaterColor) return;
    m_model.WaterColor = color;
    m_model.NeedsRebuild = true;
    repaint();
}

void TWorldMap::SetZoomMode(bool on) {
    bool was = m_model.ZoomMode;
    m_model.ZoomMode = on;
    // Only switching on resets the cursor; switching off leaves the current one.
    if (on && !was) SetRestCursor();
}

void TWorldMap::DrawPolygon(int index, map::Colour pen, map::Colour brush, uint8_t brushStyle) {
    m_painter.DrawPolygon(index, pen, brush, brushStyle);
}

void TWorldMap::RedrawPoints() {
    m_painter.RedrawPoints();
}

void TWorldMap::RedrawLines() {
    m_painter.RedrawLines();
}

void TWorldMap::TurnOnFeature(int n) {
    // Drawn only when the model reports that it turned the feature on.
    if (m_model.TurnOnFeature(n)) m_painter.DrawFeature(n);
}

void TWorldMap::PlotPointInt(int32_t lat, int32_t lon, map::Colour color, const QString& label) {
    int x = 0, y = 0;
    // Positions the model cannot convert are dropped.
    if (!m_model.ConvertLatLongtoXYInt(lat, lon, x, y)) return;
    m_plotted.push_back({QPoint(x, y), map::ToQColor(color), label});
    update();
}

void TWorldMap::EnsurePicture() {
    // Rebuilds when one is flagged or the widget's size no longer matches the picture.
    if (!m_model.NeedsRebuild && m_painter.picture().size() == size()) return;
    Status s = m_painter.Rebuild(size());
    QString message = s.ok() ? QString() : QString::fromStdString(s.message());
    // One message per failure, not one per paint.
    if (!s.ok() && message != m_lastLoadError) emit mapLoadFailed(message);
    // Cleared on success, so the same error is reported again if it comes back later.
    m_lastLoadError = message;
}

void TWorldMap::paintEvent(QPaintEvent*) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    EnsurePicture();
    QPainter p(this);
    p.drawImage(0, 0, m_painter.picture());
    if (m_bandActive || m_bandSolid) {
        p.setPen(QPen(Qt::black, 1, m_bandSolid ? Qt::SolidLine : Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(m_anchor, m_corner).normalized());
        // A solid band shows for one paint only.
        m_bandSolid = false;
    }
    const int w = m_model.PointWidth;
    for (const Plotted& pt : m_plotted) {
        p.setPen(Qt::black);
        p.setBrush(pt.color);
        p.drawEllipse(pt.at, w, w);
        p.setBrush(Qt::NoBrush);
        p.drawText(pt.at + QPoint(3, 3 + fontMetrics().ascent()), pt.label);
    }
    // Plotted points show for one paint only.
    m_plotted.clear();
    QApplication::restoreOverrideCursor();
    emit painted();
}

void TWorldMap::resizeEvent(QResizeEvent*) {
    m_model.SetClientSize(width(), height());
    // The model's client size follows the widget; the rebuild happens at the next paint.
    m_model.NeedsRebuild = true;
}

void TWorldMap::mousePressEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    // In zoom mode the zoom button only starts the band; no hit test and no mapMouseDown.
    if (m_model.ZoomMode && e->button() == ZoomMouseButton) {
        m_bandActive = true;
        m_anchor = m_corner = pos;
        return;
    }
    // Other buttons, or a press while point clicks are off, end here without mapMouseDown.
    if (!m_model.PointClickEnabled || e->button() != PointMouseButton) return;
    if (Connected(QMetaMethod::fromSignal(&TWorldMap::pointClicked))) {
        int i = m_model.PointAt(pos.x(), pos.y());
        // A point hit wins and ends the press; polygons and mapMouseDown are skipped.
        if (i >= 0) {
            emit pointClicked(i);
            return;
        }
    }
    if (m_model.PolyClickEnabled && Connected(QMetaMethod::fromSignal(&TWorldMap::polyClicked))) {
        // The polygon hit test runs under a wait cursor.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        int i = m_model.HitTestPolygon(pos.x(), pos.y());
        QApplication::restoreOverrideCursor();
        if (i >= 0) emit polyClicked(i);
    }
    int32_t lat = 0, lon = 0;
    m_model.ConvertXYtoLatLong(lat, lon, pos.x(), pos.y());
    emit mapMouseDown(e->button(), e->modifiers(), pos.x(), pos.y(), lat, lon);
}

void TWorldMap::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    if (m_bandActive) {
        m_corner = pos;
        update();
    }
    m_model.TrackMouse(pos.x(), pos.y());
    int32_t lat = 0, lon = 0;
    m_model.ConvertXYtoLatLong(lat, lon, pos.x(), pos.y());
    emit mapMouseMove(e->modifiers(), pos.x(), pos.y(), lat, lon);
}

void TWorldMap::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    if (m_bandActive) {
        m_corner = pos;
        m_bandActive = false;
        if (m_model.ZoomMode) {
            // The band is normalised, whichever way it was dragged.
            map::BandOutcome outcome = m_model.ZoomToBand(
                std::min(m_anchor.x(), m_corner.x()), std::min(m_anchor.y(), m_corner.y()),
                std::max(m_anchor.x(), m_corner.x()), std::max(m_anchor.y(), m_corner.y()));
            SetRestCursor();
            update();
            // No mapMouseUp unless the band zoomed; after a zoom, the band shows solid at the next
            // paint.
            if (outcome != map::BandOutcome::kZoomed) return;
            m_bandSolid = true;
        } else {
            // Zoom mode was turned off during the drag: the band shows solid once and nothing
            // zooms.
            m_bandSolid = true;
            update();
        }
    }
    int32_t lat = 0, lon = 0;
    m_model.ConvertXYtoLatLong(lat, lon, pos.x(), pos.y());
    emit mapMouseUp(e->button(), e->modifiers(), pos.x(), pos.y(), lat, lon);
}

}  // namespace quill::app
