// TFmDistribution ("Report Distribution"): the active site's recipient list, edited in place.
// A new or changed row is written when the dialog closes or another row is added. A row the
// list's rules refuse (an empty field, an address that is not one) is said beneath the grid
// with its row selected; a write that fails otherwise (a duplicate) shows "Database Error: …".
// Either keeps the dialog open.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace quill::app {

class AppServices;

class TFmDistribution : public QDialog {
    Q_OBJECT
public:
    explicit TFmDistribution(AppServices& services, QWidget* parent = nullptr);

    QTableWidget* recipients() const { return m_recipients; }  // "Name", "Email Address"
    QPushButton* newButton() const { return m_new; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* cancelEditButton() const { return m_cancelEdit; }
    QPushButton* closeButton() const { return m_close; }
    QLabel* rowMessage() const { return m_rowMessage; }  // hidden while no row is refused

    void NewRecipient();
    void DeleteRecipient();
    void CancelEdit();
    // Writes the pending rows; false (after the message) when one cannot be written.
    bool Post();

protected:
    void reject() override;

private:
    void Load();
    int AppendRow(const QString& name, const QString& email, bool stored);

    QTableWidget* m_recipients;
    QLabel* m_rowMessage;
    QPushButton* m_new;
    QPushButton* m_delete;
    QPushButton* m_cancelEdit;
    QPushButton* m_close;

    AppServices& m_services;
    std::string m_site;
};

}  // namespace quill::app
