#pragma once

#include <QApplication>
#include <QPointer>
#include <QStringList>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

class MenuBar1;
class Window1;
class winAbout;
class QMenu;
namespace vt {
class Dialogs;
class DebugLog;
}  // namespace vt

// The application object: command-line mode, the settings, the single main window, menu bar and
// About window, and the program's one unhandled-error path.
class App : public QApplication {
  Q_OBJECT

 public:
  // The name of the settings file in the user's preferences folder.
  static constexpr const char* kPreferencesFileName = "org.example.vellumtide.plist";

  // The dialogs and the debug log are chosen by main(): Qt's dialogs and syslog in a normal run,
  // the terminal's dialogs without a display, scripted ones and a recording log in tests.
  // `commandLine` is the process's command line as main() received it (commandLineOf), read
  // before Qt removes its own options from argv.
  App(int& argc, char** argv, QStringList commandLine, std::shared_ptr<vt::Dialogs> dialogs,
      std::shared_ptr<vt::DebugLog> debugLog);
  ~App() override;

  // The running application object; an AbsentObjectError when the running one is not an App.
  static App& instance();

  // Whether a command line asks for command-line mode: "--cmd" anywhere in it, letter case
  // as written.
  static bool asksForCommandLineMode(const QStringList& arguments);
  // The command line as main() receives it, program name first. Taken before the application
  // object exists: Qt takes "--cmd" after one of its own options ("-style --cmd") as that
  // option's value and removes both from argv.
  static QStringList commandLineOf(int argc, const char* const* argv);

  // A save that left the settings file as it was; what() names the file and says why.
  class SettingsNotSaved : public std::runtime_error {
   public:
    SettingsNotSaved(const std::string& message, bool saidOnOpening)
        : std::runtime_error(message), saidOnOpening_(saidOnOpening) {}
    // The file was refused from the start (it cannot be opened, or read and moved aside), and the
    // program said so when it opened.
    bool saidOnOpening() const { return saidOnOpening_; }

   private:
    bool saidOnOpening_;
  };

  // ---- the application object's own operations ----
  void Event_Open();
  bool _About_Action();
  void GetPreferences();
  // A SettingsNotSaved when the file was not written.
  void SavePreferences();
  bool CheckPrefs();

  // The save when the main window closes; false when the settings could not be saved. A failure is
  // told (a message in the window, the debug log and standard error in command-line mode), unless
  // the file was refused from the start, which was said when the program opened. At the end of a
  // command-line run a settings file that changed on disk since the run read it (the window saved
  // it meanwhile) is left as it is, and that is told too.
  bool savePreferencesOnClosing();

  // The opening events, once the event loop runs: this object's Event_Open, then the main
  // window's, then the window is shown unless in command-line mode. Each event's errors go to
  // the unhandled-error path; after one that ends the program nothing further runs.
  void runOpeningEvents();

  // Makes _About_Action the handler of the menu bar's item "About".
  void installAboutHandler();

  // ---- single instances, made on first use ----
  MenuBar1& menuBar1();
  Window1& mainWindow();
  winAbout& aboutWindow();  // the open About window, or a new one
  QMenu& FileMenu();        // the "FileMenu" item of the menu bar

  vt::Dialogs& dialogs() const { return *dialogs_; }
  vt::DebugLog& debugLog() const { return *debugLog_; }

  // ---- the unhandled-error path ----
  // An error that escaped an event handler: a message box naming it in a windowed run; in
  // command-line mode the error goes to the debug log and standard error and the program ends
  // with exit code 1, without its last log line and without saving the settings.
  void UnhandledError(const std::exception& error) noexcept;
  // True once an unhandled error in command-line mode has asked the event loop to end.
  bool endingWithError() const { return endingWithError_; }
  // Errors thrown by any event handler end here instead of unwinding through Qt.
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  // A first run: a new settings file with the first-run settings.
  void startWithFirstRunSettings();
  // A settings file that exists but cannot be read is moved aside and never written over; the
  // window starts with the first-run settings, a command-line run ends without exporting.
  void setAsideUnreadableSettings();
  // Says what became of a settings file that cannot be used: in a window, before it starts with
  // the first-run settings; a command-line run ends there, without exporting.
  void startWithoutTheFile(const std::string& whatBecameOfIt);
  // Tells that the settings were not saved: a message in a windowed run; in command-line mode a
  // line of the debug log, which also goes to standard error.
  void tellSettingsNotSaved(const std::string& why);

  QStringList commandLine_;
  std::shared_ptr<vt::Dialogs> dialogs_;
  std::shared_ptr<vt::DebugLog> debugLog_;
  // Holds the menu bar until a window takes it (and again after that window has gone).
  std::unique_ptr<QWidget> menuBarHolder_;
  QPointer<MenuBar1> menuBar1_;
  std::unique_ptr<Window1> mainWindow_;
  QPointer<winAbout> aboutWindow_;
  bool endingWithError_ = false;
};
