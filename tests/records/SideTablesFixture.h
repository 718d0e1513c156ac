#pragma once

#include <string>

#include "records/modMain.h"
#include "support/ExportConnectionFixture.h"

namespace vt::test {

// The four side tables as the export creates them; duedate holds the store's full due dates.
inline constexpr const char* kCreateShelves =
    "CREATE TABLE IF NOT EXISTS `shelves` (`id` int(11) NOT NULL auto_increment,`shelfname` "
    "varchar(255) default NULL,`uuid` varchar(50) default NULL,PRIMARY KEY  (`id`))  COMMENT =  "
    "'Created by Velumtide';";
inline constexpr const char* kCreateShelfTitles =
    "CREATE TABLE IF NOT EXISTS `shelftitles` (`shelfuuid` varchar(50) default NULL,`shelfid` "
    "int(11) default NULL,`titleuuid` varchar(50) default NULL, KEY `IDX1` "
    "(`shelfuuid`,`titleuuid`))  COMMENT =  'Created by Velumtide';";
inline constexpr const char* kCreateBorrowers =
    "CREATE TABLE IF NOT EXISTS `borrowers` (`id` int(11) NOT NULL auto_increment PRIMARY "
    "KEY,`abuniqueid` varchar(100) NOT NULL default '',`firstname` varchar(100) NOT NULL default "
    "'',`lastname` varchar(100) NOT NULL default '' ) COMMENT='Created by Velumtide';";
inline constexpr const char* kCreateLoans =
    "CREATE TABLE IF NOT EXISTS `loans` (`id` int(11) NOT NULL auto_increment PRIMARY "
    "KEY,`borrowerid` varchar(100) NOT NULL default '',`mediauuid` varchar(50) NOT NULL default "
    "'',`duedate` varchar(32) NOT NULL default '') COMMENT='Created by Velumtide';";

// A database of its own with the four side tables, connected as the export's connection.
class SideTablesTest : public ExportConnectionFixture {
 protected:
  void createTables(const TestDatabase& database) override {
    for (const char* statement :
         {kCreateShelves, kCreateShelfTitles, kCreateBorrowers, kCreateLoans}) {
      database.exec(statement);
    }
  }

  // The export's connection does not autocommit; the checks read on connections of their own.
  static void commit() { modMain::mysql().Commit(); }

  // A trigger that refuses every statement of one kind on a table with the given message.
  void refuse(const std::string& table, const std::string& event,
              const std::string& message) const {
    db().exec("CREATE TRIGGER refuse_" + table + " BEFORE " + event + " ON `" + table +
              "` FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = '" + message + "'");
  }
};

}  // namespace vt::test
