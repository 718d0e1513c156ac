#pragma once

#include <QEvent>
#include <QObject>
#include <functional>
#include <utility>

namespace vt::test {

// Calls back on each event of one type that reaches an object, and lets the event go on.
class EventWatch : public QObject {
 public:
  EventWatch(QObject& watched, QEvent::Type type, std::function<void()> seen)
      : watched_(watched), type_(type), seen_(std::move(seen)) {
    watched.installEventFilter(this);
  }
  ~EventWatch() override { watched_.removeEventFilter(this); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == type_) {
      seen_();
    }
    return false;
  }

 private:
  QObject& watched_;
  QEvent::Type type_;
  std::function<void()> seen_;
};

}  // namespace vt::test
