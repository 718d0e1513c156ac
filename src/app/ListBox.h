#pragma once

#include <QTreeWidget>

#include "app/FramePace.h"

namespace vt {

// The window's list: one column of one-line rows under a heading. A run adds a row and lets
// pending events run for every item it handles, so the list must not lay out all its rows for
// each one: rows have one height, measured once, and rows added at the end are laid out
// together at most once per frame of the screen.
class ListBox : public QTreeWidget {
 public:
  explicit ListBox(QWidget* parent);

 protected:
  void rowsInserted(const QModelIndex& parent, int start, int end) override;

 private:
  FramePace layoutPace_;
};

}  // namespace vt
