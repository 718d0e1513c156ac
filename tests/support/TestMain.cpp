// Test entry point of the suites without a window: a home of the process's own, then the tests.
#include <gtest/gtest.h>

#include "support/TestHome.h"

int main(int argc, char** argv) {
  const vt::test::TestHome home;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
