#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <functional>

class QWidget;

namespace vt {

// Runs an action at most once per frame of the screen a widget is on, and no more often than
// keeps it to a fiftieth of the time: a window that changes on every row of a run then repaints
// or lays out as often as the screen shows it (or less, when that work grows with the window's
// content), not as often as it changes.
class FramePace {
 public:
  FramePace(QWidget& widget, std::function<void()> action);

  // Runs the action now when it is due, otherwise once it is; requests in between add nothing.
  void request();

 private:
  void run();
  qint64 frameMilliseconds() const;

  QWidget& widget_;
  std::function<void()> action_;
  QElapsedTimer sinceLast_;
  qint64 lastTookNanoseconds_ = 0;
  QTimer later_;
};

}  // namespace vt
