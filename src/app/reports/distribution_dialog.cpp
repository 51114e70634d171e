#include "app/reports/distribution_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/main_window.h"
#include "reports/distribution.h"
#include "store/workspace.h"

namespace quill::app {

namespace {

// The stored values of a row live in its items' user data; a row not yet stored has none.
constexpr int kStoredRole = Qt::UserRole;
constexpr int kIsStoredRole = Qt::UserRole + 1;

reports::Recipient Stored(QTableWidget* grid, int row) {
    return {grid->item(row, 0)->data(kStoredRole).toString().toStdString(),
            grid->item(row, 1)->data(kStoredRole).toString().toStdString()};
}

reports::Recipient Shown(QTableWidget* grid, int row) {
    return {grid->item(row, 0)->text().toStdString(), grid->item(row, 1)->text().toStdString()};
}

bool IsStored(QTableWidget* grid, int row) {
    return grid->item(row, 0)->data(kIsStoredRole).toBool();
}

}  // namespace

TFmDistribution::TFmDistribution(TFmQOMain& main, QWidget* parent)
    : QDialog(parent ? parent : &main), m_main(main), m_site(main.workspace().active().name) {
    setWindowTitle(QStringLiteral("Report Distribution"));
    auto* v = new QVBoxLayout(this);
    DBGrid1 = new QTableWidget(0, 2, this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Email Address")});
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->setColumnWidth(0, 160);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    v->addWidget(DBGrid1, 1);
    auto* buttons = new QHBoxLayout;
    btnNew = new QPushButton(QStringLiteral("&New"), this);
    btnDelete = new QPushButton(QStringLiteral("&Delete"), this);
    btnCancelEdit = new QPushButton(QStringLiteral("&Cancel Edit"), this);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    for (QPushButton* b : {btnNew, btnDelete, btnCancelEdit, btnClose}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    v->addLayout(buttons);
    resize(440, 320);
    connect(btnNew, &QPushButton::clicked, this, [this] { NewClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { DeleteClick(); });
    connect(btnCancelEdit, &QPushButton::clicked, this, [this] { CancelEditClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { reject(); });
    Load();
}

void TFmDistribution::Load() {
    DBGrid1->setRowCount(0);
    Result<std::vector<reports::Recipient>> rows =
        reports::LoadRecipients(m_main.workspace().db(), m_site);
    if (!rows) {
        m_main.Warn(
            QString(),
            QStringLiteral("Database Error: ") + QString::fromStdString(rows.status().message()),
            this);
        return;
    }
    for (const auto& r : *rows)
        AppendRow(QString::fromStdString(r.name), QString::fromStdString(r.email), true);
}

int TFmDistribution::AppendRow(const QString& name, const QString& email, bool stored) {
    const int row = DBGrid1->rowCount();
    DBGrid1->insertRow(row);
    for (int col = 0; col < 2; ++col) {
        auto* item = new QTableWidgetItem(col == 0 ? name : email);
        item->setData(kStoredRole, col == 0 ? name : email);
        item->setData(kIsStoredRole, stored);
        DBGrid1->setItem(row, col, item);
    }
    return row;
}

bool TFmDistribution::Post() {
    // An open editor holds the last keystrokes: leaving its cell commits them.
    DBGrid1->setCurrentIndex(QModelIndex());
    store::Database& db = m_main.workspace().db();
    for (int row = 0; row < DBGrid1->rowCount(); ++row) {
        const reports::Recipient shown = Shown(DBGrid1, row);
        const reports::Recipient stored = Stored(DBGrid1, row);
        const bool isStored = IsStored(DBGrid1, row);
        if (isStored && shown.name == stored.name && shown.email == stored.email) continue;
        Status s = isStored ? reports::UpdateRecipient(db, m_site, stored, shown)
                            : reports::AddRecipient(db, m_site, shown);
        if (!s.ok()) {
            DBGrid1->setCurrentCell(row, 0);
            m_main.Warn(QString(),
                        QStringLiteral("Database Error: ") + QString::fromStdString(s.message()),
                        this);
            return false;
        }
    }
    Load();
    return true;
}

void TFmDistribution::NewClick() {
    if (!Post()) return;
    const int row = AppendRow(QString(), QString(), false);
    DBGrid1->setCurrentCell(row, 0);
    DBGrid1->editItem(DBGrid1->item(row, 0));
}

void TFmDistribution::DeleteClick() {
    const int row = DBGrid1->currentRow();
    if (row < 0) return;
    if (!IsStored(DBGrid1, row)) {
        DBGrid1->removeRow(row);
        return;
    }
    const reports::Recipient stored = Stored(DBGrid1, row);
    if (!m_main.AskDestructive(QString(),
                               QStringLiteral("Delete ") + QString::fromStdString(stored.name) +
                                   QStringLiteral(" from the distribution list ?"),
                               this))
        return;
    Status s = reports::DeleteRecipient(m_main.workspace().db(), m_site, stored);
    if (!s.ok()) {
        m_main.Warn(QString(),
                    QStringLiteral("Database Error: ") + QString::fromStdString(s.message()), this);
        return;
    }
    DBGrid1->removeRow(row);
}

void TFmDistribution::CancelEditClick() {
    Load();
}

void TFmDistribution::reject() {
    if (Post()) QDialog::reject();
}

}  // namespace quill::app
