// The save dialog of a picture or a grid: it starts where that kind of file was saved last, or
// in the active site's folder (store/save_folders.h), and remembers the folder chosen.
#pragma once

#include <QString>

#include "store/save_folders.h"

class QWidget;

namespace quill::store {
class Workspace;
}

namespace quill::app {

// `filters` as QFileDialog takes them, the first one offered first. "" when cancelled.
QString ChooseSaveFile(QWidget* parent, store::Workspace& ws, store::SavedFile kind,
                       const QString& filters);

// The picture formats of the chart and map saves: PNG first, bitmap and GIF after.
inline const QString kPictureFilters =
    QStringLiteral("Png Files (*.png *.PNG);;Bitmap files (*.bmp *.BMP);;Gif Files (*.gif *.GIF)");

}  // namespace quill::app
