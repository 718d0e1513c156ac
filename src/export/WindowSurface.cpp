/*
 * Gives the export engine its window's named controls: the status caption, the list and the check
 * boxes. It also provides RunGuard, which lets one run at a time through. While a guard lives it
 * sets the window's run flag and disables the run commands. Its destructor clears the flag and
 * re-enables the commands. When a close was asked for during the run, the destructor queues that
 * close, so it happens only after the run's stack has unwound.
 */
#include "export/WindowSurface.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QTreeWidget>

#include "app/Window1.h"

namespace vt {

namespace {

// The toolbar commands that start a run; Save Settings stays available during a run.
constexpr const char* kRunCommands[] = {"tbExport", "tbScript"};

}  // namespace

void setStatus(Window1& window, const std::string& text) {
  const QString caption = QString::fromStdString(text);
  window.control<QGroupBox>("gbStatus").setTitle(caption);
  Q_EMIT window.statusShown(caption);
}

void processPendingEvents() {
  QCoreApplication::processEvents();
}

void clearList(Window1& window) {
  window.control<QTreeWidget>("ListBox1").clear();
}

void addListRow(Window1& window, const std::string& text) {
  auto& list = window.control<QTreeWidget>("ListBox1");
  list.addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromStdString(text)}));
}

bool isChecked(Window1& window, const char* checkBoxName) {
  return window.control<QCheckBox>(checkBoxName).isChecked();
}

RunGuard::RunGuard(Window1& window) : window_(window) {
  window_.runInProgress_ = true;
  enableCommands(false);
}

RunGuard::~RunGuard() {
  window_.runInProgress_ = false;
  enableCommands(true);
  if (window_.closeRequestedDuringRun_) {
    window_.closeRequestedDuringRun_ = false;
    // Closed from the event loop, once the run has unwound.
    QMetaObject::invokeMethod(
        &window_, [window = &window_] { window->close(); }, Qt::QueuedConnection);
  }
}

bool RunGuard::canStart(const Window1& window) {
  return !window.runInProgress();
}

bool RunGuard::stopRequested() const {
  return window_.closeRequestedDuringRun();
}

void RunGuard::enableCommands(bool enabled) {
  for (const char* name : kRunCommands) {
    // A command that is not among the window's children is skipped, not treated as an error.
    if (auto* action = window_.findChild<QAction*>(QString::fromUtf8(name))) {
      action->setEnabled(enabled);
    }
  }
}

}  // namespace vt
