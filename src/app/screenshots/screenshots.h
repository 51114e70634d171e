// Review pictures: a PNG of every page of the main window and of every dialog it builds,
// written by the program quillorbit-screenshots (main.cpp beside this file; run by
// scripts/screenshots.sh). None of this is part of the desktop program.
#pragma once

#include <QString>
#include <optional>

#include "query/parameter_lists.h"

class QDir;

namespace quill::store {
class Workspace;
}

namespace quill::app {

class TFmQOMain;

// Writes the pictures into `dir` (created when missing). Needs a shown main window.
// `largeLog` (may be empty: no pictures of it) is shown in the Raw Log page.
void WriteScreenshots(TFmQOMain& main, const QString& dir, const QString& largeLog);

// The macro answers that cover the active site's whole period; nullopt without a site or hits.
std::optional<query::MacroValues> WholePeriodValues(store::Workspace& ws);

// The pictures of one feature each, called by WriteScreenshots:
// the Charts page: every chart type over the active site's whole period, the by-hour chart
// with one series a day, and the Select Chart Data dialog;
void WriteChartScreenshots(TFmQOMain& main, const QDir& dir);
// the import status window during an import, the format prompt and the purge dialog (idle
// and purging);
void WriteImportScreenshots(TFmQOMain& main, const QDir& dir);
// the world map control (the whole world, a zoomed view, the grid), the World Map page with
// each map type and its legend, and the country list viewer;
void WriteMapScreenshots(TFmQOMain& main, const QDir& dir);
// the Web Server page connected to a server: the demo workspace of scripts/screenshots.sh
// has a site "ftp-demo" whose server runs on loopback (nothing without such a site).
void WriteServerScreenshots(TFmQOMain& main, const QDir& dir);

}  // namespace quill::app
