// Drawing of chart data with Qt Charts: style 2 as bars, 3 as lines, 5 as horizontal bars of
// names; the title above, the value axis of chart_axis.h (round ticks with thousands
// separators, the unit in its title) and a legend of the series names for a multi-series
// chart (ChartData holds at most kMaxSeries of them and "Others"). Category labels that would
// overlap are thinned to every k-th label. The same chart goes onto the Charts page, into images of
// a given size without a window, into SVG and PDF files and onto a printer. REQUIRES: a
// QApplication exists; every function runs on its thread.
#pragma once

#include <QImage>
#include <QSize>
#include <filesystem>
#include <memory>

#include "base/status.h"
#include "charts/chart_data.h"

class QChart;
class QChartView;
class QFont;
class QPrinter;

namespace quill::charts {

// Replaces what `chart` shows with `data`, laid out for a chart of `size` pixels.
void FillChart(QChart& chart, const ChartData& data, QSizeF size);
std::unique_ptr<QChart> MakeChart(const ChartData& data, QSizeF size);
// Gives `view` a new chart of `data` and deletes the one it showed at once (a refilled chart
// would leave the old axes' items in the scene until the event loop deletes them).
void ShowInView(QChartView& view, const ChartData& data, QSizeF size);

// Every `step`-th category label is shown (1: all) at that size; the first always is.
int LabelStep(const ChartData& data, QSizeF size);

// The height at which a chart of names shows every name at `width` (the page scrolls);
// `minimum` for the other styles.
int HeightForAllLabels(const ChartData& data, int minimum);

QImage RenderChart(const ChartData& data, QSize size);

// Saves the chart drawn at `size` in the format of the file's extension (any letter case):
// ".png", ".gif", ".svg", ".pdf", anything else as a Windows bitmap.
Status SaveChart(const ChartData& data, QSize size, const std::filesystem::path& file);

// Prints the chart on one page, filling it in the printer's orientation.
Status PrintChart(const ChartData& data, QPrinter& printer);

}  // namespace quill::charts
