// The main window as the export engine's surface: the status line, the progress bar, the list,
// the two check boxes the engine reads, pending events, the beep, and one run at a time.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QProgressBar>
#include <QTreeWidget>

#include "app/Window1.h"
#include "platform/TallyingDialogs.h"
#include "records/ExportFlags.h"

namespace {

// The toolbar commands that start a run; Save Settings stays available during a run.
constexpr const char* kRunCommands[] = {"tbExport", "tbScript"};

void enableRunCommands(Window1& window, bool enabled) {
  for (const char* name : kRunCommands) {
    if (auto* action = window.findChild<QAction*>(QString::fromUtf8(name))) {
      action->setEnabled(enabled);
    }
  }
}

// The fields and buttons that change a setting; with the flags' check boxes, every settings
// control. A run reads the settings as it goes, so they are held still for its length: a run's
// settings are those at its start.
constexpr const char* kSettingsFields[] = {"efLibrary", "bbLibrary", "efExport", "bbExport",
                                           "efHost",    "efPort",    "efUser",   "efPassword",
                                           "efDBName",  "efTable"};

// The control of that name, as found at its first use and kept while it lives.
template <class Control>
Control& remembered(QPointer<Control>& slot, const Window1& window, const char* name) {
  if (!slot) {
    slot = &window.control<Control>(name);
  }
  return *slot;
}

}  // namespace

void Window1::setStatusCaption(const std::string& text) {
  const QString caption = QString::fromStdString(text);
  remembered(statusBox_, *this, "gbStatus").setTitle(caption);
  Q_EMIT statusShown(caption);
}

void Window1::setProgressValue(std::int32_t percent) {
  remembered(progressBar_, *this, "pBar").setValue(percent);
}

void Window1::showReady() {
  setStatusCaption(kReadyCaption);
  setProgressValue(0);
}

void Window1::clearListRows() {
  remembered(list_, *this, "ListBox1").clear();
}

void Window1::addListRow(const std::string& text) {
  remembered(list_, *this, "ListBox1")
      .addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromStdString(text)}));
}

void Window1::processPendingEvents() {
  QCoreApplication::processEvents();
}

void Window1::beep() {
  QApplication::beep();
}

vt::Dialogs& Window1::dialogs() const {
  return *dialogs_;
}

void Window1::noteFailedSave() {
  dialogs_->noteFailure();
}

bool Window1::shelvesChecked() const {
  return control<QCheckBox>("cbShelves").isChecked();
}

bool Window1::loansChecked() const {
  return control<QCheckBox>("cbLoans").isChecked();
}

void Window1::runStarted() {
  runInProgress_ = true;
  enableRunCommands(*this, false);
  heldSettingsControls_.clear();
  const auto hold = [this](const char* name) {
    auto* control = findChild<QWidget*>(QString::fromUtf8(name));
    if (control != nullptr && control->isEnabled()) {
      control->setEnabled(false);
      heldSettingsControls_.emplace_back(control);
    }
  };
  for (const char* name : kSettingsFields) {
    hold(name);
  }
  for (const vt::ExportFlag& flag : vt::kExportFlags) {
    hold(flag.checkBox);
  }
}

void Window1::runEnded() {
  runInProgress_ = false;
  enableRunCommands(*this, true);
  for (const QPointer<QWidget>& control : heldSettingsControls_) {
    if (control) {
      control->setEnabled(true);
    }
  }
  heldSettingsControls_.clear();
  if (closeRequestedDuringRun_) {
    closeRequestedDuringRun_ = false;
    // Closed from the event loop, once the run has unwound.
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
  }
}
