/*
 * Builds the main window around dialogs wrapped in a failure-counting layer, and holds back a
 * close that comes while a run is in progress.
 */
#include "app/Window1.h"

#include <QCloseEvent>

#include "platform/TallyingDialogs.h"

Window1::Window1(std::shared_ptr<vt::Dialogs> dialogs, QWidget* parent)
    : QMainWindow(parent),
      dialogs_(std::make_shared<vt::TallyingDialogs>(
          vt::require(std::move(dialogs), "The main window needs dialogs"))) {
  // Layout must run first, because it creates the central widget and the toolbar that
  // CreateControls fills.
  Layout();
  CreateControls();
}

Window1::~Window1() = default;

void Window1::CreateControls() {
  _CreateControls0();
}

void Window1::closeEvent(QCloseEvent* event) {
  if (runInProgress_) {
    closeRequestedDuringRun_ = true;
    event->ignore();
    return;
  }
  Event_Close();
  event->accept();
}
