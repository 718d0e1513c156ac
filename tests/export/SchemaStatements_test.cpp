// Every schema statement, character for character: the fixed texts, odd blanks included, with
// the utf8mb4 character set for the database and every table, the wider due date and doubled
// backquotes in names.
#include "export/SchemaStatements.h"

#include <gtest/gtest.h>

namespace vt::schema {
namespace {

// Each case pairs what a builder returns with the exact text expected. Only createDatabase,
// createTitlesTable and upgradeTitlesTable take names and quote them; the four table constants are
// fixed texts. So the titles table is qualified as `dl`.`titles`, while the shelves, shelftitles,
// borrowers and loans statements name their table alone and depend on a database already being
// selected.
TEST(SchemaStatementsTest, EveryStatementCharacterForCharacter) {
  // Every builder runs while this array is built, before any comparison. The quoting cases trace
  // how each backquote in a name is doubled: "a`b" becomes `a``b`, and "d`l" with "t`s" becomes
  // `d``l`.`t``s`. The upgrade statement adds 14 columns, from Description to systemCreated, all
  // NULL. These are the columns that follow UUID in the create statement, except MediaType.
  const std::pair<std::string, std::string> cases[] = {
      {createDatabase("dl"),
       "CREATE DATABASE IF NOT EXISTS `dl` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;"},
      {createDatabase("a`b"),
       "CREATE DATABASE IF NOT EXISTS `a``b` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;"},
      {createTitlesTable("dl", "titles"),
       "CREATE TABLE IF NOT EXISTS `dl`.`titles` (`ID` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,"
       "`ASIN` VARCHAR(50),`Author` VARCHAR(255),`Categories` VARCHAR(255),`Comments` "
       "VARCHAR(255),`Director` VARCHAR(255) ,`Features` VARCHAR(255),`UPC` VARCHAR(50),"
       "`ListPrice` VARCHAR(50) ,`MediumImageURL` VARCHAR(255),`SmallImageURL` VARCHAR(255),"
       "`LargeImageURL` VARCHAR(255) ,`NumberOfItems` VARCHAR(50) ,`Publisher` VARCHAR(100) ,"
       "`Rating` VARCHAR(50) ,`ReleaseDate` VARCHAR(20) ,`RunningTime` VARCHAR(10) ,`Stars` "
       "VARCHAR(255) ,`TheatricalReleaseDate` VARCHAR(20) ,`Title` VARCHAR(255) ,`URL` "
       "VARCHAR(255) ,`UUID` VARCHAR(50) ,`Description` TEXT ,`Platform` VARCHAR(50) ,"
       "`myInfoAssociatedURL` VARCHAR(255) ,`myInfoCondition` VARCHAR(50) ,`myInfoLocation` "
       "VARCHAR(100) ,`myInfoNotes` VARCHAR(255) ,`myInfoOwner` VARCHAR(50) ,"
       "`myInfoPlayedOrRead` VARCHAR(5) ,`myInfoPurchaseDate` VARCHAR(20) ,"
       "`myInfoPurchasePrice` VARCHAR(20) ,`myInfoRating` VARCHAR(5) ,`AmazonUserRating` "
       "VARCHAR(5) ,`CurrentPrice` VARCHAR(10) ,`systemCreated` VARCHAR(20) ,`MediaType` "
       "VARCHAR(10) NOT NULL) COMMENT =  'Created by Velumtide' CHARACTER SET utf8mb4 COLLATE "
       "utf8mb4_general_ci;"},
      {upgradeTitlesTable("d`l", "t`s"),
       "ALTER TABLE `d``l`.`t``s` ADD `Description` TEXT NULL, ADD `Platform` VARCHAR(50) NULL,"
       " ADD `myInfoAssociatedURL` VARCHAR(255)  NULL, ADD `myInfoCondition` VARCHAR(50)  NULL,"
       " ADD `myInfoLocation` VARCHAR(100)  NULL, ADD `myInfoNotes` VARCHAR(255)  NULL, ADD "
       "`myInfoOwner` VARCHAR(50) NULL, ADD `myInfoPlayedOrRead` VARCHAR(5) NULL , ADD "
       "`myInfoPurchaseDate` VARCHAR(20)  NULL, ADD `myInfoPurchasePrice` VARCHAR(20)  NULL, "
       "ADD `myInfoRating` VARCHAR(5)  NULL, ADD `AmazonUserRating` VARCHAR(5)  NULL, ADD "
       "`CurrentPrice` VARCHAR(10)  NULL, ADD `systemCreated` VARCHAR(20)  NULL;"},
      {kCreateShelves,
       "CREATE TABLE IF NOT EXISTS `shelves` (`id` int(11) NOT NULL auto_increment,`shelfname` "
       "varchar(255) default NULL,`uuid` varchar(50) default NULL,PRIMARY KEY  (`id`))  "
       "COMMENT =  'Created by Velumtide' CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;"},
      {kCreateShelfTitles,
       "CREATE TABLE IF NOT EXISTS `shelftitles` (`shelfuuid` varchar(50) default NULL,`shelfid` "
       "int(11) default NULL,`titleuuid` varchar(50) default NULL, KEY `IDX1` "
       "(`shelfuuid`,`titleuuid`))  COMMENT =  'Created by Velumtide' CHARACTER SET utf8mb4 "
       "COLLATE utf8mb4_general_ci;"},
      {kCreateBorrowers,
       "CREATE TABLE IF NOT EXISTS `borrowers` (`id` int(11) NOT NULL auto_increment PRIMARY "
       "KEY,`abuniqueid` varchar(100) NOT NULL default '',`firstname` varchar(100) NOT NULL "
       "default '',`lastname` varchar(100) NOT NULL default '' ) COMMENT='Created by Velumtide' "
       "CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;"},
      {kCreateLoans,
       "CREATE TABLE IF NOT EXISTS `loans` (`id` int(11) NOT NULL auto_increment PRIMARY "
       "KEY,`borrowerid` varchar(100) NOT NULL default '',`mediauuid` varchar(50) NOT NULL "
       "default '',`duedate` varchar(32) NOT NULL default '') COMMENT='Created by Velumtide' "
       "CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;"},
  };
  // EXPECT_EQ rather than ASSERT_EQ, so one differing statement does not stop the loop. Every
  // mismatch is reported, each with both full strings printed.
  for (const auto& [statement, expected] : cases) {
    // The whole strings are compared, so a single added or dropped blank makes this fail. Examples
    // are the two spaces in "PRIMARY KEY  (`id`)" and in "COMMENT =  '", or the space before the
    // comma after `Director` VARCHAR(255).
    EXPECT_EQ(statement, expected);
  }
}

}  // namespace
}  // namespace vt::schema
