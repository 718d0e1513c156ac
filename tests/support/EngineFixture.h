#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "app/Window1.h"
#include "platform/ScriptedDialogs.h"
#include "support/TempDir.h"
#include "support/TestMySql.h"

namespace vt::test {

// An offscreen main window with scripted dialogs, the shared settings reset, and every status
// text the window shows recorded in order.
class EngineFixture : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Points the MySQL settings at the private server and the given database name, with the
  // titles table "titles".
  void useServer(const std::string& databaseName);
  // The same for a server at other settings (one of the test's own).
  void useServer(const MySqlSettings& settings, const std::string& databaseName);
  // Sets the library file (and its name) to a store file.
  void useLibrary(const std::filesystem::path& storeFile);
  // Every media-type flag, images, shelves and loans off.
  void clearFlags();
  // The rows of the window's list, top to bottom.
  std::vector<std::string> listRows() const;

  std::shared_ptr<ScriptedDialogs> dialogs;
  std::unique_ptr<Window1> window;
  std::vector<std::string> statuses;
  TempDir dir;
};

}  // namespace vt::test
