#include "app/ListBox.h"

namespace vt {

ListBox::ListBox(QWidget* parent)
    : QTreeWidget(parent), layoutPace_(*this, [this] {
        scheduleDelayedItemsLayout();
        executeDelayedItemsLayout();
      }) {
  setUniformRowHeights(true);
}

void ListBox::rowsInserted(const QModelIndex& parent, int start, int end) {
  const bool appendedAtEnd = !parent.isValid() && end + 1 == topLevelItemCount();
  // Qt's tree lays out every row again for each row added at the top level, when next events
  // run; a hidden list lays out only once shown, so it keeps Qt's way.
  if (!appendedAtEnd || !isVisible()) {
    QTreeWidget::rowsInserted(parent, start, end);
    return;
  }
  QAbstractItemView::rowsInserted(parent, start, end);
  layoutPace_.request();
}

}  // namespace vt
