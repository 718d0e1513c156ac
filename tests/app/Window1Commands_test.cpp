#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <QAction>
#include <string>
#include <vector>

#include "records/modMain.h"
#include "support/EngineFixture.h"

namespace {

using vt::test::EngineFixture;

class Window1CommandsTest : public EngineFixture {
 protected:
  QAction& item(const char* name) {
    auto* action = window->findChild<QAction*>(name);
    if (action == nullptr) {
      throw vt::AbsentObjectError(std::string("no toolbar item ") + name);
    }
    return *action;
  }

  const std::string missing = "Required MySQL options are missing!";
};

// With no MySQL settings the run stops at its first check, with its message.
TEST_F(Window1CommandsTest, ExportToDbRunsFromTheToolbarAndTheHiddenButton) {
  item("tbExport").trigger();
  EXPECT_EQ(dialogs->messages, std::vector<std::string>{missing});

  window->pbExport_Action();
  EXPECT_EQ(dialogs->messages, std::vector<std::string>(2, missing));
}

TEST_F(Window1CommandsTest, MakeScriptRunsFromTheToolbarAndTheHiddenButton) {
  item("tbScript").trigger();
  EXPECT_EQ(dialogs->messages, std::vector<std::string>{missing});

  window->pbScript_Action();
  EXPECT_EQ(dialogs->messages, std::vector<std::string>(2, missing));
  EXPECT_TRUE(dialogs->saveFileRequests.empty());
}

}  // namespace
