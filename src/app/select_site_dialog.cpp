/*
 * Builds the Select Website dialog: one large-icon item per site in the workspace, plus Select and
 * Cancel buttons. Select stays disabled until an item is selected. Pressing it, or double-clicking
 * an item, stores the item's caption in m_selected and accepts the dialog; Cancel rejects it and
 * leaves m_selected as it was.
 */
#include "app/select_site_dialog.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "app/app_services.h"
#include "store/workspace.h"

namespace quill::app {

TFmSelectSite::TFmSelectSite(AppServices& services) : QDialog(&services.window()) {
    setObjectName(QStringLiteral("FmSelectSite"));
    setWindowTitle(QStringLiteral("Select Website"));
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lvSites"));
    m_list->setViewMode(QListView::IconMode);
    m_list->setIconSize(QSize(48, 48));
    // A fixed 120x84 cell keeps names that wrap to two lines inside an even grid.
    m_list->setGridSize(QSize(120, 84));
    m_list->setResizeMode(QListView::Adjust);
    m_list->setMovement(QListView::Static);
    m_list->setWordWrap(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_list, 1);

    const QIcon icon = style()->standardIcon(QStyle::SP_DriveNetIcon);
    auto sites = services.workspace().ListSites();
    // When listing the sites fails, the list stays empty and Select can never be enabled.
    if (sites.ok())
        for (const store::Site& s : sites.value())
            new QListWidgetItem(icon, QString::fromStdString(s.name), m_list);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_select = new QPushButton(QStringLiteral("Select"), this);
    m_select->setObjectName(QStringLiteral("btnSelect"));
    m_select->setDefault(true);
    m_select->setEnabled(false);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(m_select);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(420, 300);

    connect(m_list, &QListWidget::itemSelectionChanged, this,
            [this] { m_select->setEnabled(!m_list->selectedItems().isEmpty()); });
    // Shared by the button and the double-click. It checks the selection again, so an accept with
    // nothing selected does nothing.
    auto accept = [this] {
        const auto selected = m_list->selectedItems();
        if (selected.isEmpty()) return;
        m_selected = selected.first()->text();
        QDialog::accept();
    };
    connect(m_select, &QPushButton::clicked, this, accept);
    connect(m_list, &QListWidget::itemDoubleClicked, this, accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

}  // namespace quill::app
