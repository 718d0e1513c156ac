#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QScreen>
#include <QWindow>
#include <functional>
#include <memory>

#include "app/Window1.h"
#include "platform/ScriptedDialogs.h"

namespace vt::test {

// The main window on the screen (offscreen), driven as a run drives it: a change, then pending
// events, row after row.
class ShownWindowFixture : public testing::Test {
 protected:
  void SetUp() override {
    window.show();
    ASSERT_TRUE(eventually([this] { return window.windowHandle()->isExposed(); }));
  }

  // Makes the change of each of `rows` rows, each followed by pending events; returns how many
  // frames of the screen began meanwhile, counting the one under way.
  int runRows(int rows, const std::function<void(int row)>& change) {
    QElapsedTimer took;
    took.start();
    for (int row = 0; row < rows; ++row) {
      change(row);
      window.processPendingEvents();
    }
    const double frameMilliseconds = 1000.0 / window.screen()->refreshRate();
    return static_cast<int>(static_cast<double>(took.elapsed()) / frameMilliseconds) + 1;
  }

  // Lets events run until the condition holds, for five seconds at most; whether it holds.
  static bool eventually(const std::function<bool()>& condition) {
    const QDeadlineTimer deadline(5000);
    while (!condition()) {
      if (deadline.hasExpired()) {
        return false;
      }
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
  }

  Window1 window{std::make_shared<ScriptedDialogs>()};
};

}  // namespace vt::test
