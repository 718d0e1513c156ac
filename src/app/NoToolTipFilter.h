#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace vt {

// Keeps a widget from showing a tool tip. A toolbar item's help tag is empty, but Qt's tool
// button shows its action's text when the action has no tool tip of its own, and refreshes that
// text on every change of the action; swallowing the tool-tip request is what keeps it silent.
class NoToolTipFilter : public QObject {
 public:
  explicit NoToolTipFilter(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::ToolTip; }
};

}  // namespace vt
