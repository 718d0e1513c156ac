#include "app/App.h"

#include <cstdio>

#include "app/MenuBar1.h"
#include "app/Window1.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"

// Placeholder until the application shell lands.
App::App(int& argc, char** argv, std::shared_ptr<vt::Dialogs> dialogs,
         std::shared_ptr<vt::DebugLog> debugLog)
    : QApplication(argc, argv), dialogs_(std::move(dialogs)), debugLog_(std::move(debugLog)) {}

App::~App() = default;

App& App::instance() {
  auto* app = qobject_cast<App*>(QCoreApplication::instance());
  if (app == nullptr) {
    throw vt::AbsentObjectError("The running application object is not Vellumtide's");
  }
  return *app;
}

void App::UnhandledError(const std::exception& error) noexcept {
  std::fprintf(stderr, "Vellumtide: %s\n", error.what());
}

bool App::notify(QObject* receiver, QEvent* event) { return QApplication::notify(receiver, event); }

MenuBar1& App::menuBar1() {
  if (!menuBar1_) {
    menuBar1_ = new MenuBar1();
  }
  return *menuBar1_;
}
