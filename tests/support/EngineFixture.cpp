/*
 * Sets up and tears down the window-driven engine tests around the shared modMain settings. SetUp
 * clears the settings, builds the window over the scripted dialogs and records every statusShown
 * text. TearDown destroys the window before clearing the settings again. The use* helpers write
 * server and library settings straight into modMain, so a test calls them after SetUp and before
 * it starts a run.
 */
#include "support/EngineFixture.h"

#include <QTreeWidget>

#include "records/ExportFlags.h"
#include "records/modMain.h"

namespace vt::test {

void EngineFixture::SetUp() {
  modMain::ResetAll();
  dialogs = std::make_shared<ScriptedDialogs>();
  window = std::make_unique<Window1>(dialogs);
  // The lambda captures this, so it appends to this fixture's statuses for as long as the window
  // lives.
  QObject::connect(window.get(), &Window1::statusShown,
                   [this](const QString& text) { statuses.push_back(text.toStdString()); });
}

void EngineFixture::TearDown() {
  // The window is destroyed first, so the reset that follows is the last write to the shared
  // settings before the next test.
  window.reset();
  modMain::ResetAll();
}

void EngineFixture::useServer(const std::string& databaseName) {
  // When mySqlSettings() gives nothing, a default-constructed MySqlSettings is used instead.
  useServer(mySqlSettings().value_or(MySqlSettings{}), databaseName);
}

void EngineFixture::useServer(const MySqlSettings& settings, const std::string& databaseName) {
  modMain::mysqlHostName = settings.host;
  modMain::mysqlPort = settings.port;
  modMain::mysqlUser = settings.user;
  modMain::mysqlPass = settings.password;
  modMain::mysqlDBName = databaseName;
  modMain::mysqlTable = "titles";
}

void EngineFixture::useLibrary(const std::filesystem::path& storeFile) {
  modMain::deliciousLibraryFile = storeFile;
  modMain::deliciousLibraryFileName = storeFile.string();
}

void EngineFixture::clearFlags() {
  for (const vt::ExportFlag& flag : vt::kExportFlags) {
    flag.value = false;
  }
}

std::vector<std::string> EngineFixture::listRows() const {
  std::vector<std::string> rows;
  // Looks up the list widget by its object name and reads only the first column of each top-level
  // item.
  auto& list = window->control<QTreeWidget>("ListBox1");
  for (int i = 0; i < list.topLevelItemCount(); ++i) {
    rows.push_back(list.topLevelItem(i)->text(0).toStdString());
  }
  return rows;
}

}  // namespace vt::test
