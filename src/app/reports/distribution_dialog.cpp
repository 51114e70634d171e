/*
 * Keeps the active site's recipient list in a two-column grid and writes changes back to the
 * database in batches. Each row's items carry the name and address as last loaded, plus a stored
 * flag. Post uses these to add new rows, update edited ones with the old values as key, and skip
 * untouched ones. Load rebuilds the grid from the database after each full write and on Cancel
 * Edit. New and Close call Post first and go on only if every row was written.
 */
#include "app/reports/distribution_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/app_services.h"
#include "reports/distribution.h"
#include "store/workspace.h"

namespace quill::app {

namespace {

// The stored values of a row live in its items' user data; a row not yet stored has none.
constexpr int kStoredRole = Qt::UserRole;
// AppendRow sets this on both cells of a row, but IsStored reads it from column 0 only.
constexpr int kIsStoredRole = Qt::UserRole + 1;

// The values the row had when it was loaded, used as the key for update and delete; for a new row
// both are empty.
reports::Recipient Stored(QTableWidget* grid, int row) {
    return {grid->item(row, 0)->data(kStoredRole).toString().toStdString(),
            grid->item(row, 1)->data(kStoredRole).toString().toStdString()};
}

// What the grid shows now, unsaved edits included.
reports::Recipient Shown(QTableWidget* grid, int row) {
    return {grid->item(row, 0)->text().toStdString(), grid->item(row, 1)->text().toStdString()};
}

bool IsStored(QTableWidget* grid, int row) {
    return grid->item(row, 0)->data(kIsStoredRole).toBool();
}

}  // namespace

// The site name is read once here, so every load and write targets the site that was active when
// the dialog opened, even if another becomes active later.
TFmDistribution::TFmDistribution(AppServices& services, QWidget* parent)
    : QDialog(parent ? parent : &services.window()),
      m_services(services),
      m_site(services.workspace().active().name) {
    setWindowTitle(QStringLiteral("Report Distribution"));
    auto* v = new QVBoxLayout(this);
    m_recipients = new QTableWidget(0, 2, this);
    m_recipients->setObjectName(QStringLiteral("DBGrid1"));
    m_recipients->setHorizontalHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Email Address")});
    m_recipients->horizontalHeader()->setStretchLastSection(true);
    m_recipients->setColumnWidth(0, 160);
    m_recipients->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_recipients->setSelectionMode(QAbstractItemView::SingleSelection);
    v->addWidget(m_recipients, 1);
    m_rowMessage = new QLabel(this);
    m_rowMessage->setObjectName(QStringLiteral("lbRowError"));
    m_rowMessage->setWordWrap(true);
    m_rowMessage->setStyleSheet(QStringLiteral("color: #b00020"));
    m_rowMessage->hide();
    v->addWidget(m_rowMessage);
    auto* buttons = new QHBoxLayout;
    m_new = new QPushButton(QStringLiteral("&New"), this);
    m_new->setObjectName(QStringLiteral("btnNew"));
    m_delete = new QPushButton(QStringLiteral("&Delete"), this);
    m_delete->setObjectName(QStringLiteral("btnDelete"));
    m_cancelEdit = new QPushButton(QStringLiteral("&Cancel Edit"), this);
    m_cancelEdit->setObjectName(QStringLiteral("btnCancelEdit"));
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton* b : {m_new, m_delete, m_cancelEdit, m_close}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    v->addLayout(buttons);
    resize(440, 320);
    connect(m_new, &QPushButton::clicked, this, [this] { NewRecipient(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { DeleteRecipient(); });
    connect(m_cancelEdit, &QPushButton::clicked, this, [this] { CancelEdit(); });
    connect(m_close, &QPushButton::clicked, this, [this] { reject(); });
    Load();
}

// The grid is emptied first, so after a read failure it stays empty behind the warning. Otherwise
// every loaded row is appended as stored, which drops unsaved edits and unsaved new rows.
void TFmDistribution::Load() {
    m_recipients->setRowCount(0);
    Result<std::vector<reports::Recipient>> rows =
        reports::LoadRecipients(m_services.workspace().db(), m_site);
    if (!rows) {
        m_services.Warn(
            QString(),
            QStringLiteral("Database Error: ") + QString::fromStdString(rows.status().message()),
            this);
        return;
    }
    for (const auto& r : *rows)
        AppendRow(QString::fromStdString(r.name), QString::fromStdString(r.email), true);
}

// Returns the new row's index. The text and the stored copy start equal, so a freshly loaded row
// compares as unchanged in Post; a new row gets empty values and stored=false.
int TFmDistribution::AppendRow(const QString& name, const QString& email, bool stored) {
    const int row = m_recipients->rowCount();
    m_recipients->insertRow(row);
    for (int col = 0; col < 2; ++col) {
        auto* item = new QTableWidgetItem(col == 0 ? name : email);
        item->setData(kStoredRole, col == 0 ? name : email);
        item->setData(kIsStoredRole, stored);
        m_recipients->setItem(row, col, item);
    }
    return row;
}

bool TFmDistribution::Post() {
    // An open editor holds the last keystrokes: leaving its cell commits them.
    m_recipients->setCurrentIndex(QModelIndex());
    store::Database& db = m_services.workspace().db();
    for (int row = 0; row < m_recipients->rowCount(); ++row) {
        const reports::Recipient shown = Shown(m_recipients, row);
        const reports::Recipient stored = Stored(m_recipients, row);
        const bool isStored = IsStored(m_recipients, row);
        if (isStored && shown.name == stored.name && shown.email == stored.email) continue;
        Status s = isStored ? reports::UpdateRecipient(db, m_site, stored, shown)
                            : reports::AddRecipient(db, m_site, shown);
        // A refusal by the list's rules is shown under the grid with the row's second cell
        // selected. The loop stops here, so later rows wait for the next Post.
        if (s.code() == StatusCode::kInvalidArgument) {
            m_recipients->setCurrentCell(row, 1);
            m_rowMessage->setText(QString::fromStdString(s.message()));
            m_rowMessage->show();
            return false;
        }
        // Any other failure selects the row's first cell and shows a warning instead of the inline
        // message.
        if (!s.ok()) {
            m_recipients->setCurrentCell(row, 0);
            m_services.Warn(
                QString(), QStringLiteral("Database Error: ") + QString::fromStdString(s.message()),
                this);
            return false;
        }
    }
    // Reached only when every pending row was written; reloading turns new rows into stored ones
    // and resets their stored copies.
    m_rowMessage->hide();
    Load();
    return true;
}

// Pending rows must be written before a blank one is appended; the new row then opens its name
// cell for editing.
void TFmDistribution::NewRecipient() {
    if (!Post()) return;
    const int row = AppendRow(QString(), QString(), false);
    m_recipients->setCurrentCell(row, 0);
    m_recipients->editItem(m_recipients->item(row, 0));
}

// A row that was never written is only dropped from the grid, without asking. A stored row is
// confirmed first and deleted by its loaded values, so unsaved edits to it play no part.
void TFmDistribution::DeleteRecipient() {
    const int row = m_recipients->currentRow();
    if (row < 0) return;
    if (!IsStored(m_recipients, row)) {
        m_recipients->removeRow(row);
        return;
    }
    const reports::Recipient stored = Stored(m_recipients, row);
    if (!m_services.AskDestructive(QString(),
                                   QStringLiteral("Delete ") + QString::fromStdString(stored.name) +
                                       QStringLiteral(" from the distribution list ?"),
                                   this))
        return;
    Status s = reports::DeleteRecipient(m_services.workspace().db(), m_site, stored);
    if (!s.ok()) {
        m_services.Warn(QString(),
                        QStringLiteral("Database Error: ") + QString::fromStdString(s.message()),
                        this);
        return;
    }
    // The grid row is removed only after the database delete has succeeded.
    m_recipients->removeRow(row);
}

// Reloading throws away every unsaved edit and every unsaved new row.
void TFmDistribution::CancelEdit() {
    Load();
}

// Both the Close button and Escape come here; a failed Post keeps the dialog open with its
// message.
void TFmDistribution::reject() {
    if (Post()) QDialog::reject();
}

}  // namespace quill::app
