// Scrolling of the flat log grid. The grid never holds the whole table: its model shows a
// window of rows (LogTableModel::SetWindow) and the grid's own vertical scroll bar is off.
// GridScroller moves that window: it follows the grid's resizes, the wheel over its viewport,
// the navigation keys (Up, Down, Page Up, Page Down, Ctrl+Home, Ctrl+End) and an outside
// scroll bar that spans the whole count, and keeps the current row on the same hit while the
// window moves. Other keys (Delete among them) pass on to whoever else filters the grid.
//
// REQUIRES: `grid` shows `model`; `grid`, `model` and `bar` outlive the scroller; used on the
// user-interface thread.
#pragma once

#include <QObject>
#include <cstdint>

class QKeyEvent;
class QScrollBar;
class QTableView;

namespace quill::app {

class LogTableModel;

class GridScroller : public QObject {
public:
    GridScroller(QTableView* grid, LogTableModel* model, QScrollBar* bar, QObject* parent);

    // Whole rows that fit in the grid's viewport (at least one).
    int VisibleRows() const;
    // Fits the window to the viewport and the bar's range to the model's count. Call after
    // the count or the query changes.
    void UpdateRange();
    // Moves the window so that its first row is `offset` (kept within the range).
    void ScrollTo(int64_t offset);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // True when `key` moved the current row.
    bool MoveByKey(const QKeyEvent& key);

    QTableView* m_grid;
    LogTableModel* m_model;
    QScrollBar* m_bar;
};

}  // namespace quill::app
