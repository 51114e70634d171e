// Review pictures of the Web Server page connected to a server: the demo workspace of
// scripts/screenshots.sh has a site "ftp-demo" whose server runs on loopback. Called by
// WriteScreenshots; does nothing when there is no such site.
#pragma once

class QDir;

namespace quill::app {

class TFmQOMain;

void WriteServerScreenshots(TFmQOMain& main, const QDir& dir);

}  // namespace quill::app
