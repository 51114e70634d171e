// Review pictures: a PNG of every page of the main window and of every dialog it builds,
// written by `QUILLORBIT_SCREENSHOTS=<dir> quillorbit` (see scripts/screenshots.sh).
#pragma once

#include <QString>

namespace quill::app {

class TFmQOMain;

// Writes the pictures into `dir` (created when missing). Needs a shown main window.
void WriteScreenshots(TFmQOMain& main, const QString& dir);

}  // namespace quill::app
