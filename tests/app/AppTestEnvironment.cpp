/*
 * Gives each app test a user of its own and the shared fixtures it needs. appDialogs and
 * appDebugLog each hand out one process-wide object, which SetUp empties before every test. SetUp
 * points HOME and the XDG folders into the test's temporary folder and records the old values for
 * TearDown to restore. createExportSchema fills the modMain settings from a test database and runs
 * the window's connection step with a scripted Yes.
 */
#include "app/AppTestEnvironment.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <optional>

#include "app/App.h"
#include "app/Window1.h"
#include "records/modMain.h"

namespace vt::test {

std::shared_ptr<ScriptedDialogs> appDialogs() {
  // A function-local static is made on the first call and shared by every later caller, so the App
  // and the tests see one object.
  static auto dialogs = std::make_shared<ScriptedDialogs>();
  return dialogs;
}

std::shared_ptr<RecordingDebugLog> appDebugLog() {
  static auto log = std::make_shared<RecordingDebugLog>();
  return log;
}

void createExportSchema(const TestDatabase& database) {
  const auto& server = database.settings();
  modMain::ResetAll();
  modMain::mysqlHostName = server.host;
  modMain::mysqlPort = server.port;
  modMain::mysqlUser = server.user;
  modMain::mysqlPass = server.password;
  modMain::mysqlDBName = database.name();
  modMain::mysqlTable = "titles";
  auto dialogs = std::make_shared<ScriptedDialogs>();
  // The single scripted answer says Yes to the connection step's question; the shown dialogs are
  // printed if connecting fails.
  dialogs->answers = {true};
  {
    // The inner scope ends the window before ResetAll clears the settings again.
    Window1 window(dialogs);
    modMain::deliciouslibraryDB = std::make_shared<MySqlConnection>();
    EXPECT_TRUE(window.ConnectToDB()) << testing::PrintToString(dialogs->shown);
  }
  modMain::ResetAll();
}

void AppTest::SetUp() {
  const std::pair<const char*, std::filesystem::path> variables[] = {
      {"HOME", dir / "home"},
      {"XDG_CONFIG_HOME", configHome()},
      {"XDG_DATA_HOME", dataHome()},
  };
  for (const auto& [name, value] : variables) {
    const char* old = std::getenv(name);
    // nullopt marks a variable that was unset, so TearDown unsets it rather than setting it empty.
    savedEnvironment_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name, value.c_str(), 1);
  }
  std::filesystem::create_directories(dir / "home");
  modMain::ResetAll();
  *appDialogs() = ScriptedDialogs();
  appDebugLog()->lines.clear();
}

void AppTest::TearDown() {
  modMain::ResetAll();
  for (const auto& [name, value] : savedEnvironment_) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
}

std::filesystem::path AppTest::settingsFile() const {
  return configHome() / App::kPreferencesFileName;
}

std::filesystem::path AppTest::defaultLibrary() const {
  return dataHome() / "Delicious Library 2" / "Delicious Library Items.deliciouslibrary2";
}

std::unique_ptr<Window1> AppTest::makeWindow() const {
  return std::make_unique<Window1>(appDialogs());
}

void AppTest::openApplication(Window1& window) const {
  App::instance().Event_Open();
  window.Event_Open();
}

int AppTest::runEventLoop(const std::function<void()>& step) const {
  // A zero-delay timer fires only once exec() is running, so step is the loop's first event;
  // exec() returns only when something ends the loop.
  QTimer::singleShot(0, QCoreApplication::instance(), step);
  return QCoreApplication::exec();
}

}  // namespace vt::test
