// TFmDistribution ("Report Distribution"): the active site's recipient list, edited in place.
// A new or changed row is written when the dialog closes or another row is added; a write
// that fails (a duplicate, an empty field) shows "Database Error: …" and keeps the dialog open.
#pragma once

#include <QDialog>

class QPushButton;
class QTableWidget;

namespace quill::app {

class TFmQOMain;

class TFmDistribution : public QDialog {
    Q_OBJECT
public:
    explicit TFmDistribution(TFmQOMain& main, QWidget* parent = nullptr);

    QTableWidget* DBGrid1 = nullptr;  // "Name", "Email Address"
    QPushButton* btnNew = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnCancelEdit = nullptr;
    QPushButton* btnClose = nullptr;

    void NewClick();
    void DeleteClick();
    void CancelEditClick();
    // Writes the pending rows; false (after the message) when one cannot be written.
    bool Post();

protected:
    void reject() override;

private:
    void Load();
    int AppendRow(const QString& name, const QString& email, bool stored);

    TFmQOMain& m_main;
    std::string m_site;
};

}  // namespace quill::app
