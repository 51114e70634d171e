// The tree of the grouped log grid. A group row is drawn as one cell from the tree column to
// the end of the last column. QTreeView's own spanning keeps a persistent index for every
// spanned row and looks each one up on every layout of the tree: with 86,400 groups (one per
// second of the day) each layout then held the window for tens of milliseconds.
#pragma once

#include <QTreeView>
#include <functional>

namespace quill::app {

class GroupTree : public QTreeView {
public:
    using IsGroupRow = std::function<bool(const QModelIndex&)>;
    explicit GroupTree(IsGroupRow isGroupRow, QWidget* parent = nullptr);

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;

private:
    IsGroupRow m_isGroupRow;
};

}  // namespace quill::app
