#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ScriptedDialogs.h"
#include "support/RecordingDebugLog.h"
#include "support/TempDir.h"
#include "support/TestMySql.h"

class Window1;

namespace vt::test {

// The dialogs and debug log of the suite's App (tests/app/TestMain.cpp).
std::shared_ptr<ScriptedDialogs> appDialogs();
std::shared_ptr<RecordingDebugLog> appDebugLog();

// The five tables of the export in the test database, made by the program's own connection step
// answering Yes; the shared settings are zero again afterwards.
void createExportSchema(const TestDatabase& database);

// A user of their own for each test: HOME and the XDG folders under a temporary folder, the
// shared settings back to zero, the App's dialogs and debug log emptied. Everything is put back
// afterwards.
class AppTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path configHome() const { return dir / "home/.config"; }
  std::filesystem::path dataHome() const { return dir / "home/.local/share"; }
  std::filesystem::path documents() const { return dir / "home/Documents"; }
  std::filesystem::path settingsFile() const;
  // Where a first run looks for the library store.
  std::filesystem::path defaultLibrary() const;

  // A new main window using the App's dialogs (tests make their own rather than the App's
  // single one, so each starts from the layout).
  std::unique_ptr<Window1> makeWindow() const;

  // The App's opening event followed by the window's.
  void openApplication(Window1& window) const;

  // Runs the event loop until something ends it, with `step` as its first event; returns the
  // loop's exit code.
  int runEventLoop(const std::function<void()>& step) const;

  ScriptedDialogs& dialogs() const { return *appDialogs(); }
  std::vector<std::string>& logLines() const { return appDebugLog()->lines; }

  TempDir dir;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> savedEnvironment_;
};

}  // namespace vt::test
