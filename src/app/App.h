#pragma once

#include <QApplication>
#include <QPointer>
#include <exception>
#include <memory>

class MenuBar1;
class Window1;
class winAbout;
class QMenu;
namespace vt {
class Dialogs;
class DebugLog;
}

// The application object: command-line mode, the settings, the single main window, menu bar and
// About window, and the program's one unhandled-error path.
class App : public QApplication {
  Q_OBJECT

 public:
  // The dialogs and the debug log are chosen by main(): Qt's dialogs and syslog in a normal run,
  // the terminal's dialogs without a display, scripted ones and a recording log in tests.
  App(int& argc, char** argv, std::shared_ptr<vt::Dialogs> dialogs,
      std::shared_ptr<vt::DebugLog> debugLog);
  ~App() override;

  // The running application object; an AbsentObjectError when the running one is not an App.
  static App& instance();

  // ---- the application object's own operations ----
  void Event_Open();
  bool _About_Action();
  void GetPreferences();
  void SavePreferences();
  bool CheckPrefs();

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
  // Errors thrown by any event handler end here instead of unwinding through Qt.
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  std::shared_ptr<vt::Dialogs> dialogs_;
  std::shared_ptr<vt::DebugLog> debugLog_;
  QPointer<MenuBar1> menuBar1_;
  std::unique_ptr<Window1> mainWindow_;
  QPointer<winAbout> aboutWindow_;
};
