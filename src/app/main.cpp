// Start-up: choose the platform, create the application object with its menu bar, install the
// About handler, create the main window, run the opening events inside the event loop, and when
// the loop has ended release the shared globals and exit with its code.
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "app/App.h"
#include "app/Window1.h"
#include "platform/QtDialogs.h"
#include "platform/RuntimeFolder.h"
#include "platform/SystemDebugLog.h"
#include "platform/TerminalDialogs.h"
#include "records/modMain.h"

namespace {

bool isSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// Without a display (a scheduled --cmd job) Qt draws offscreen and the dialogs use the
// terminal.
bool hasDisplay() {
  return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
}

// Exit code of a start that cannot run at all.
constexpr int kCannotRun = 2;

}  // namespace

int main(int argc, char** argv) {
  // Read before Qt sees argv, which loses Qt's own options together with their values.
  QStringList commandLine = App::commandLineOf(argc, argv);
  const bool headless = !hasDisplay();
  if (headless && !App::asksForCommandLineMode(commandLine)) {
    // A window nobody can see would wait for ever.
    std::fprintf(stderr,
                 "Vellumtide needs a display or --cmd: neither DISPLAY nor WAYLAND_DISPLAY is "
                 "set.\n");
    return kCannotRun;
  }
  if (headless) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  // A scheduled run's output holds only the program's own lines.
  const vt::RuntimeFolder runtimeFolder;
  std::shared_ptr<vt::QtDialogs> qtDialogs;
  std::shared_ptr<vt::Dialogs> dialogs;
  if (headless) {
    dialogs = std::make_shared<vt::TerminalDialogs>();
  } else {
    qtDialogs = std::make_shared<vt::QtDialogs>();
    dialogs = qtDialogs;
  }
  auto debugLog = std::make_shared<vt::SystemDebugLog>([] { return modMain::blCmdMode; });

  int exitCode = 0;
  {
    App app(argc, argv, std::move(commandLine), dialogs, debugLog);
    app.menuBar1();
    app.installAboutHandler();
    Window1& window = app.mainWindow();
    if (qtDialogs) {
      qtDialogs->setParent(&window);
    }
    QTimer::singleShot(0, &app, [&app] { app.runOpeningEvents(); });
    exitCode = app.exec();
  }
  modMain::ReleaseAll();
  return exitCode;
}
