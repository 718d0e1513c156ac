#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <functional>

class QWidget;

namespace vt {

// Runs an action at most once per frame of the screen a widget is on. A window that changes on
// every row of a run then repaints or lays out as often as the screen shows it, not as often
// as it changes.
class FramePace {
 public:
  FramePace(QWidget& widget, std::function<void()> action);

  // Runs the action now when a frame has passed since it last ran, otherwise once one has;
  // requests in between add nothing.
  void request();

 private:
  void run();
  int frameMilliseconds() const;

  QWidget& widget_;
  std::function<void()> action_;
  QElapsedTimer sinceLast_;
  QTimer later_;
};

}  // namespace vt
