// Review pictures of the world map control (the whole world, a zoomed view, the grid), of
// the World Map page with each map type and its legend, and of the country list viewer.
// Called by WriteScreenshots.
#pragma once

class QDir;

namespace quill::app {

class TFmQOMain;

void WriteMapScreenshots(TFmQOMain& main, const QDir& dir);

}  // namespace quill::app
