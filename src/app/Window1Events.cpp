// The main window's own events: opening fills the controls from the settings (and in
// command-line mode runs one export and closes the window), closing saves the settings and
// ends the program. And the Save Settings command.
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QString>
#include <string>

#include "app/App.h"
#include "app/Window1.h"
#include "platform/DebugLog.h"
#include "platform/Dialogs.h"
#include "records/ExportFlags.h"
#include "records/modMain.h"

namespace {

// Setting the text a field already holds is no change, so it runs no handler: an empty host,
// database or table name shows no message while the window opens.
void setFieldText(Window1& window, const char* name, const std::string& text) {
  window.control<QLineEdit>(name).setText(QString::fromStdString(text));
}

void setAreaText(Window1& window, const char* name, const std::string& text) {
  window.control<QPlainTextEdit>(name).setPlainText(QString::fromStdString(text));
}

// The help tag of a path field: its text and how to change it.
void setClickToChangeTag(Window1& window, const char* name) {
  auto& area = window.control<QPlainTextEdit>(name);
  area.setToolTip(area.toPlainText() + " (Click to change)");
}

}  // namespace

void Window1::Event_Open() {
  if (modMain::blCmdMode) {
    hide();
  }

  setFieldText(*this, "efHost", modMain::mysqlHostName);
  {
    // The port that the run will refuse shows as the file holds it, and only the run says so.
    const QSignalBlocker quietly(control<QLineEdit>("efPort"));
    setFieldText(*this, "efPort",
                 modMain::mysqlPortAsWritten.value_or(std::to_string(modMain::mysqlPort)));
  }
  setFieldText(*this, "efDBName", modMain::mysqlDBName);
  setFieldText(*this, "efTable", modMain::mysqlTable);
  if (!modMain::mysqlUser.empty()) {
    setFieldText(*this, "efUser", modMain::mysqlUser);
  }
  setFieldText(*this, "efPassword", modMain::mysqlPass);

  setAreaText(*this, "efExport", modMain::ImageExportDirName);
  setAreaText(*this, "efLibrary", modMain::deliciousLibraryFileName);

  for (const vt::ExportFlag& entry : vt::kCheckBoxOpeningOrder) {
    control<QCheckBox>(entry.checkBox).setChecked(entry.value);
  }

  setClickToChangeTag(*this, "efExport");
  setClickToChangeTag(*this, "efLibrary");

  if (modMain::blCmdMode) {
    App::instance().debugLog().write("Vellumtide: Starting Export...");
    DoExport();
    close();
  }
}

void Window1::Event_Close() {
  if (modMain::blCmdMode) {
    App::instance().debugLog().write("Vellumtide: Done.");
  }
  // Closing ends the program whether or not the settings could be saved.
  bool saved = true;
  try {
    saved = App::instance().savePreferencesOnClosing();
  } catch (...) {
    // Without the application object there are no settings to save.
  }
  // A scheduled job tells a failed export, or settings that were not saved, by the exit status.
  QCoreApplication::exit(modMain::blCmdMode && !(lastExportSucceeded() && saved) ? 1 : 0);
}

void Window1::Event_Activate() {}

void Window1::DoSavePrefs() {
  try {
    App::instance().SavePreferences();
  } catch (const App::SettingsNotSaved& notSaved) {
    setStatusCaption(kNotSavedCaption);
    dialogs().showMessage(notSaved.what());
    return;
  }
  setStatusCaption("Status: Preferences saved.");
}
