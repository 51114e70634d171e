// Draws a WorldMapModel with QPainter onto the off-screen picture, an image of any size or a
// printer: land, state borders, lakes, rivers, owner features, lines, points, grid and the
// caller's own drawing, in that order. Map polygons go through a QTransform that maps whole
// minutes to device pixels (nonzero winding); points and the grid are placed per pixel.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <filesystem>
#include <functional>
#include <optional>

#include "base/status.h"
#include "map/map_model.h"

class QPainter;
class QPagedPaintDevice;
class QTransform;

namespace quill::map {

QColor ToQColor(Colour c);
Colour FromQColor(const QColor& c);

class MapPainter {
public:
    explicit MapPainter(WorldMapModel& model);

    // The off-screen picture of the last full drawing.
    const QImage& picture() const { return m_picture; }
    QImage& picture() { return m_picture; }
    void SetCopyOfMap(const QImage& image) { m_picture = image; }

    // Draws the whole map into the picture at `size` (the model's client size). A load
    // failure leaves a picture of plain water, keeps NeedsRebuild set and is returned.
    Status Rebuild(QSize size);
    // Highlights one polygon in the picture, then draws lines, points, owner features and
    // grid again on top (each when enabled).
    void DrawPolygon(int index, Colour penColor, Colour brushColor, uint8_t brushStyle);
    void RedrawPoints(bool labelsOnly = false);
    void RedrawLines();
    void RedrawGrid();
    // Draws the layers of `options` (states, lakes, rivers) into the picture at once.
    void DrawQuickLayers(uint32_t options);
    // Draws owner-feature section n into the picture.
    void DrawFeature(int n);

    // Draws the map into a new w x h image: a one-pixel black frame around the background,
    // polygons scaled to the image, points and grid placed by the model's client rectangle.
    QImage RenderImage(int width, int height, Colour background);
    // RenderImage written as .gif (any letter case), .png, or else a 24-bit Windows bitmap.
    Status SaveToFile(const std::filesystem::path& file, int width, int height, Colour background);
    // Prints on `device`. With `inside` the caller's painter (document already started) is
    // used; otherwise a landscape document titled "World Map" is started and ended here.
    Status PrintMap(QPagedPaintDevice& device, QPainter* inside, std::optional<QRect> rect,
                    Colour background);

    // Last step of every full drawing, on the surface being drawn.
    std::function<void(QPainter&)> OnMapUserDraw;

    bool pointsBeingDrawn() const { return m_pointsBeingDrawn; }

private:
    struct Target;
    QTransform PolygonMapping(const Target& t) const;
    QTransform LineMapping(QSize size) const;
    void DrawBaseMap(QPainter& p, const Target& t);
    void DrawLines(QPainter& p, const Target& t);
    void DrawPoints(QPainter& p, const Target& t, bool labelsOnly);
    void DrawGrid(QPainter& p, const Target& t);
    void DrawOwnerFeatures(QPainter& p, uint32_t mask);
    void DrawStates(QPainter& p, bool quick);
    void DrawLakes(QPainter& p, bool quick);
    void DrawRivers(QPainter& p, bool quick);
    void DrawAllLayers(QPainter& p, const Target& t);
    void FillPoints(QPainter& p, const std::vector<MapPoint>& pts);
    void OpenLine(QPainter& p, const std::vector<MapPoint>& pts);
    bool OfferPolygon(int index, uint32_t sectionBit);
    Target ScreenTarget();

    WorldMapModel& m_model;
    QImage m_picture;
    std::vector<MapPoint> m_buffer;
    std::vector<MapPoint> m_clipped;
    bool m_pointsBeingDrawn = false;
};

// Writes an image as .gif (through giflib, palette of the image's own colours), .png, or a
// 24-bit .bmp, chosen by the lower-cased extension (anything else: .bmp).
Status SaveImage(const QImage& image, const std::filesystem::path& file);

}  // namespace quill::map
