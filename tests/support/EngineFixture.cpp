#include "support/EngineFixture.h"

#include "records/ExportFlags.h"
#include "records/modMain.h"

namespace vt::test {

void EngineFixture::SetUp() {
  modMain::ResetAll();
  dialogs = std::make_shared<ScriptedDialogs>();
  window = std::make_unique<Window1>(dialogs);
  QObject::connect(window.get(), &Window1::statusShown,
                   [this](const QString& text) { statuses.push_back(text.toStdString()); });
}

void EngineFixture::TearDown() {
  window.reset();
  modMain::ResetAll();
}

void EngineFixture::useServer(const std::string& databaseName) {
  auto settings = mySqlSettings().value_or(MySqlSettings{});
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

}  // namespace vt::test
