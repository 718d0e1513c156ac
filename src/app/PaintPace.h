#pragma once

#include <QObject>

#include "app/FramePace.h"

class QWidget;

namespace vt {

// Repaints a window at most once per frame of its screen. A run changes the status line, the
// bar or the list on every row and lets pending events run after each; Qt would repaint the
// window every time. The window's repaint requests are held back until a frame is due, and
// what changed in between is painted together.
class PaintPace : public QObject {
 public:
  explicit PaintPace(QWidget& window);

 protected:
  bool eventFilter(QObject*, QEvent* event) override;

 private:
  void repaint();

  QWidget& window_;
  FramePace pace_;
  bool repainting_ = false;
};

}  // namespace vt
