// Review pictures of the world map control: the whole world, a zoomed view, and the grid.
// Called by WriteScreenshots.
#pragma once

class QDir;

namespace quill::app {

class TFmQOMain;

void WriteMapScreenshots(TFmQOMain& main, const QDir& dir);

}  // namespace quill::app
