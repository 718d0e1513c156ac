#include "app/FramePace.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <utility>

namespace vt {

namespace {

// The action's share of the time is at most one part in this many.
constexpr qint64 kPartsOfTheTime = 50;

}  // namespace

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
  const qint64 gap =
      std::max(frameMilliseconds(), lastTookNanoseconds_ * kPartsOfTheTime / 1'000'000);
  const qint64 wait = sinceLast_.isValid() ? gap - sinceLast_.elapsed() : 0;
  if (wait <= 0) {
    run();
  } else {
    later_.start(static_cast<int>(wait));
  }
}

void FramePace::run() {
  sinceLast_.start();
  action_();
  lastTookNanoseconds_ = sinceLast_.nsecsElapsed();
}

qint64 FramePace::frameMilliseconds() const {
  constexpr double kUsualRate = 60.0;  // for a screen that does not tell its rate
  const QScreen* screen = widget_.screen();
  const double rate =
      screen != nullptr && screen->refreshRate() >= 1.0 ? screen->refreshRate() : kUsualRate;
  return static_cast<qint64>(std::ceil(1000.0 / rate));
}

}  // namespace vt
