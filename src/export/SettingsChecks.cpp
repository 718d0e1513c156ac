#include "export/SettingsChecks.h"

#include <algorithm>
#include <string_view>

#include "export/StoreQueries.h"
#include "platform/Dialogs.h"
#include "records/modMain.h"

namespace vt {

namespace {

bool holdsControlCharacter(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

bool requiredSettingsSet(RequiredSettings required) {
  const bool databaseAndTable = !modMain::mysqlDBName.empty() && !modMain::mysqlTable.empty();
  if (required == RequiredSettings::DatabaseAndTable) {
    return databaseAndTable;
  }
  return databaseAndTable && !modMain::mysqlHostName.empty() && !modMain::mysqlUser.empty();
}

}  // namespace

bool settingsUsable(Dialogs& dialogs, RequiredSettings required) {
  if (!requiredSettingsSet(required)) {
    dialogs.showMessage("Required MySQL options are missing!");
    return false;
  }
  if (holdsControlCharacter(modMain::mysqlDBName)) {
    dialogs.showMessage("The MySQL database name holds a line break or another control character!");
    return false;
  }
  if (holdsControlCharacter(modMain::mysqlTable)) {
    dialogs.showMessage("The MySQL table name holds a line break or another control character!");
    return false;
  }
  if (!store::libraryFileExists()) {
    // The blank that ends it is part of the message as users know it.
    dialogs.showMessage("The specified Delicious Library file does not exist! ");
    return false;
  }
  return true;
}

}  // namespace vt
