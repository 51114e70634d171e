#include "reports/chart_images.h"

#include <QCoreApplication>
#include <QImage>
#include <QMetaObject>
#include <QThread>

#include "charts/chart_render.h"
#include "image/image_file.h"
#include "reports/section_charts.h"

namespace quill::reports {

namespace fs = std::filesystem;

QSize ChartImageSize(const charts::ChartData& data) {
    int height = charts::HeightForAllLabels(data, kChartImageHeight);
    return QSize(kChartImageWidth, std::min(height, kMaxChartHeight));
}

namespace {

// Qt Charts draws only on the application's thread: a build on a worker thread hands the
// drawing over and waits for it.
template <typename F>
void OnApplicationThread(F&& f) {
    QCoreApplication* app = QCoreApplication::instance();
    if (QThread::currentThread() == app->thread())
        f();
    else
        QMetaObject::invokeMethod(app, std::forward<F>(f), Qt::BlockingQueuedConnection);
}

}  // namespace

Result<fs::path> MakeChartImage(int section, const ResultSet& result, const fs::path& outputDir,
                                const ChartShown& shown) {
    if (!QCoreApplication::instance())
        return Status::Internal("chart images need the program's graphics to be set up");
    const charts::ChartData data = SectionChartData(section, result);
    QImage image;
    OnApplicationThread([&] {
        image = charts::RenderChart(data, ChartImageSize(data));
        if (shown) shown(data, image);
    });
    // A GIF keeps no alpha channel: the chart is flattened onto its opaque background first.
    const fs::path gif = outputDir / ("chart" + std::to_string(section) + ".gif");
    QUILL_RETURN_IF_ERROR(image::WriteGif(image.convertToFormat(QImage::Format_RGB32), gif));
    return gif;
}

SectionImageMaker ChartImageMaker(ChartShown shown) {
    return [shown](int section, SectionImage kind, const ResultSet& result,
                   const fs::path& outputDir, ReportProgress&) -> Result<fs::path> {
        if (kind != SectionImage::Chart) return fs::path();
        return MakeChartImage(section, result, outputDir, shown);
    };
}

}  // namespace quill::reports
