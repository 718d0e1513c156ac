/*
 * Validates the MySQL settings before an export run starts. settingsUsable checks in a fixed order
 * (required names set, no control characters in the database name and then the table name, library
 * file present) and stops at the first failure with a message. namesFitAScript runs afterwards for
 * Make Script alone and passes the two names to script::nameReadsAlikeInEveryClient.
 */
#include "export/SettingsChecks.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "export/ScriptStatements.h"
#include "export/StoreQueries.h"
#include "platform/Dialogs.h"
#include "records/modMain.h"

namespace vt {

namespace {

// Bytes below 0x20 and the 0x7F byte count; bytes of 0x80 or more pass, so non-ASCII names are
// left to namesFitAScript.
bool holdsControlCharacter(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

bool requiredSettingsSet(RequiredSettings required) {
  // DatabaseAndTable needs only these two names; AllMySqlOptions also needs the host and the user.
  const bool databaseAndTable = !modMain::mysqlDBName.empty() && !modMain::mysqlTable.empty();
  if (required == RequiredSettings::DatabaseAndTable) {
    return databaseAndTable;
  }
  return databaseAndTable && !modMain::mysqlHostName.empty() && !modMain::mysqlUser.empty();
}

bool nameFitsAScript(Dialogs& dialogs, const char* setting, const std::string& name) {
  if (script::nameReadsAlikeInEveryClient(name)) {
    return true;
  }
  // The message names the setting that failed.
  dialogs.showMessage(std::string("The MySQL ") + setting + " name \"" + name +
                      "\" cannot go into a script: it ends in a non-ASCII character or has one "
                      "right before a backquote, which MySQL clients reading the script in gbk, "
                      "big5, sjis or cp932 misread. Export to DB can use it.");
  return false;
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

bool namesFitAScript(Dialogs& dialogs) {
  // The check stops at the first name that fails, so a bad database name is shown alone and the
  // table name is not checked.
  return nameFitsAScript(dialogs, "database", modMain::mysqlDBName) &&
         nameFitsAScript(dialogs, "table", modMain::mysqlTable);
}

}  // namespace vt
