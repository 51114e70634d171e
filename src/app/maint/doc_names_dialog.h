// TFmDocNames ("Name Documents / Files"): the active site's document names in an editable
// grid, with Build List (file names of the hits), Empty List and Auto Name (page titles
// fetched from the site's server). Build List and Auto Name run on a BackgroundJob with the
// main window's progress window; the dialog's Cancel stops Auto Name after the current row.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace quill::app {

class BackgroundJob;
class TFmQOMain;

class TFmDocNames : public QDialog {
    Q_OBJECT
public:
    explicit TFmDocNames(TFmQOMain& main, QWidget* parent = nullptr);

    QTableWidget* DBGrid1 = nullptr;   // "Document or File", "Document Name"
    QCheckBox* cbSkipNamed = nullptr;  // "Skip Documents that already have a name"
    QLabel* StatusLine = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnEmpty = nullptr;
    QPushButton* btnBuild = nullptr;
    QPushButton* btnAutoName = nullptr;
    QPushButton* btnClose = nullptr;

    void btnBuildClick();
    void btnEmptyClick();
    void btnAutoNameClick();
    void btnCancelClick();
    // Reads the grid again from the table.
    void Reload();

protected:
    void reject() override;

private:
    void OnItemChanged(int row, int column);
    void SetBusy(bool busy);

    TFmQOMain& m_main;
    BackgroundJob* m_job = nullptr;
    bool m_busy = false;
    bool m_loading = false;
};

}  // namespace quill::app
