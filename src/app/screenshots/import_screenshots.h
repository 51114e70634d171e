// Review pictures of this feature's windows: the import status window during an import, the
// format prompt and the purge dialog (idle and purging). Called by WriteScreenshots.
#pragma once

class QDir;

namespace quill::app {

class TFmQOMain;

void WriteImportScreenshots(TFmQOMain& main, const QDir& dir);

}  // namespace quill::app
