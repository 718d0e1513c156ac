/*
 * Holds the dialogs, debug log, main window, menu bar and about window of the running Qt
 * application, making each window on first use, and catches exceptions thrown while an event is
 * delivered. runOpeningEvents runs the application's own opening step (command-line mode,
 * preferences, address book) and then the main window's, and returns early once endingWithError_
 * is set, which UnhandledError does in command-line mode; the window is shown only outside that
 * mode. UnhandledError writes the error to the debug log and exits with status 1 in command-line
 * mode, and otherwise shows it in a message.
 */
#include "app/App.h"

#include <QAction>
#include <QMenu>
#include <cstdio>
#include <string>

#include "app/MenuBar1.h"
#include "app/UnhandledError.h"
#include "app/Window1.h"
#include "app/winAbout.h"
#include "platform/AddressBook.h"
#include "platform/DebugLog.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/Folders.h"
#include "records/modMain.h"

App::App(int& argc, char** argv, QStringList commandLine, std::shared_ptr<vt::Dialogs> dialogs,
         std::shared_ptr<vt::DebugLog> debugLog)
    : QApplication(argc, argv),
      commandLine_(std::move(commandLine)),
      dialogs_(vt::require(std::move(dialogs), "The application needs dialogs")),
      debugLog_(vt::require(std::move(debugLog), "The application needs a debug log")) {
  // Only the main window's closing ends the program: a message box shown before the window, or
  // while it is hidden in command-line mode, must not end it when it closes.
  setQuitOnLastWindowClosed(false);
}

// The main window goes first: it holds the menu bar.
App::~App() {
  mainWindow_.reset();
}

App& App::instance() {
  auto* app = qobject_cast<App*>(QCoreApplication::instance());
  if (app == nullptr) {
    throw vt::AbsentObjectError("The running application object is not Vellumtide's");
  }
  return *app;
}

void App::Event_Open() {
  modMain::blCmdMode = false;
  if (asksForCommandLineMode(commandLine_)) {
    modMain::blCmdMode = true;
    debugLog().write("Vellumtide: Running in command line mode");
  }
  FileMenu().menuAction()->setVisible(false);
  modMain::preferencesFile = vt::Folders::preferences() / kPreferencesFileName;
  GetPreferences();
  modMain::libraryHasBeenLoaded = false;
  modMain::ABBook = vt::AddressBook::openUserBook();
}

// Arguments are joined with spaces and searched as one string, so "--cmd" anywhere counts, also
// inside a longer argument such as "--cmdline"; "--CMD" does not.
bool App::asksForCommandLineMode(const QStringList& arguments) {
  return arguments.join(' ').contains(QStringLiteral("--cmd"), Qt::CaseSensitive);
}

QStringList App::commandLineOf(int argc, const char* const* argv) {
  QStringList commandLine;
  for (int i = 0; i < argc; ++i) {
    commandLine.append(QString::fromLocal8Bit(argv[i]));
  }
  return commandLine;
}

// A failure while checking the file counts as missing because the error code is ignored; something
// that is not a regular file, such as a folder, counts as present.
bool App::CheckPrefs() {
  if (!modMain::preferencesFile) {
    return false;
  }
  const std::filesystem::path& file = *modMain::preferencesFile;
  std::error_code ignored;
  if (!std::filesystem::exists(file, ignored)) {
    return false;
  }
  // An empty file holds no settings: it counts as missing, so a first run writes it anew.
  return !(std::filesystem::is_regular_file(file, ignored) &&
           std::filesystem::file_size(file, ignored) == 0);
}

// The holder widget is the menu bar's Qt parent and deletes it with itself; menuBar1_ only points
// at it.
MenuBar1& App::menuBar1() {
  if (!menuBar1_) {
    if (!menuBarHolder_) {
      menuBarHolder_ = std::make_unique<QWidget>();
    }
    menuBar1_ = new MenuBar1(menuBarHolder_.get());
  }
  return *menuBar1_;
}

QMenu& App::FileMenu() {
  return *vt::require(menuBar1().findChild<QMenu*>(QStringLiteral("FileMenu")),
                      "The menu bar has no menu FileMenu");
}

winAbout& App::aboutWindow() {
  if (!aboutWindow_) {
    // The about window's parent is the main window, so asking for it creates the main window if
    // needed, and Qt deletes it along with that window.
    aboutWindow_ = new winAbout(&mainWindow());
  }
  return *aboutWindow_;
}

void App::installAboutHandler() {
  QAction& about = *vt::require(menuBar1().findChild<QAction*>(QStringLiteral("About")),
                                "The menu bar has no item About");
  // With this as the context object, the connection ends when the application object is destroyed.
  connect(&about, &QAction::triggered, this, [this] { vt::guarded([this] { _About_Action(); }); });
}

bool App::_About_Action() {
  winAbout& about = aboutWindow();
  about.show();
  about.raise();
  about.activateWindow();
  return false;
}

Window1& App::mainWindow() {
  if (!mainWindow_) {
    mainWindow_ = std::make_unique<Window1>(dialogs_);
  }
  return *mainWindow_;
}

void App::runOpeningEvents() {
  endingWithError_ = false;
  vt::guarded([this] { Event_Open(); });
  if (endingWithError_) {
    return;
  }
  Window1& window = mainWindow();
  vt::guarded([&window] { window.Event_Open(); });
  if (endingWithError_ || modMain::blCmdMode) {
    return;
  }
  window.show();
}

// A failure while logging or showing the message is caught too, so both errors go to standard
// error and command-line mode still exits with status 1.
void App::UnhandledError(const std::exception& error) noexcept {
  try {
    if (modMain::blCmdMode) {
      // In command-line mode the debug log also writes to standard error.
      debugLog().write(std::string("Vellumtide: Error: ") + error.what());
      endingWithError_ = true;
      QCoreApplication::exit(1);
      return;
    }
    dialogs().showMessage(error.what());
  } catch (const std::exception& nested) {
    std::fprintf(stderr, "Vellumtide: %s\nVellumtide: %s\n", error.what(), nested.what());
    if (modMain::blCmdMode) {
      endingWithError_ = true;
      QCoreApplication::exit(1);
    }
  }
}

// After an exception the event counts as not handled; an exception of any other type reaches
// UnhandledError as a generic error.
bool App::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    UnhandledError(error);
  } catch (...) {
    UnhandledError(std::runtime_error("An unknown error occurred"));
  }
  return false;
}
