/*
 * Paints each group row of the grouped log tree as one cell spanning from column 0's left edge to
 * the right edge of the last visual column, with the tree's branch marks in front. Other rows are
 * painted by QTreeView.
 */
#include "app/logview/group_tree.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <algorithm>

namespace quill::app {

GroupTree::GroupTree(IsGroupRow isGroupRow, QWidget* parent)
    : QTreeView(parent), m_isGroupRow(std::move(isGroupRow)) {}

void GroupTree::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const {
    const QModelIndex cell = index.siblingAtColumn(0);
    if (!m_isGroupRow(cell) || header()->count() == 0) {
        QTreeView::drawRow(painter, option, index);
        return;
    }
    int depth = 0;
    for (QModelIndex p = cell.parent(); p.isValid(); p = p.parent()) ++depth;
    // Example: a group at depth 1 with an indentation of 20 and a decorated root gets an indent of
    // 40.
    const int indent = indentation() * (depth + (rootIsDecorated() ? 1 : 0));
    // The last visual column may be any logical column once headings are moved, so its logical
    // index is looked up.
    const int lastColumn = header()->logicalIndex(header()->count() - 1);
    const int left = columnViewportPosition(0);
    const int right = columnViewportPosition(lastColumn) + header()->sectionSize(lastColumn);
    const QRect row = option.rect;
    drawBranches(painter, QRect(left, row.y(), indent, row.height()), cell);

    QStyleOptionViewItem opt = option;
    opt.rect = QRect(left + indent, row.y(), std::max(0, right - left - indent), row.height());
    // The style paints the cell as one whole item rather than as one cell of a row.
    opt.viewItemPosition = QStyleOptionViewItem::OnlyOne;
    // Selection and focus come from column 0's index, because that cell stands for the whole row.
    if (selectionModel() && selectionModel()->isSelected(cell)) opt.state |= QStyle::State_Selected;
    if (cell == currentIndex() && hasFocus()) opt.state |= QStyle::State_HasFocus;
    itemDelegateForIndex(cell)->paint(painter, opt, cell);
}

}  // namespace quill::app
