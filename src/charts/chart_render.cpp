/*
 * Turns ChartData into a Qt chart and draws it into a view, an image, an SVG or PDF file, or onto
 * a printer. FillChart does the building: it clears the chart and asks LayoutLabels how many
 * category labels to skip at the target size and whether to turn them upright. It then adds a
 * category axis and a value axis, and either one line series per data series or a single bar
 * series holding one bar set per data series. MakeChart wraps FillChart in a new chart of that
 * size, and ShowInView and Paint take ownership of that chart in different ways. Every output
 * except the view goes through Paint, which lays the chart out in a private scene and renders it
 * into a target rectangle.
 */
#include "charts/chart_render.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QColor>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QHorizontalBarSeries>
#include <QLineSeries>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSvgGenerator>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "base/strings.h"
#include "image/image_file.h"

namespace quill::charts {

namespace fs = std::filesystem;

namespace {

// Above this many series, the line chart gives each series its own hue instead of a theme colour
// (see FillChart).
constexpr size_t kThemeColours = 5;  // the colours of the chart theme, one a series

// fromStdString reads the bytes as UTF-8, so every label and title must be UTF-8.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// The axis labels, the legend and the bold value axis title all use this font, and LayoutLabels
// and HeightForAllLabels measure with it, so a change here changes measuring and drawing together.
QFont LabelFont() {
    QFont font;
    font.setPointSizeF(8);
    return font;
}

// Room the title, the legend and the value axis take from the chart's size.
constexpr double kFrameWidth = 110;
// Both values are taken off the size before label room is measured, and HeightForAllLabels adds
// kFrameHeight back.
constexpr double kFrameHeight = 110;

// The result of LayoutLabels: every step-th category label is drawn, counting from index 0.
struct LabelLayout {
    int step = 1;
    bool vertical = false;  // labels of a horizontal axis turned upright
};

LabelLayout LayoutLabels(const ChartData& data, QSizeF size) {
    LabelLayout layout;
    const double n = static_cast<double>(data.PointCount());
    // With zero or one point there is nothing to thin, so step 1 with flat labels is returned.
    if (n <= 1) return layout;
    QFontMetricsF fm(LabelFont());
    const double line = fm.height() + 2;
    if (data.style == ChartStyle::NamedBars) {
        // The 40-pixel floor keeps the room positive, so a tiny chart still gets a finite step.
        double room = std::max(40.0, size.height() - kFrameHeight);
        // Example: 100 names at a 14-pixel line in a 500-pixel-high chart give room 390 and step
        // ceil(1400/390) = 4.
        layout.step = std::max(1, static_cast<int>(std::ceil(n * line / room)));
        return layout;
    }
    double widest = 0;
    for (const std::string& label : data.pointLabels)
        widest = std::max(widest, fm.horizontalAdvance(Q(label)));
    double room = std::max(40.0, size.width() - kFrameWidth);
    if (n * (widest + 10) <= room) return layout;
    // Upright labels fit more of them when they are short.
    layout.vertical = widest <= 120;
    // Upright labels are packed by line height, flat ones by their widest width plus a 10-pixel
    // gap.
    double each = layout.vertical ? line : widest + 10;
    layout.step = std::max(1, static_cast<int>(std::ceil(n * each / room)));
    return layout;
}

// A category axis over the point indexes with the labels of every step-th point. Labels of
// a category axis must differ; repeated texts get invisible marks.
QCategoryAxis* CategoryAxis(const ChartData& data, const LabelLayout& layout) {
    auto* axis = new QCategoryAxis;
    axis->setObjectName(QStringLiteral("categories"));
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // The range starts half a unit before index 0 and ends half a unit after the last point, so
    // bars and line points sit centred on whole indexes.
    axis->setStartValue(-0.5);
    axis->setRange(-0.5, static_cast<double>(data.PointCount()) - 0.5);
    axis->setGridLineVisible(false);
    axis->setTruncateLabels(false);
    axis->setLabelsFont(LabelFont());
    if (layout.vertical) axis->setLabelsAngle(-90);
    QStringList used;
    // Counting from 0 means the first label is always shown; with step 3, indexes 0, 3, 6 … get
    // labels.
    for (size_t i = 0; i < data.PointCount(); i += static_cast<size_t>(layout.step)) {
        QString label = Q(data.pointLabels[i]);
        while (used.contains(label)) label += QChar(0x200B);
        used << label;
        axis->append(label, static_cast<double>(i));
    }
    return axis;
}

// The value axis as chart_axis lays it out: round ticks with their figures (a category axis
// on values, so that the figures carry thousands separators) and the unit in its title.
QCategoryAxis* ValueAxis(const ChartData& data) {
    // Ticks and labels are read in parallel by index, and each tick becomes a category boundary
    // carrying its own figure.
    const ValueAxisLayout layout = ValueAxisOf(data);
    auto* axis = new QCategoryAxis;
    axis->setObjectName(QStringLiteral("values"));
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setRange(0, layout.max);
    axis->setStartValue(0);
    axis->setLabelsFont(LabelFont());
    axis->setTruncateLabels(false);
    for (size_t i = 0; i < layout.ticks.size(); ++i)
        axis->append(Q(layout.labels[i]), layout.ticks[i]);
    QFont titleFont = LabelFont();
    titleFont.setBold(true);
    axis->setTitleFont(titleFont);
    axis->setTitleText(Q(layout.title));
    return axis;
}

// A series without a label gets an empty name, so series beyond seriesLabels still draw.
QString SeriesName(const ChartData& data, size_t s) {
    return s < data.seriesLabels.size() ? Q(data.seriesLabels[s]) : QString();
}

}  // namespace

// Uses the same LayoutLabels as FillChart, so callers get exactly the step the chart will use at
// that size.
int LabelStep(const ChartData& data, QSizeF size) {
    return LayoutLabels(data, size).step;
}

// Inverts the named-bars branch of LayoutLabels: at the returned height each name has its own line
// and the step comes out as 1. Example: 50 names at a 14-pixel line (the 2-pixel gap included)
// need ceil(700 + 110) = 810; LayoutLabels then finds a room of 700 and a step of 1.
int HeightForAllLabels(const ChartData& data, int minimum) {
    if (data.style != ChartStyle::NamedBars) return minimum;
    QFontMetricsF fm(LabelFont());
    int needed = static_cast<int>(
        std::ceil(static_cast<double>(data.PointCount()) * (fm.height() + 2) + kFrameHeight));
    return std::max(minimum, needed);
}

void FillChart(QChart& chart, const ChartData& data, QSizeF size) {
    // Series and old axes are removed first so that the same chart can be refilled; removeAxis
    // hands each axis back to the caller, which is why it is deleted.
    chart.removeAllSeries();
    for (QAbstractAxis* axis : chart.axes()) {
        chart.removeAxis(axis);
        delete axis;
    }
    QFont titleFont;
    titleFont.setPointSizeF(11);
    titleFont.setBold(true);
    chart.setTitleFont(titleFont);
    chart.setTitle(Q(data.title));
    chart.setAnimationOptions(QChart::NoAnimation);
    // The legend appears only when the data names its series.
    chart.legend()->setVisible(!data.seriesLabels.empty());
    chart.legend()->setAlignment(Qt::AlignBottom);
    chart.legend()->setFont(LabelFont());

    // The layout is fixed for `size`, so a chart later drawn at another size keeps the thinning
    // chosen here.
    const LabelLayout layout = LayoutLabels(data, size);
    QCategoryAxis* categories = CategoryAxis(data, layout);
    QCategoryAxis* values = ValueAxis(data);
    const bool horizontal = data.style == ChartStyle::NamedBars;
    // Named bars swap the axes: the categories go down the left and the values run along the
    // bottom.
    chart.addAxis(categories, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    chart.addAxis(values, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    if (horizontal) categories->setReverse(true);  // the first row on top

    // Each series becomes a line of (index, value) points on the shared axes; the return skips the
    // bar code.
    if (data.style == ChartStyle::Line) {
        // With more series than theme colours, the hue is 360*s/count; for example, 8 series give
        // series 3 the hue 135.
        for (size_t s = 0; s < data.SeriesCount(); ++s) {
            auto* line = new QLineSeries;
            line->setName(SeriesName(data, s));
            // The theme has five colours; more days than that get a hue each, so that no two
            // entries of the legend look alike.
            if (data.SeriesCount() > kThemeColours)
                line->setColor(
                    QColor::fromHsv(static_cast<int>(360 * s / data.SeriesCount()), 200, 210));
            QList<QPointF> points;
            points.reserve(static_cast<qsizetype>(data.values[s].size()));
            for (size_t p = 0; p < data.values[s].size(); ++p)
                points.append(QPointF(static_cast<double>(p), data.values[s][p]));
            line->replace(points);
            chart.addSeries(line);
            line->attachAxis(categories);
            line->attachAxis(values);
        }
        return;
    }
    // A single bar series holds all the sets, so several series show as grouped bars in each
    // category; named bars use the horizontal kind.
    QAbstractBarSeries* bars = horizontal
                                   ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries)
                                   : static_cast<QAbstractBarSeries*>(new QBarSeries);
    for (size_t s = 0; s < data.SeriesCount(); ++s) {
        auto* set = new QBarSet(SeriesName(data, s));
        QList<qreal> list(data.values[s].begin(), data.values[s].end());
        set->append(list);
        bars->append(set);
    }
    // The bars of one category together take 0.8 of its width, which leaves a gap between
    // categories.
    bars->setBarWidth(0.8);
    chart.addSeries(bars);
    bars->attachAxis(categories);
    bars->attachAxis(values);
}

// The caller owns the returned chart; `size` drives both the label layout and the chart's own
// size.
std::unique_ptr<QChart> MakeChart(const ChartData& data, QSizeF size) {
    auto chart = std::make_unique<QChart>();
    FillChart(*chart, data, size);
    chart->resize(size);
    return chart;
}

void ShowInView(QChartView& view, const ChartData& data, QSizeF size) {
    QChart* old = view.chart();
    // The old chart is deleted only once the view holds the new one.
    view.setChart(MakeChart(data, size).release());
    delete old;
}

namespace {

// Lays the chart out in a scene of its own and paints it into `target` of `painter`.
void Paint(const ChartData& data, QSizeF size, QPainter& painter, const QRectF& target) {
    // The scene is a local, so the chart it owns goes away when Paint returns.
    QGraphicsScene scene;
    QChart* chart = MakeChart(data, size).release();
    scene.addItem(chart);  // the scene owns it now
    chart->setGeometry(QRectF(QPointF(0, 0), size));
    scene.setSceneRect(QRectF(QPointF(0, 0), size));
    // Activating the layout places the title, legend and axes now, so the render does not rely on
    // a later layout pass.
    chart->layout()->activate();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The source is the chart's own rectangle and the target is the caller's, so the scene is
    // scaled into the target, keeping its aspect ratio (the default of render).
    scene.render(&painter, target, QRectF(QPointF(0, 0), size));
}

}  // namespace

QImage RenderChart(const ChartData& data, QSize size) {
    // RGB32 has no alpha channel, so the white fill is the background under the chart.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    Paint(data, QSizeF(size), painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return image;
}

Status SaveChart(const ChartData& data, QSize size, const fs::path& file) {
    // The extension is lowered, so ".SVG" and ".Pdf" reach the same writers; every other extension
    // falls through to image::SaveImageFile.
    const std::string ext = ToLower(file.extension().string());
    const QString name = Q(file.string());
    if (ext == ".svg") {
        QSvgGenerator svg;
        svg.setFileName(name);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(Q(data.title));
        QPainter painter;
        // Both a failed begin and a failed end become an Io status naming the file.
        if (!painter.begin(&svg)) return Status::Io("cannot write " + file.string());
        Paint(data, QSizeF(size), painter, QRectF(QPointF(0, 0), QSizeF(size)));
        if (!painter.end()) return Status::Io("cannot write " + file.string());
        return Status::Ok();
    }
    if (ext == ".pdf") {
        QPdfWriter pdf(name);
        // The page orientation follows the chart's shape; a square chart gets landscape.
        pdf.setPageOrientation(size.width() >= size.height() ? QPageLayout::Landscape
                                                             : QPageLayout::Portrait);
        pdf.setTitle(Q(data.title));
        QPainter painter;
        if (!painter.begin(&pdf)) return Status::Io("cannot write " + file.string());
        // The target is the whole page in device pixels while the chart is still laid out at
        // `size`, so it is scaled up keeping its shape.
        QRectF page(QPointF(0, 0), QSizeF(pdf.width(), pdf.height()));
        Paint(data, QSizeF(size), painter, page);
        if (!painter.end()) return Status::Io("cannot write " + file.string());
        return Status::Ok();
    }
    return image::SaveImageFile(RenderChart(data, size), file);
}

Status PrintChart(const ChartData& data, QPrinter& printer) {
    QPainter painter;
    if (!painter.begin(&printer)) return Status::Io("the printer could not be started");
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    // Laid out at screen size, then scaled onto the page keeping its shape.
    QSizeF logical(1000, 1000 * page.height() / std::max(1.0, page.width()));
    // Example: a paint rectangle of 4800 by 6600 pixels lays the chart out at 1000 by 1375, and
    // Paint then scales that onto the page; the max(1.0, …) guards against a zero-width page.
    Paint(data, logical, painter, QRectF(QPointF(0, 0), page.size()));
    if (!painter.end()) return Status::Io("the chart could not be printed");
    return Status::Ok();
}

}  // namespace quill::charts
