#pragma once

#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <QWidget>
#include <functional>
#include <utility>

#include "app/UnhandledError.h"

namespace vt {

// Turns a click (a left-button press) on a widget into a MouseDown handler call. The handler
// gets the click's position in the control's coordinates and returns whether it has taken the
// click; when it has not, the widget handles the press as usual. The widget that receives the
// presses may be a part of the control, such as a text area's viewport.
class MouseDownFilter : public QObject {
 public:
  using Handler = std::function<bool(int x, int y)>;

  MouseDownFilter(QWidget* control, QWidget* pressedWidget, Handler handler)
      : QObject(pressedWidget), control_(control), handler_(std::move(handler)) {
    pressedWidget->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A disabled control takes no clicks (its filter still sees them).
    if (event->type() != QEvent::MouseButtonPress || !control_->isEnabled()) {
      return false;
    }
    const auto* press = static_cast<QMouseEvent*>(event);
    if (press->button() != Qt::LeftButton) {
      return false;
    }
    const QPoint at = static_cast<QWidget*>(watched)->mapTo(control_, press->position().toPoint());
    bool taken = false;
    guarded([&] { taken = handler_(at.x(), at.y()); });
    return taken;
  }

 private:
  QWidget* control_;
  Handler handler_;
};

}  // namespace vt
