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
class AppServices;

class TFmDocNames : public QDialog {
    Q_OBJECT
public:
    explicit TFmDocNames(AppServices& services, QWidget* parent = nullptr);

    QTableWidget* namesGrid() const { return m_names; }
    QCheckBox* skipNamed() const { return m_skipNamed; }
    QLabel* statusLine() const { return m_statusLine; }
    QPushButton* cancelButton() const { return m_cancel; }

    void BuildList();
    void EmptyList();
    void AutoName();
    void CancelAutoName();
    // Reads the grid again from the table.
    void Reload();

protected:
    void reject() override;

private:
    void OnItemChanged(int row, int column);
    void SetBusy(bool busy);

    QTableWidget* m_names = nullptr;   // "Document or File", "Document Name"
    QCheckBox* m_skipNamed = nullptr;  // "Skip Documents that already have a name"
    QLabel* m_statusLine = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_empty = nullptr;
    QPushButton* m_build = nullptr;
    QPushButton* m_autoName = nullptr;
    QPushButton* m_close = nullptr;

    AppServices& m_services;
    BackgroundJob* m_job = nullptr;
    bool m_busy = false;
    bool m_loading = false;
};

}  // namespace quill::app
