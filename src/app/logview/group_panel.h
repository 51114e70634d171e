// The group panel above the log grid and the heading that drags onto it. A column heading
// dragged upwards out of the grid's header and dropped on the panel groups the grid by that
// column; each grouped column shows as a chip on the panel, removed by a double click, its
// menu, or by dragging it off the panel. The panel only reports the wanted groups
// (groupsChanged); the view regroups.
#pragma once

#include <QFrame>
#include <QHeaderView>
#include <vector>

class QHBoxLayout;
class QLabel;

namespace quill::app {

// The group panel: navy, yellow text; a column heading dropped on it groups by that column.
class GroupPanel : public QFrame {
    Q_OBJECT
public:
    explicit GroupPanel(QWidget* parent = nullptr);
    // Shows the chips of `groups` (column numbers of LogColumns(), outermost first).
    void SetGroups(const std::vector<int>& groups);
    const std::vector<int>& Groups() const { return m_groups; }
    // The drag's payload: the column number as decimal text.
    static const char* MimeType() { return "application/x-quillorbit-log-column"; }
    // A chip's drag: the chip's place among the groups as decimal text.
    static const char* ChipMimeType() { return "application/x-quillorbit-group-chip"; }
    // The end of chip `index`'s drag: dropped anywhere but on the panel, the column leaves the
    // groups.
    void EndChipDrag(int index, bool droppedOnPanel);

signals:
    void groupsChanged(const std::vector<int>& groups);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Rebuild();
    std::vector<int> m_groups;
    QHBoxLayout* m_layout;
    QLabel* m_hint;
    QPoint m_chipPressPos;
};

// A heading that can be dragged out of the header (upwards) onto the group panel; dragged
// sideways it moves the column as usual.
class DragOutHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit DragOutHeader(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    int m_pressed = -1;
    QPoint m_pressPos;
};

}  // namespace quill::app
