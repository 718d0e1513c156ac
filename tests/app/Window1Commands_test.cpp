/*
 * Checks that the three toolbar commands run the same code from their toolbar action and from the
 * window's hidden push-button handler. Each test triggers the action first, then calls the
 * handler, and expects the first outcome to repeat exactly once more. Export to DB and Make Script
 * stop at the missing MySQL settings. Save Settings writes into the fixture's folder.
 */
#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <QAction>
#include <QCoreApplication>
#include <string>
#include <vector>

#include "app/App.h"
#include "records/modMain.h"
#include "support/EngineFixture.h"

namespace {

using vt::test::EngineFixture;

class Window1CommandsTest : public EngineFixture {
 protected:
  QAction& item(const char* name) {
    auto* action = window->findChild<QAction*>(name);
    if (action == nullptr) {
      // Throwing with the item's name, rather than returning null, makes a renamed item fail the
      // test with a readable reason.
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
  // Make Script stops at the settings check before it asks where to save the script.
  EXPECT_TRUE(dialogs->saveFileRequests.empty());
}

// Save Settings goes through the application object, which the suite's own entry point makes.
TEST_F(Window1CommandsTest, SaveSettingsRunsFromTheToolbarAndTheHiddenButton) {
  ASSERT_NE(qobject_cast<App*>(QCoreApplication::instance()), nullptr);
  modMain::preferencesFile = dir / "settings.plist";
  modMain::mysqlHostName = "db.example.org";

  item("tbSave").trigger();
  EXPECT_EQ(statuses, std::vector<std::string>{"Status: Preferences saved."});
  EXPECT_NE(vt::test::readFile(dir / "settings.plist").find("db.example.org"), std::string::npos);

  window->pbSavePrefs_Action();
  EXPECT_EQ(statuses, std::vector<std::string>(2, "Status: Preferences saved."));
  EXPECT_TRUE(dialogs->messages.empty());
}

}  // namespace
