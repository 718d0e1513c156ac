// The connection step of Export to DB and the MySQL schema: connect, and with the user's consent
// create a missing database or titles table, upgrade an old titles table, and create missing
// side tables.
#include "export/ConnectionStep.h"

#include <utility>

#include "export/ExportSurface.h"
#include "export/SchemaStatements.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/Text.h"
#include "records/modMain.h"

namespace {

constexpr int kNoSuchDatabase = 1049;

// A status of the connection step: shown, then the window gets to repaint.
void showStatus(vt::ExportSurface& surface, const std::string& text) {
  surface.setStatusCaption(text);
  surface.processPendingEvents();
}

void giveSettings(vt::MySqlConnection& db, const std::string& databaseName) {
  db.port = modMain::mysqlPort;
  db.host = modMain::mysqlHostName;
  db.databaseName = databaseName;
  db.userName = modMain::mysqlUser;
  db.password = modMain::mysqlPass;
}

// The message of a connection that failed, or was refused before it was tried.
void showConnectionFailed(vt::ExportSurface& surface, const std::string& why) {
  surface.dialogs().showMessage("Connection failed: " + why + ".  Please check MySQL options");
}

// Runs a CREATE or ALTER statement and commits. The error state still describes the statement
// after a good commit, so a refused statement is reported even though the commit went through.
bool createStep(vt::ExportSurface& surface, const std::string& statement, const char* errorPrefix,
                const char* status) {
  vt::MySqlConnection& db = modMain::mysql();
  db.Execute(statement);
  db.Commit();
  if (db.error()) {
    surface.dialogs().showMessage(errorPrefix + db.errorMessage());
    return false;
  }
  showStatus(surface, status);
  return true;
}

bool hasCurrentLayout(vt::MySqlConnection& db, const std::string& table) {
  auto columns = vt::require(db.FieldSchema(table), "The columns of the table " + table +
                                                        " cannot be listed: " + db.errorMessage());
  for (; !columns->atEnd(); columns->moveNext()) {
    if (vt::equalsIgnoreCase(columns->text("ColumnName"), "AmazonUserRating")) {
      return true;
    }
  }
  return false;
}

}  // namespace

namespace vt {

ConnectionStep::ConnectionStep(ExportSurface& surface) : surface_(surface) {}

bool ConnectionStep::ConnectToDB() {
  if (modMain::mysqlPortAsWritten) {
    showConnectionFailed(surface_, "Port \"" + *modMain::mysqlPortAsWritten +
                                       "\" is not a whole number from 0 to 65535");
    return false;
  }
  if (modMain::mysqlPort == 0) {
    modMain::mysqlPort = 3306;
  }
  MySqlConnection& db = modMain::mysql();
  giveSettings(db, modMain::mysqlDBName);

  if (db.Connect()) {
    if (!TableExists(modMain::mysqlTable)) {
      if (!surface_.dialogs().askYesNo(
              "The specified table does not exist. Do you want to try to create it?") ||
          !CreateTable(modMain::mysqlTable)) {
        return false;
      }
    } else if (!hasCurrentLayout(db, modMain::mysqlTable) &&
               surface_.dialogs().askYesNo("Your database needs to be upgraded to support the "
                                           "new version. OK to proceed?") &&
               !UpgradeDB()) {
      return false;
    }
    // Also right after the titles table was created or upgraded: a database that an
    // administrator made empty would otherwise lose this run's shelves and borrowers.
    createMissingSideTables();
    return true;
  }

  if (db.errorCode() == kNoSuchDatabase) {
    if (!surface_.dialogs().askYesNo(
            "The database does not exist. Do you want to try to create it?")) {
      // Worded and spaced exactly so: the message as users know it.
      surface_.dialogs().showMessage("Not database will be created.  Exiting.");
      return false;
    }
    // After a failed CREATE DATABASE the connection may still be on the server's own "mysql"
    // database; the side tables belong in the export's database, so they wait for a good one.
    if (!CreateDatabase()) {
      return false;
    }
    const bool shelves = CreateShelvesTable();
    const bool shelfTitles = CreateShelfTitlesTable();
    const bool borrowers = CreateBorrowersTable();
    const bool loans = CreateLoansTable();
    if (shelves && shelfTitles) {
      modMain::blExportShelves = true;
    }
    if (borrowers && loans) {
      modMain::blExportLoans = true;
    }
    return true;
  }

  showConnectionFailed(surface_, db.errorMessage());
  return false;
}

void ConnectionStep::createMissingSideTables() {
  // Each missing side table is created, in this order; each creation reports its own failure
  // and the export goes on. Creating one table changes nothing about whether another exists.
  const std::pair<const char*, bool (ConnectionStep::*)()> sideTables[] = {
      {"shelves", &ConnectionStep::CreateShelvesTable},
      {"shelftitles", &ConnectionStep::CreateShelfTitlesTable},
      {"borrowers", &ConnectionStep::CreateBorrowersTable},
      {"loans", &ConnectionStep::CreateLoansTable},
  };
  for (const auto& [table, create] : sideTables) {
    if (!TableExists(table)) {
      (this->*create)();
    }
  }
}

// The name is compared with "=", not LIKE, so "%", "_" and a backslash in it are plain characters,
// in every SQL mode. The server compares it as it compares table names, and reports the name as
// it keeps it: in lower case where it ignores letter case, which the comparison below allows.
bool ConnectionStep::TableExists(const std::string& name) {
  MySqlConnection& db = modMain::mysql();
  auto tables = require(
      db.Select("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()"
                " AND TABLE_NAME = '" +
                db.escape(name) + "'"),
      "The tables of the database cannot be listed: " + db.errorMessage());
  if (tables->atEnd()) {
    return false;
  }
  return toUpper(tables->textAt(1)) == toUpper(name);
}

bool ConnectionStep::CreateDatabase() {
  MySqlConnection& db = modMain::mysql();
  giveSettings(db, "mysql");
  if (!db.Connect()) {
    surface_.dialogs().showMessage("Unable to create database.  " + db.errorMessage());
    return false;
  }
  db.Execute(schema::createDatabase(modMain::mysqlDBName));
  db.Commit();
  if (db.error()) {
    surface_.dialogs().showMessage("Unable to create database.  " + db.errorMessage());
    return false;
  }
  showStatus(surface_, "Status:  Database created OK.");  // two blanks, as the caption reads

  db.Close();
  giveSettings(db, modMain::mysqlDBName);
  if (!db.Connect()) {
    surface_.dialogs().showMessage("Unable to connect to the new database.  " + db.errorMessage());
    return false;
  }
  // A full stop here and a colon in CreateTable: the two messages read differently, as users
  // know them.
  return createStep(surface_, schema::createTitlesTable(modMain::mysqlDBName, modMain::mysqlTable),
                    "Unable to create table.  ", "Status: Titles table created OK.");
}

bool ConnectionStep::CreateTable(const std::string& name) {
  return createStep(surface_, schema::createTitlesTable(modMain::mysqlDBName, name),
                    "Unable to create table:  ", "Status: Titles table created OK.");
}

bool ConnectionStep::UpgradeDB() {
  MySqlConnection& db = modMain::mysql();
  db.Execute(schema::upgradeTitlesTable(modMain::mysqlDBName, modMain::mysqlTable));
  if (db.error()) {
    surface_.dialogs().showMessage("Unable to update table:  " + db.errorMessage());
    return false;
  }
  db.Commit();
  showStatus(surface_, "Status: Titles table altered OK.");
  return true;
}

bool ConnectionStep::CreateShelvesTable() {
  return createStep(surface_, schema::kCreateShelves,
                    "Unable to create shelves table:  ", "Status: Shelves table created OK.");
}

bool ConnectionStep::CreateShelfTitlesTable() {
  return createStep(surface_, schema::kCreateShelfTitles, "Unable to create shelftitles table:  ",
                    "Status: Shelftitles table created OK.");
}

bool ConnectionStep::CreateLoansTable() {
  return createStep(surface_, schema::kCreateLoans,
                    "Unable to create loans table:  ", "Status: Loans table created OK.");
}

bool ConnectionStep::CreateBorrowersTable() {
  return createStep(surface_, schema::kCreateBorrowers,
                    "Unable to create borrowers table:  ", "Status: Borrowers table created OK.");
}

}  // namespace vt
