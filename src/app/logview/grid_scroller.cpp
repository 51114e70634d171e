/*
 * Scrolls a windowed table model with an external scroll bar. The model holds only a window of
 * rows starting at Offset, the grid's own vertical bar is turned off, and the external bar's value
 * is the window's first row. Resizes, wheel notches and navigation keys are caught by event
 * filters on the grid and its viewport, and all end in ScrollTo. ScrollTo moves the window, keeps
 * the current row on the same record, and sets the bar without re-entering through valueChanged.
 */
#include "app/logview/grid_scroller.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableView>
#include <QWheelEvent>
#include <algorithm>

#include "app/logview/log_models.h"

namespace quill::app {

GridScroller::GridScroller(QTableView* grid, LogTableModel* model, QScrollBar* bar, QObject* parent)
    : QObject(parent), m_grid(grid), m_model(model), m_bar(bar) {
    m_bar->setRange(0, 0);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->viewport()->installEventFilter(this);
    m_grid->installEventFilter(this);
    connect(m_bar, &QScrollBar::valueChanged, this, [this](int value) { ScrollTo(value); });
}

int GridScroller::VisibleRows() const {
    const int rowHeight = std::max(1, m_grid->verticalHeader()->defaultSectionSize());
    // Counts whole rows that fit: a 100-pixel viewport with 30-pixel rows gives 3. The result is
    // at least 1, so paging always moves.
    return std::max(1, m_grid->viewport()->height() / rowHeight);
}

void GridScroller::UpdateRange() {
    const int visible = VisibleRows();
    // One row more than fits, so the last one shows partly as in any grid.
    m_model->SetWindow(m_model->Offset(), visible + 1);
    // The maximum puts the last record at the bottom: 100 records with 20 visible gives 80.
    // Offsets beyond INT32_MAX cannot be reached through the bar.
    const int64_t max = std::max<int64_t>(0, m_model->Count() - visible);
    // Blocked so that setting the range and value here does not call ScrollTo through
    // valueChanged.
    QSignalBlocker block(m_bar);
    m_bar->setRange(0, static_cast<int>(std::min<int64_t>(max, INT32_MAX)));
    m_bar->setPageStep(visible);
    m_bar->setSingleStep(1);
    m_bar->setValue(static_cast<int>(m_model->Offset()));
}

void GridScroller::ScrollTo(int64_t offset) {
    const int64_t max = m_bar->maximum();
    // Clamped to the bar's range, so UpdateRange must have set that range first. While it is 0..0,
    // nothing scrolls.
    offset = std::clamp<int64_t>(offset, 0, max);
    if (offset == m_model->Offset()) return;
    // Selection follows the rows, not the screen positions.
    const QModelIndex current = m_grid->currentIndex();
    // The current cell is remembered as an absolute record. If it is still inside the new window
    // it is selected again at its new screen row; otherwise the selection stays empty.
    const int64_t currentPos = current.isValid() ? m_model->Offset() + current.row() : -1;
    const int column = current.isValid() ? current.column() : 0;
    m_model->SetWindow(offset, m_model->WindowRows());
    m_grid->clearSelection();
    if (currentPos >= offset && currentPos < offset + m_model->rowCount()) {
        m_grid->selectionModel()->setCurrentIndex(
            m_model->index(static_cast<int>(currentPos - offset), column),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    QSignalBlocker block(m_bar);
    m_bar->setValue(static_cast<int>(offset));
}

bool GridScroller::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_grid->viewport()) {
        if (event->type() == QEvent::Resize) {
            UpdateRange();
        } else if (event->type() == QEvent::Wheel) {
            // A standard notch of 120 gives 3 rows, and a notch toward the user scrolls down.
            // Deltas under 40, as some fine-grained wheels send, give 0 steps.
            const int steps = static_cast<QWheelEvent*>(event)->angleDelta().y() / 40;
            ScrollTo(m_model->Offset() - steps);  // three rows a notch
            // The wheel event is consumed so the grid does not scroll on its own.
            return true;
        }
    } else if (watched == m_grid && event->type() == QEvent::KeyPress) {
        // Keys MoveByKey does not handle go on to the grid's own handling.
        if (MoveByKey(*static_cast<QKeyEvent*>(event))) return true;
    }
    return QObject::eventFilter(watched, event);
}

bool GridScroller::MoveByKey(const QKeyEvent& key) {
    const QModelIndex current = m_grid->currentIndex();
    const int row = current.isValid() ? current.row() : 0;
    const int column = current.isValid() ? current.column() : 0;
    const int visible = VisibleRows();
    const bool control = key.modifiers() & Qt::ControlModifier;
    int64_t pos = m_model->Offset() + row;
    switch (key.key()) {
        case Qt::Key_Down:
            ++pos;
            break;
        case Qt::Key_Up:
            --pos;
            break;
        case Qt::Key_PageDown:
            pos += visible;
            break;
        case Qt::Key_PageUp:
            pos -= visible;
            break;
        case Qt::Key_Home:
            // Plain Home and End are left to the grid. Only Ctrl+Home and Ctrl+End jump to the
            // first or last record.
            if (!control) return false;
            pos = 0;
            break;
        case Qt::Key_End:
            if (!control) return false;
            pos = m_model->Count() - 1;
            break;
        default:
            return false;
    }
    // The target is clamped to the records, and it becomes 0 when the model is empty.
    pos = std::clamp<int64_t>(pos, 0, std::max<int64_t>(0, m_model->Count() - 1));
    int64_t offset = m_model->Offset();
    if (pos < offset) offset = pos;
    // The window moves just enough to show the target: at offset 10 with 20 visible, record 35
    // gives offset 16.
    if (pos >= offset + visible) offset = pos - visible + 1;
    ScrollTo(offset);
    // The window may hold fewer rows than the target needs, for example when the model is empty,
    // so the current index is set only when the target row is present.
    if (pos - m_model->Offset() < m_model->rowCount())
        m_grid->selectionModel()->setCurrentIndex(
            m_model->index(static_cast<int>(pos - m_model->Offset()), column),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

}  // namespace quill::app
