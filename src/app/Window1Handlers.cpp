// The main window's control handlers: the two dialogs that choose the library file and the
// image folder, the check boxes and MySQL fields that write the settings at once, and the
// commands of the toolbar and the hidden push buttons.
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "app/PortNumber.h"
#include "app/Window1.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/Folders.h"
#include "records/ExportFlags.h"
#include "records/modMain.h"

namespace fs = std::filesystem;

namespace {

// ---- the two path fields ----

std::string absolutePathText(const fs::path& path) {
  // fs::absolute resolves a relative path against the current working directory and does not check
  // that the file exists.
  return fs::absolute(path).string();
}

// Asks for a library file. Unless the dialog is cancelled, it shows the absolute path in the field
// and stores both the text and the chosen path in the settings.
void chooseLibraryFile(Window1& window, QPlainTextEdit& field) {
  vt::Dialogs::OpenFileRequest request;
  try {
    request.startFolder = vt::Folders::applicationData() / "Delicious Library 2";
  } catch (...) {
    // Without it the dialog starts where it would by itself.
  }
  request.title = "Select Delicious Library Database File";
  request.suggestedName = "Delicious Library Items.deliciouslibrary2";

  const auto chosen = window.dialogs().chooseOpenFile(request);
  // A cancelled dialog leaves the field and both settings untouched.
  if (!chosen) {
    return;
  }
  const std::string path = absolutePathText(*chosen);
  // Setting the text fires efLibrary_TextChange, which refreshes the field's help tag.
  field.setPlainText(QString::fromStdString(path));
  modMain::deliciousLibraryFileName = path;
  // The settings text holds the absolute form, while deliciousLibraryFile keeps the path as the
  // dialog returned it.
  modMain::deliciousLibraryFile = *chosen;
}

// Takes the same steps as chooseLibraryFile, but for the image folder. An error from
// Folders::documents is not caught here and goes on to the guarded wrapper.
void chooseImageFolder(Window1& window, QPlainTextEdit& field) {
  vt::Dialogs::FolderRequest request;
  request.actionCaption = "Select";
  request.title = "Select folder for image export";
  request.startFolder = vt::Folders::documents();

  const auto chosen = window.dialogs().chooseFolder(request);
  if (!chosen) {
    return;
  }
  const std::string path = absolutePathText(*chosen);
  field.setPlainText(QString::fromStdString(path));
  modMain::ImageExportDir = *chosen;
  modMain::ImageExportDirName = path;
}

void showClickToChange(QPlainTextEdit& field) {
  field.setToolTip(field.toPlainText() + " (Click to change)");
}

// ---- check boxes and MySQL fields ----

void storeCheck(const Window1& window, const vt::ExportFlag& flag) {
  // Reads the check box's current state by name, so the stored flag matches what the box shows.
  flag.value = window.control<QCheckBox>(flag.checkBox).isChecked();
}

std::string fieldText(const Window1& window, const char* fieldName) {
  return window.control<QLineEdit>(fieldName).text().toStdString();
}

// A setting that must not be empty: an empty field shows the message and keeps the old value.
void storeNonEmpty(Window1& window, const char* fieldName, std::string& setting,
                   const char* emptyMessage) {
  // The handler runs on every change. Deleting the last letter of a host, for example, shows the
  // message and keeps the previous host.
  std::string text = fieldText(window, fieldName);
  if (text.empty()) {
    window.dialogs().showMessage(emptyMessage);
    return;
  }
  setting = std::move(text);
}

// ---- menu items ----

QMenuBar& windowMenuBar(const Window1& window) {
  // qobject_cast gives null both when no menu widget is set and when it is not a QMenuBar, and
  // either case throws.
  auto* bar = qobject_cast<QMenuBar*>(window.menuWidget());
  if (bar == nullptr) {
    throw vt::AbsentObjectError("The main window has no menu bar");
  }
  return *bar;
}

QAction& menuItem(const Window1& window, const char* name, QAction::MenuRole role) {
  // findChild searches recursively, so an action inside any menu of the bar is found.
  auto* item = windowMenuBar(window).findChild<QAction*>(name);
  // The role must match as well. For example, a FileQuit action whose role is not QuitRole counts
  // as absent.
  if (item == nullptr || item->menuRole() != role) {
    throw vt::AbsentObjectError(std::string("The menu bar has no item ") + name +
                                " of the expected kind");
  }
  return *item;
}

}  // namespace

// ---- library file ----

bool Window1::efLibrary_MouseDown(int, int) {
  // The click position is ignored, so any press in the field opens the chooser.
  chooseLibraryFile(*this, control<QPlainTextEdit>("efLibrary"));
  return false;
}

void Window1::bbLibrary_Action() {
  chooseLibraryFile(*this, control<QPlainTextEdit>("efLibrary"));
}

void Window1::efLibrary_TextChange() {
  // Runs after every text change, including the chooser's setPlainText, so the help tag follows
  // the path.
  showClickToChange(control<QPlainTextEdit>("efLibrary"));
}

// ---- image folder ----

bool Window1::efExport_MouseDown(int, int) {
  chooseImageFolder(*this, control<QPlainTextEdit>("efExport"));
  return false;
}

void Window1::bbExport_Action() {
  chooseImageFolder(*this, control<QPlainTextEdit>("efExport"));
}

void Window1::efExport_TextChange() {
  showClickToChange(control<QPlainTextEdit>("efExport"));
}

// ---- check boxes ----

void Window1::cbMovies_Action() {
  storeCheck(*this, vt::exportFlags::movies);
}
void Window1::cbAlbums_Action() {
  storeCheck(*this, vt::exportFlags::albums);
}
void Window1::cbBooks_Action() {
  storeCheck(*this, vt::exportFlags::books);
}
// This box's flag is images, to match its "Images" caption.
void Window1::cbLarge_Action() {
  storeCheck(*this, vt::exportFlags::images);
}
void Window1::cbGames_Action() {
  storeCheck(*this, vt::exportFlags::games);
}
void Window1::cbSoftware_Action() {
  storeCheck(*this, vt::exportFlags::software);
}
void Window1::cbGadgets_Action() {
  storeCheck(*this, vt::exportFlags::gadgets);
}
void Window1::cbTools_Action() {
  storeCheck(*this, vt::exportFlags::tools);
}
void Window1::cbToys_Action() {
  storeCheck(*this, vt::exportFlags::toys);
}
void Window1::cbShelves_Action() {
  storeCheck(*this, vt::exportFlags::shelves);
}
void Window1::cbLoans_Action() {
  storeCheck(*this, vt::exportFlags::loans);
}

// ---- MySQL fields ----

void Window1::efHost_TextChange() {
  // Host, user, database and table all use storeNonEmpty, so the settings keep the last non-empty
  // value.
  storeNonEmpty(*this, "efHost", modMain::mysqlHostName, "Not a valid host name");
}

void Window1::efPort_TextChange() {
  // Empty text is 0, which the export reads as the default port.
  const std::string text = fieldText(*this, "efPort");
  // For example, "" gives 0 and "3306" gives 3306, while "70000" or "33a" gives no value. The
  // message then shows and mysqlPort stays unchanged.
  const std::optional<std::int32_t> port = text.empty() ? 0 : portNumber(text);
  if (!port) {
    dialogs().showMessage("Not a valid port number");
    return;
  }
  modMain::mysqlPort = *port;
  // Once the field holds a valid port, the text read from the settings file no longer applies.
  // Event_Open shows mysqlPortAsWritten only while it is set.
  modMain::mysqlPortAsWritten.reset();
}

void Window1::efSocket_TextChange() {
  // Nothing is checked here, so an empty socket is stored as it is.
  modMain::mysqlsocket = fieldText(*this, "efSocket");
}

void Window1::efUser_TextChange() {
  storeNonEmpty(*this, "efUser", modMain::mysqlUser, "Not a valid user name");
}

void Window1::efPassword_TextChange() {
  // The password may be empty and is stored exactly as typed.
  modMain::mysqlPass = fieldText(*this, "efPassword");
}

void Window1::efDBName_TextChange() {
  storeNonEmpty(*this, "efDBName", modMain::mysqlDBName, "Not a valid database name");
}

void Window1::efTable_TextChange() {
  storeNonEmpty(*this, "efTable", modMain::mysqlTable, "Not a valid table name");
}

// ---- commands ----

void Window1::tbSave_Action() {
  // The toolbar items and the hidden push buttons call the same three commands.
  DoSavePrefs();
}
void Window1::tbExport_Action() {
  DoExport();
}
void Window1::tbScript_Action() {
  DoMakeScript();
}
void Window1::pbSavePrefs_Action() {
  DoSavePrefs();
}
void Window1::pbExport_Action() {
  DoExport();
}
void Window1::pbScript_Action() {
  DoMakeScript();
}

// ---- menu items ----

QMenu& Window1::FileMenu() const {
  // Found by object name anywhere under the menu bar; unlike the menu items, no role is checked.
  auto* menu = windowMenuBar(*this).findChild<QMenu*>("FileMenu");
  if (menu == nullptr) {
    throw vt::AbsentObjectError("The menu bar has no menu FileMenu");
  }
  return *menu;
}

QAction& Window1::FileQuit() const {
  // FileQuit must carry QuitRole, and About must carry AboutRole.
  return menuItem(*this, "FileQuit", QAction::QuitRole);
}
QAction& Window1::About() const {
  return menuItem(*this, "About", QAction::AboutRole);
}
