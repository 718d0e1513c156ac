#include "app/FramePace.h"

#include <QScreen>
#include <QWidget>
#include <cmath>
#include <utility>

namespace vt {

FramePace::FramePace(QWidget& widget, std::function<void()> action)
    : widget_(widget), action_(std::move(action)) {
  later_.setSingleShot(true);
  later_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&later_, &QTimer::timeout, &later_, [this] { run(); });
}

void FramePace::request() {
  if (later_.isActive()) {
    return;
  }
  const qint64 wait = sinceLast_.isValid() ? frameMilliseconds() - sinceLast_.elapsed() : 0;
  if (wait <= 0) {
    run();
  } else {
    later_.start(static_cast<int>(wait));
  }
}

void FramePace::run() {
  sinceLast_.start();
  action_();
}

int FramePace::frameMilliseconds() const {
  constexpr double kUsualRate = 60.0;  // for a screen that does not tell its rate
  const QScreen* screen = widget_.screen();
  const double rate =
      screen != nullptr && screen->refreshRate() >= 1.0 ? screen->refreshRate() : kUsualRate;
  return static_cast<int>(std::ceil(1000.0 / rate));
}

}  // namespace vt
