// TFmSelectSite: "Select Website", the current list of sites as large icons.
#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

namespace quill::app {

class AppServices;

class TFmSelectSite : public QDialog {
    Q_OBJECT
public:
    explicit TFmSelectSite(AppServices& services);
    // The caption of the chosen item once accepted.
    QString SelectedSite() const { return m_selected; }
    QListWidget* list() const { return m_list; }
    QPushButton* selectButton() const { return m_select; }

private:
    QListWidget* m_list;
    QPushButton* m_select;
    QString m_selected;
};

}  // namespace quill::app
