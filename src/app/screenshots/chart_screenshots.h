// Review pictures of the Charts page: every chart type over the active site's whole period,
// the by-hour chart with one series a day, and the Select Chart Data dialog. Called by
// WriteScreenshots.
#pragma once

class QDir;

namespace quill::app {

class TFmQOMain;

void WriteChartScreenshots(TFmQOMain& main, const QDir& dir);

}  // namespace quill::app
