/*
 * Checks the text that Make Script writes, line by line. Values pass through escapeValue, which
 * writes them as MySQL reads string literals, and table and database names have their backquotes
 * doubled. So the value and name rules are tested once directly and then again inside the shelf,
 * loan and title lines. The schema lines are compared word for word, spacing included.
 */
#include "export/ScriptStatements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace vt::script;

// Quotes are doubled rather than backslashed. A backslash is doubled, and newline, carriage
// return, NUL and Ctrl-Z become two-character escapes. Every other byte passes through unchanged,
// including %, double quotes, backticks and bytes of 0x80 or more. Each byte is handled on its
// own, so a backslash then a quote gives a doubled backslash then a doubled quote.
TEST(ScriptStatementsTest, EscapesValuesAsMySqlReadsStringLiterals) {
  struct Case {
    std::string value;
    std::string escaped;
  };
  // The NUL case is built with an explicit length of 8; a plain literal would end the std::string
  // at the NUL.
  const std::vector<Case> cases = {
      {"", ""},
      {"plain text, 100% (ok)", "plain text, 100% (ok)"},
      {"O'Brien", "O''Brien"},
      {"''", "''''"},
      {R"(C:\path\)", R"(C:\\path\\)"},
      {"two\nlines", R"(two\nlines)"},
      {"dos\r\nline", R"(dos\r\nline)"},
      {std::string("nul\0byte", 8), R"(nul\0byte)"},
      {"ctrl\x1aZ", R"(ctrl\ZZ)"},
      {R"(\')", R"(\\'')"},
      {"Café Ñandú ß", "Café Ñandú ß"},
      {"emoji \xF0\x9F\x93\x9A and \"double\" quotes `ticks`",
       "emoji \xF0\x9F\x93\x9A and \"double\" quotes `ticks`"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(escapeValue(c.value), c.escaped) << c.value;
  }
}

// A client in gbk, big5, sjis or cp932 takes a byte of 0x80 or more and the backslash after it
// for one character. Every escape right after such a byte begins a new literal; other text, and
// escapes after any other byte, stay as they were.
TEST(ScriptStatementsTest, AnEscapeAfterAByteOf0x80OrMoreBeginsANewLiteral) {
  struct Case {
    std::string value;
    std::string escaped;
  };
  // A break is "' '": the literal closes, a space follows, and a new literal opens, which MySQL
  // joins back into one string. Take a byte of 0x80 or more followed by a backslash: the high
  // bytes are kept, then the break, then the doubled backslash. Two backslashes give only one
  // break, because the second follows a backslash. A quote after a high byte is only doubled.
  const std::vector<Case> cases = {
      {"\xE2\x82\xAC\\", "\xE2\x82\xAC' '\\\\"},                          // "€\"
      {"\xC5\x81\\! touch MARKER #", "\xC5\x81' '\\\\! touch MARKER #"},  // "Ł\! ..."
      {"\xE2\x82\xAC\\'\xE2\x82\xAC\\! touch MARKER #",
       "\xE2\x82\xAC' '\\\\''\xE2\x82\xAC' '\\\\! touch MARKER #"},
      {"\xE8\xA1\xA8\\\\", "\xE8\xA1\xA8' '\\\\\\\\"},  // two backslashes: one break
      {"\xC3\xA9\n", "\xC3\xA9' '\\n"},
      {"\xC3\xA9\r", "\xC3\xA9' '\\r"},
      {std::string("\xC3\xA9\0", 3), "\xC3\xA9' '\\0"},
      {"\xC3\xA9\x1a", "\xC3\xA9' '\\Z"},
      {"\xF0\x9F\x93\x9A\\", "\xF0\x9F\x93\x9A' '\\\\"},
      // No break: a quote after such a byte, an escape after any other byte, and text alone.
      {"\xE2\x82\xAC'", "\xE2\x82\xAC''"},
      {"\\\xE2\x82\xAC", "\\\\\xE2\x82\xAC"},
      {"\xE2\x82\xAC \\", "\xE2\x82\xAC \\\\"},
      {"\xE8\xA1\xA8 \xE2\x82\xAC", "\xE8\xA1\xA8 \xE2\x82\xAC"},
  };
  for (const Case& c : cases) {
    // PrintToString shows the high bytes and NULs in readable form when a case fails.
    EXPECT_EQ(escapeValue(c.value), c.escaped) << testing::PrintToString(c.value);
  }

  // The same in every kind of line.
  MediaItem title;
  // The title's value must appear between commas in the insert, split in the same way.
  title.Title = "\xE2\x82\xAC\\";
  EXPECT_NE(titleLine("titles", title).find(",'\xE2\x82\xAC' '\\\\',"), std::string::npos);
  // Both escaped fields of a shelf line break the same way, one ending in a backslash and one in a
  // newline.
  EXPECT_EQ(shelfLine("\xE2\x82\xAC\\", "S\xC3\xA9\n"),
            "insert into `shelves` (ID,shelfname,uuid)  values (NULL,'\xE2\x82\xAC' "
            "'\\\\','S\xC3\xA9' '\\n');");
  EXPECT_EQ(loansDeleteLine("\xC3\xA9\\"),
            "delete from `loans` where borrowerid='\xC3\xA9' '\\\\';");
}

// The first two lines make the session read utf8mb4 and drop NO_BACKSLASH_ESCAPES and
// EMPTY_STRING_IS_NULL from sql_mode, so escapes and empty strings are read the way escapeValue
// writes them. For example, "A,NO_BACKSLASH_ESCAPES" is wrapped to ",A,NO_BACKSLASH_ESCAPES,",
// replaced down to ",A," and trimmed to "A".
TEST(ScriptStatementsTest, SchemaIsNineLinesWithTheScriptsOwnSpacing) {
  const std::vector<std::string> expected = {
      "SET NAMES utf8mb4;",
      "SET SESSION sql_mode=TRIM(BOTH ',' FROM REPLACE(REPLACE(CONCAT(',',@@sql_mode,','),"
      "',NO_BACKSLASH_ESCAPES,',','),',EMPTY_STRING_IS_NULL,',','));",
      "CREATE DATABASE IF NOT EXISTS `library` CHARACTER SET utf8mb4 COLLATE "
      "utf8mb4_general_ci;",
      "USE `library`;",
      "CREATE TABLE IF NOT EXISTS `library`.`titles` (`ID` INT NOT NULL AUTO_INCREMENT PRIMARY "
      "KEY,`ASIN` VARCHAR(50),`Author` VARCHAR(255),`Categories` VARCHAR(255),`Comments` "
      "VARCHAR(255),`Director` VARCHAR(255) ,`Features` VARCHAR(255),`UPC` "
      "VARCHAR(50),`ListPrice` VARCHAR(50) ,`MediumImageURL` VARCHAR(255),`SmallImageURL` "
      "VARCHAR(255),`LargeImageURL` VARCHAR(255) ,`NumberOfItems` VARCHAR(50) ,`Publisher` "
      "VARCHAR(100) ,`Rating` VARCHAR(50) ,`ReleaseDate` VARCHAR(20) ,`RunningTime` VARCHAR(10) "
      ",`Stars` VARCHAR(255) ,`TheatricalReleaseDate` VARCHAR(20) ,`Title` VARCHAR(255) ,`URL` "
      "VARCHAR(255) ,`UUID` VARCHAR(50) ,`Description` TEXT ,`Platform` VARCHAR(50) "
      ",`myInfoAssociatedURL` VARCHAR(255) ,`myInfoCondition` VARCHAR(50) ,`myInfoLocation` "
      "VARCHAR(100) ,`myInfoNotes` VARCHAR(255) ,`myInfoOwner` VARCHAR(50) ,`myInfoPlayedOrRead` "
      "VARCHAR(5) ,`myInfoPurchaseDate` VARCHAR(20) ,`myInfoPurchasePrice` VARCHAR(20) "
      ",`myInfoRating` VARCHAR(5) ,`AmazonUserRating` VARCHAR(5) ,`CurrentPrice` VARCHAR(10) "
      ",`systemCreated` VARCHAR(20) ,`MediaType` VARCHAR(10) NOT NULL) COMMENT =  'Created by "
      "Velumtide' CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;",
      "CREATE TABLE IF NOT EXISTS `shelves` (`id` int(11) NOT NULL auto_increment,`shelfname` "
      "varchar(255) default NULL,`uuid` varchar(50) default NULL,PRIMARY KEY  (`id`)) "
      "COMMENT='Created by Velumtide' CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;",
      "CREATE TABLE IF NOT EXISTS `shelftitles` (`shelfuuid` varchar(50) default NULL,`shelfid` "
      "int(11) default NULL,`titleuuid` varchar(50) default NULL,KEY `IDX1` "
      "(`shelfuuid`,`titleuuid`)) COMMENT='Created by Velumtide' CHARACTER SET utf8mb4 COLLATE "
      "utf8mb4_general_ci;",
      "CREATE TABLE IF NOT EXISTS `borrowers` (`id` int(11) NOT NULL auto_increment PRIMARY "
      "KEY,`abuniqueid` varchar(100) NOT NULL default '',`firstname` varchar(100) NOT NULL "
      "default '',`lastname` varchar(100) NOT NULL default '') COMMENT='Created by Velumtide' "
      "CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;",
      "CREATE TABLE IF NOT EXISTS `loans` (`id` int(11) NOT NULL auto_increment PRIMARY "
      "KEY,`borrowerid` varchar(100) NOT NULL default '',`mediauuid` varchar(50) NOT NULL "
      "default '',`duedate` varchar(32) NOT NULL default '') COMMENT='Created by Velumtide' "
      "CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;",
  };
  // The database name goes into CREATE DATABASE, USE and the qualified titles table. The table
  // name is used only for that table; the other four tables have fixed names.
  EXPECT_EQ(schemaLines("library", "titles"), expected);
}

TEST(ScriptStatementsTest, NamesHaveTheirBackquotesDoubled) {
  // A backquote in a name is doubled inside the backquotes, so my`db becomes `my``db`.
  const auto lines = schemaLines("my`db", "ti`tles");
  EXPECT_EQ(lines[2],
            "CREATE DATABASE IF NOT EXISTS `my``db` CHARACTER SET utf8mb4 COLLATE "
            "utf8mb4_general_ci;");
  EXPECT_EQ(lines[3], "USE `my``db`;");
  // An rfind from position 0 that returns 0 is a prefix check; only the start of the long CREATE
  // TABLE line is compared.
  EXPECT_EQ(lines[4].rfind("CREATE TABLE IF NOT EXISTS `my``db`.`ti``tles` (`ID` INT", 0), 0u);
  EXPECT_EQ(titleLine("ti`tles", MediaItem()).rfind("insert into `ti``tles` (ID,asin,", 0), 0u);
}

// Only a byte of 0x80 or more right before a backquote of the quoted name is misread; non-ASCII
// characters elsewhere, and backslashes anywhere, are not.
TEST(ScriptStatementsTest, ANameReadsAlikeUnlessANonAsciiCharacterMeetsABackquote) {
  struct Case {
    std::string name;
    bool readsAlike;
  };
  // A name is false exactly when a byte of 0x80 or more directly precedes a backquote. The closing
  // backquote counts, so a name ending in such a byte is false, while one followed by an ASCII
  // letter is true. Backquotes in the name after ASCII bytes are harmless.
  const std::vector<Case> cases = {
      {"titles", true},
      {"\xE8\xA1\xA8s", true},               // 表s
      {"\xE8\xA1\xA8 \xE8\xA1\xA8_", true},  // 表 表_
      {"`\xE8\xA1\xA8s`s`", true},
      {"\xE8\xA1\xA8\\s", true},  // a backslash is nothing between backquotes
      {"s\xE8\xA1\xA8\\", true},
      {"\xE8\xA1\xA8", false},
      {"titles \xC5\x81", false},  // Ł
      {"\xC3\xA9`s", false},       // é
      {"s`\xF0\x9F\x98\x80``s", false},
      {"\xE6\x9C\xAC`\\! touch /tmp/x #", false},  // 本
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nameReadsAlikeInEveryClient(c.name), c.readsAlike) << c.name;
  }
}

// Fields left unset, such as comments, the image URLs and url, come out as empty literals.
TEST(ScriptStatementsTest, TitleLineHoldsTheThirtyTwoValuesInColumnOrder) {
  MediaItem v;
  v.ASIN = "B000ASIN";
  v.Author = "Ann O'Hara\nBob \\ Roe";
  v.Categories = "Fiction\nClassics";
  v.Features = "Hardcover";
  v.UPC = "9780000000001";
  v.ListPrice = "$12.50";
  v.NumberOfItems = "1";
  v.Publisher = "Pub's";
  v.Rating = "PG";
  v.ReleaseDate = "2004-05-01";
  v.Title = "It's a Title";
  v.uuid = "UUID-1";
  v.systemCreated = "2008-05-09 04:26:40";
  v.Description = "<p>One\r\nTwo</p>";
  v.Platform = "Mac";
  v.myInfoAssociatedURL = "http://x/?a='b'";
  v.myInfoCondition = "Good";
  v.myInfoLocation = "Attic";
  v.myInfoNotes = "note";
  v.myInfoOwner = "Me";
  v.myInfoPlayedOrRead = "1";
  v.myInfoPurchaseDate = "2005-01-01";
  v.myInfoPurchasePrice = "$1";
  v.myInfoRating = "4";
  v.AmazonUserRating = "4.5";
  v.CurrentPrice = "$3'";
  v.MediaType = "Book";
  // Neither the columns that only Load reads nor what is no column goes into the line.
  v.ID = 7;
  v.Director = v.Stars = v.RunningTime = v.TheatricalReleaseDate = "not written";
  v.CoverImage = v.a_errormessage = "not written";
  EXPECT_EQ(titleLine("titles", v),
            "insert into `titles` (ID,asin,author,categories,comments,features,upc,listprice,"
            "mediumimageurl,smallimageurl,largeimageurl,numberofitems,publisher,rating,"
            "releasedate,title,url,uuid,systemCreated,description,Platform,myInfoAssociatedURL,"
            "myInfoCondition,myInfoLocation,myInfoNotes,myInfoOwner,myInfoPlayedOrRead,"
            "myInfoPurchaseDate,myInfoPurchasePrice,myInfoRating,AmazonUserRating,CurrentPrice,"
            "mediatype) values (NULL,'B000ASIN','Ann O''Hara\\nBob \\\\ Roe','Fiction\\nClassics',"
            "'','Hardcover','9780000000001','$12.50','','','','1','Pub''s','PG','2004-05-01',"
            "'It''s a Title','','UUID-1','2008-05-09 04:26:40','<p>One\\r\\nTwo</p>','Mac',"
            "'http://x/?a=''b''','Good','Attic','note','Me','1','2005-01-01','$1','4','4.5',"
            "'$3''','Book');");
}

TEST(ScriptStatementsTest, ShelfBorrowerAndLoanLines) {
  // The two spaces before "values" are part of the expected output.
  EXPECT_EQ(shelfLine("Kid's Room", "S-1"),
            "insert into `shelves` (ID,shelfname,uuid)  values (NULL,'Kid''s Room','S-1');");
  // shelfid is written as NULL; kShelfKeysUpdate fills it later by matching shelftitles.shelfuuid
  // to shelves.uuid.
  EXPECT_EQ(shelfEntryLine("S-1", "T-1"),
            "INSERT INTO `shelftitles` (shelfid, shelfuuid, titleuuid) VALUES "
            "(NULL,'S-1','T-1');");
  EXPECT_STREQ(kShelfKeysUpdate,
               "UPDATE shelftitles, shelves set shelftitles.shelfid=shelves.id where "
               "shelftitles.shelfuuid = shelves.uuid;");
  // Non-ASCII names pass through unescaped; only the quote in the last name is doubled.
  EXPECT_EQ(borrowerLine("AB:1", "Seán", "O'Brien"),
            "insert into `borrowers` (ID, abuniqueID, firstname, lastname) values "
            "(NULL,'AB:1','Seán','O''Brien');");
  EXPECT_EQ(loansDeleteLine("AB'1"), "delete from `loans` where borrowerid='AB''1';");
  // A loan line has no ID column, and the due date is written as given.
  EXPECT_EQ(loanLine("AB:1", "42", "2009-01-02 10:00:00 +0100"),
            "INSERT INTO `loans` (borrowerid, mediauuid, duedate) VALUES "
            "('AB:1','42','2009-01-02 10:00:00 +0100');");
}

TEST(ScriptStatementsTest, EveryLineStaysOneLine) {
  MediaItem v;
  v.Title = "a\nb\rc";
  // The length of 3 keeps the NUL in the value, so its escape is tested.
  v.Author = std::string("x\0y", 3);
  const std::vector<std::string> lines = {
      titleLine("t", v),          shelfLine("a\nb", "c\r"),
      shelfEntryLine("\n", "\n"), borrowerLine("\n", "\r", "\n"),
      loansDeleteLine("\n"),      loanLine("\n", "\r", "\n")};
  for (const std::string& line : lines) {
    // The search set holds LF, CR and NUL, with the explicit length keeping the NUL. Since every
    // builder escapes all three, no statement can span two lines of the script.
    EXPECT_EQ(line.find_first_of(std::string("\n\r\0", 3)), std::string::npos) << line;
  }
}

}  // namespace
