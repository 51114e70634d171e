// Review pictures: a PNG of every page of the main window and of every dialog it builds,
// written by the program quillorbit-screenshots (main.cpp beside this file; run by
// scripts/screenshots.sh). None of this is part of the desktop program.
#pragma once

#include <QString>

namespace quill::app {

class TFmQOMain;

// Writes the pictures into `dir` (created when missing). Needs a shown main window.
// `largeLog` (may be empty: no pictures of it) is shown in the Raw Log page.
void WriteScreenshots(TFmQOMain& main, const QString& dir, const QString& largeLog);

}  // namespace quill::app
