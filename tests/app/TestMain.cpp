// Test entry point of the application suite: the process's QApplication is the program's own
// App (offscreen), with scripted dialogs and a recording debug log that tests read, and a home of
// the process's own.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/App.h"
#include "app/AppTestEnvironment.h"
#include "support/TestHome.h"

int main(int argc, char** argv) {
  const vt::test::TestHome home;
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  testing::InitGoogleTest(&argc, argv);
  App app(argc, argv, App::commandLineOf(argc, argv), vt::test::appDialogs(),
          vt::test::appDebugLog());
  return RUN_ALL_TESTS();
}
