// Test entry point for suites that drive Qt widgets: one QApplication for the whole process,
// on the offscreen platform unless the caller chose another, with a home of the process's own.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "support/TestHome.h"

int main(int argc, char** argv) {
  const vt::test::TestHome home;
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
