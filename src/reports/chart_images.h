// The report's chart images: a charted section's chart drawn with Qt Charts and written as
// chart{n}.gif in the output folder.
// REQUIRES: a QApplication exists. The build may run on any thread: the chart is drawn on
// the application's thread, which must keep serving its event loop meanwhile.
#pragma once

#include <QImage>
#include <QSize>
#include <filesystem>
#include <functional>

#include "charts/chart_data.h"
#include "reports/report_generator.h"

namespace quill::reports {

// Width and smallest height of a report chart; a chart of many names grows taller (up to
// kMaxChartHeight) so that its names stay readable, and thins its labels beyond that.
inline constexpr int kChartImageWidth = 640;
inline constexpr int kChartImageHeight = 400;
inline constexpr int kMaxChartHeight = 2000;
QSize ChartImageSize(const charts::ChartData& data);

// Called on the application's thread with each chart as it is made (the generator shows it).
using ChartShown = std::function<void(const charts::ChartData&, const QImage&)>;

// Makes chart{section}.gif from the section's result; returns its path.
Result<std::filesystem::path> MakeChartImage(int section, const ResultSet& result,
                                             const std::filesystem::path& outputDir,
                                             const ChartShown& shown = {});

// The build's image maker for chart sections; sections of other kinds get no image.
SectionImageMaker ChartImageMaker(ChartShown shown = {});

}  // namespace quill::reports
