/*
 * Opens the library store, reaches the MySQL connection, and returns the globals declared in the
 * header to their starting values. ResetAll builds on ReleaseAll and then clears the plain values.
 */
#include "records/modMain.h"

#include "platform/Errors.h"
#include "records/ExportFlags.h"

namespace modMain {

bool connectToDLDB() {
  // Each call makes a new connection and replaces the shared one. Holders of the previous pointer
  // keep that connection alive.
  deliciousSQLLiteDB = std::make_shared<vt::StoreConnection>();
  deliciousSQLLiteDB->databaseFile =
      vt::require(deliciousLibraryFile, "No library file is set").value();
  return deliciousSQLLiteDB->Connect();
}

std::int64_t dbGetLastID(const std::string& /*column*/, const std::string& /*table*/) {
  return mysql().LastInsertKey();
}

vt::MySqlConnection& mysql() {
  return *vt::require(deliciouslibraryDB, "There is no MySQL connection");
}

void ReleaseAll() {
  deliciouslibraryDB.reset();
  deliciousLibraryFile.reset();
  ImageExportDir.reset();
  mysqlHostName.clear();
  mysqlDBName.clear();
  mysqlUser.clear();
  mysqlPass.clear();
  preferencesFile.reset();
  deliciousLibraryFileName.clear();
  ImageExportDirName.clear();
  prefs.reset();
  mysqlTable.clear();
  ABBook.reset();
  deliciousSQLLiteDB.reset();
  mysqlsocket.clear();
  mysqlPortAsWritten.reset();
}

// Every flag listed in vt::kExportFlags is cleared here, so a flag reset at this point must be
// listed there.
void ResetAll() {
  ReleaseAll();
  blCmdMode = false;
  libraryHasBeenLoaded = false;
  mysqlPort = 0;
  for (const vt::ExportFlag& flag : vt::kExportFlags) {
    flag.value = false;
  }
}

}  // namespace modMain
