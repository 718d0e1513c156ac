#include "app/PaintPace.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScopedValueRollback>
#include <QWidget>

namespace vt {

PaintPace::PaintPace(QWidget& window)
    : QObject(&window), window_(window), pace_(window, [this] { repaint(); }) {
  window.installEventFilter(this);
}

bool PaintPace::eventFilter(QObject*, QEvent* event) {
  if (event->type() != QEvent::UpdateRequest || repainting_) {
    return false;
  }
  // Qt asks for no further repaint while this one is outstanding; the changes gather until the
  // request is let through.
  pace_.request();
  return true;
}

void PaintPace::repaint() {
  const QScopedValueRollback letThrough(repainting_, true);
  QEvent request(QEvent::UpdateRequest);
  QCoreApplication::sendEvent(&window_, &request);
}

}  // namespace vt
