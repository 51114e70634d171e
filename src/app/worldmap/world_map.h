// TWorldMap: the world map control. It shows the painter's off-screen picture and turns mouse
// input into clicks on points and polygons, mouse tracking and rubber-band zoom. Everything it
// draws comes from map::MapPainter over map::WorldMapModel, so images and prints of the map
// need no window.
#pragma once

#include <QColor>
#include <QCursor>
#include <QPoint>
#include <QWidget>
#include <optional>
#include <vector>

#include "map/map_model.h"
#include "map/map_painter.h"

namespace quill::app {

class TWorldMap : public QWidget {
    Q_OBJECT

public:
    explicit TWorldMap(QWidget* parent = nullptr);
    ~TWorldMap() override;

    map::WorldMapModel& model() { return m_model; }
    map::MapPainter& painter() { return m_painter; }

    // Properties whose change draws or schedules a redraw.
    void SetActiveDraw(bool on);
    void SetDetailOptions(uint32_t options);
    void SetShowPoints(bool on);
    void SetShowLines(bool on);
    void SetShowPointLabels(bool on);
    void SetWaterColor(map::Colour color);
    void SetZoomMode(bool on);
    bool ZoomMode() const { return m_model.ZoomMode; }

    Qt::MouseButton PointMouseButton = Qt::LeftButton;
    Qt::MouseButton ZoomMouseButton = Qt::LeftButton;

    // Drawing operations that add to the picture.
    void DrawPolygon(int index, map::Colour pen, map::Colour brush, uint8_t brushStyle);
    void RedrawPoints();
    void RedrawLines();
    void TurnOnFeature(int n);
    // A transient point on the window: gone at the next paint.
    void PlotPointInt(int32_t latMinutes, int32_t lonMinutes, map::Colour color,
                      const QString& label);
    void FullScreen() { m_model.FullScreen(); }
    void ZoomInByFactor(int32_t lat, int32_t lon, int factor) {
        m_model.ZoomInByFactor(lat, lon, factor);
    }
    void ZoomOutByFactor(int factor) { m_model.ZoomOutByFactor(factor); }

    // Draws the picture now when it is due (a rebuild pending or a new size), so that drawing
    // operations land on the picture the next paint shows.
    void EnsurePicture();
    // The cursor over the map when no band is drawn (by default a magnifier in zoom mode).
    void SetRestCursorShape(const QCursor& cursor);

    // The rubber band as it stands (for tests and the paint).
    bool bandActive() const { return m_bandActive; }

signals:
    void pointClicked(int index);
    void polyClicked(int index);
    void mapMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y, int lat,
                      int lon);
    void mapMouseMove(Qt::KeyboardModifiers shift, int x, int y, int lat, int lon);
    void mapMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y, int lat,
                    int lon);
    void dimensionChanged();
    void zoomed();
    void pointChanged();
    void painted();
    // A rebuild could not load the map file; it is tried again at the next paint.
    void mapLoadFailed(const QString& message);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void SetRestCursor();
    bool Connected(const QMetaMethod& signal) const;

    map::WorldMapModel m_model;
    map::MapPainter m_painter{m_model};
    bool m_bandActive = false;
    bool m_bandSolid = false;
    QPoint m_anchor, m_corner;
    struct Plotted {
        QPoint at;
        QColor color;
        QString label;
    };
    std::vector<Plotted> m_plotted;
    QString m_lastLoadError;
    std::optional<QCursor> m_restCursor;
};

}  // namespace quill::app
