/*
 * Opens the save dialog at the folder SaveStartFolder gives for `kind`, passes the returned path
 * to RememberSaveFolder, and returns that path.
 */
#include "app/save_file_dialog.h"

#include <QFileDialog>

namespace quill::app {

QString ChooseSaveFile(QWidget* parent, store::Workspace& ws, store::SavedFile kind,
                       const QString& filters) {
    const QString file = QFileDialog::getSaveFileName(
        parent, QString(), QString::fromStdString(store::SaveStartFolder(ws, kind).string()),
        filters);
    store::RememberSaveFolder(ws, kind, file.toStdString());
    return file;
}

}  // namespace quill::app
