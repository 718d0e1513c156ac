// Start-up: choose the platform, create the application object with its menu bar, install the
// About handler, create the main window, run the opening events inside the event loop, and when
// the loop has ended release the shared globals and exit with its code.
#include <QTimer>
#include <cstdlib>
#include <memory>

#include "app/App.h"
#include "app/Window1.h"
#include "platform/QtDialogs.h"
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

}  // namespace

int main(int argc, char** argv) {
  const bool headless = !hasDisplay();
  if (headless) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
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
    App app(argc, argv, dialogs, debugLog);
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
