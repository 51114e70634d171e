/*
 * Builds the group panel, its column chips and the header that drags headings onto it. The panel
 * keeps the current column list in m_groups and never changes it on its own: every drop, double
 * click, menu choice or chip dragged away only emits groupsChanged with a changed copy, and the
 * chips reflect a list only when SetGroups is called. Chips are plain labels the panel watches
 * through its event filter; each chip's place in the list is stored on it as the "groupIndex"
 * property. A heading dragged out of DragOutHeader carries its column number in MimeType(), and a
 * chip carries its place in ChipMimeType().
 */
#include "app/logview/group_panel.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <algorithm>

#include "app/logview/log_models.h"

namespace quill::app {

// Sets the navy background and yellow text on the palette, and starts with only the hint label and
// a trailing stretch.
GroupPanel::GroupPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("groupPanel"));
    setAcceptDrops(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 128));
    pal.setColor(QPalette::WindowText, Qt::yellow);
    setPalette(pal);
    setMinimumHeight(30);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(6, 3, 6, 3);
    m_hint = new QLabel(tr("Drag a column header here to group by that column"), this);
    m_layout->addWidget(m_hint);
    m_layout->addStretch();
}

void GroupPanel::SetGroups(const std::vector<int>& groups) {
    m_groups = groups;
    Rebuild();
}

// Empties the layout and rebuilds it from m_groups, with the hint first, then one chip per group,
// then a stretch. Chips go through deleteLater because Rebuild can run while a chip's own menu or
// event is still being handled, through groupsChanged and SetGroups. The hint is kept and added
// again. Taking an item out of the layout does not free it, so each item is deleted.
void GroupPanel::Rebuild() {
    while (m_layout->count() > 0) {
        QLayoutItem* item = m_layout->takeAt(0);
        if (item->widget() && item->widget() != m_hint) item->widget()->deleteLater();
        delete item;
    }
    // The hint shows only when nothing is grouped.
    m_hint->setVisible(m_groups.empty());
    m_layout->addWidget(m_hint);
    for (size_t i = 0; i < m_groups.size(); ++i) {
        auto* chip = new QLabel(QString::fromLatin1(LogColumns()[m_groups[i]].caption), this);
        chip->setFrameShape(QFrame::Box);
        chip->setMargin(3);
        chip->setProperty("groupIndex", static_cast<int>(i));
        chip->setToolTip(tr("Double-click to stop grouping by this column"));
        chip->setContextMenuPolicy(Qt::CustomContextMenu);
        chip->installEventFilter(this);
        // The chip and `i` are captured per chip, and every Rebuild makes the chips anew, so `i`
        // always matches the chip's place in m_groups.
        connect(chip, &QWidget::customContextMenuRequested, this, [this, i, chip](QPoint pos) {
            QMenu menu;
            QAction* remove = menu.addAction(tr("Remove from Group"));
            if (menu.exec(chip->mapToGlobal(pos)) == remove) {
                std::vector<int> groups = m_groups;
                groups.erase(groups.begin() + static_cast<long>(i));
                emit groupsChanged(groups);
            }
        });
        m_layout->addWidget(chip);
    }
    m_layout->addStretch();
}

// A chip dropped on the panel, or an index outside the list, leaves the groups as they are.
void GroupPanel::EndChipDrag(int index, bool droppedOnPanel) {
    if (droppedOnPanel || index < 0 || index >= static_cast<int>(m_groups.size())) return;
    std::vector<int> groups = m_groups;
    groups.erase(groups.begin() + index);
    emit groupsChanged(groups);
}

// For chips, a press records where it started and a move with the left button held past the drag
// distance starts a chip drag. A double click on a chip removes its column.
bool GroupPanel::eventFilter(QObject* watched, QEvent* event) {
    auto* chip = qobject_cast<QLabel*>(watched);
    if (chip && event->type() == QEvent::MouseButtonPress) {
        m_chipPressPos = static_cast<QMouseEvent*>(event)->position().toPoint();
    } else if (chip && event->type() == QEvent::MouseMove) {
        auto* move = static_cast<QMouseEvent*>(event);
        if ((move->buttons() & Qt::LeftButton) &&
            (move->position().toPoint() - m_chipPressPos).manhattanLength() >=
                QApplication::startDragDistance()) {
            // A chip dragged off the panel (back onto the grid, or anywhere else) ungroups.
            const int index = chip->property("groupIndex").toInt();
            auto* drag = new QDrag(chip);
            auto* mime = new QMimeData;
            mime->setData(ChipMimeType(), QByteArray::number(index));
            drag->setMimeData(mime);
            drag->setPixmap(chip->grab());
            // Blocks until the drag ends. The panel's dropEvent accepts a chip drop as the
            // proposed move, so MoveAction here means the chip landed on the panel.
            const bool onPanel = drag->exec(Qt::MoveAction) == Qt::MoveAction;
            EndChipDrag(index, onPanel);
            // Consumes the move, so the label does nothing else with it.
            return true;
        }
    }
    // Only chips have this filter installed. The range check skips objects without a usable
    // "groupIndex", since a missing property reads as 0.
    if (event->type() == QEvent::MouseButtonDblClick) {
        int i = watched->property("groupIndex").toInt();
        if (i >= 0 && i < static_cast<int>(m_groups.size())) {
            std::vector<int> groups = m_groups;
            groups.erase(groups.begin() + i);
            emit groupsChanged(groups);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

// Accepts both heading drags and chip drags, so a chip can be dropped back on the panel.
void GroupPanel::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasFormat(MimeType()) || event->mimeData()->hasFormat(ChipMimeType()))
        event->acceptProposedAction();
}

void GroupPanel::dropEvent(QDropEvent* event) {
    // A chip put back on the panel stays where it was.
    if (event->mimeData()->hasFormat(ChipMimeType())) {
        event->acceptProposedAction();
        return;
    }
    bool ok = false;
    int column = event->mimeData()->data(MimeType()).toInt(&ok);
    // Ignores payloads that are not a decimal column number within LogColumns().
    if (!ok || column < 0 || column >= static_cast<int>(LogColumns().size())) return;
    event->acceptProposedAction();
    std::vector<int> groups = m_groups;
    // A column already in the groups is not added twice, yet groupsChanged is still emitted with
    // the list unchanged.
    if (std::find(groups.begin(), groups.end(), column) == groups.end()) groups.push_back(column);
    emit groupsChanged(groups);
}

// ---- DragOutHeader -------------------------------------------------------------------------

DragOutHeader::DragOutHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsMovable(true);
    setSectionsClickable(true);
    setSortIndicatorShown(true);
    setHighlightSections(false);
}

// logicalIndexAt gives -1 when the press is on no section, and mouseMoveEvent then never starts a
// drag.
void DragOutHeader::mousePressEvent(QMouseEvent* event) {
    m_pressed = logicalIndexAt(event->position().toPoint());
    m_pressPos = event->position().toPoint();
    QHeaderView::mousePressEvent(event);
}

void DragOutHeader::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    // pos.y() < 0 means the pointer has gone above the header's top edge. Sideways or downward
    // moves fall through to the normal column move.
    if (m_pressed >= 0 && (event->buttons() & Qt::LeftButton) && pos.y() < 0 &&
        (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        const int column = m_pressed;
        // Cleared so the remaining moves of this press do not start a second drag.
        m_pressed = -1;
        // End the heading's own press first, so it neither moves nor sorts.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(-1, -1), QPointF(-1, -1),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QHeaderView::mouseReleaseEvent(&release);
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setData(GroupPanel::MimeType(), QByteArray::number(column));
        drag->setMimeData(mime);
        // The drag image is the heading's own section, at its current place in the viewport.
        drag->setPixmap(
            grab(QRect(sectionViewportPosition(column), 0, sectionSize(column), height())));
        // Blocks until the drop. The panel does the grouping through groupsChanged, so the result
        // is not needed here.
        drag->exec(Qt::CopyAction);
        return;
    }
    QHeaderView::mouseMoveEvent(event);
}

}  // namespace quill::app
