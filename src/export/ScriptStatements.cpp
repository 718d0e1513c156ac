#include "export/ScriptStatements.h"

#include "records/MySqlConnection.h"

namespace vt::script {

namespace {

std::string quotedName(std::string_view name) {
  return MySqlConnection::escapeName(name);
}

// Appends the value escaped; the common value has nothing to escape and is copied whole.
void appendEscaped(std::string& out, std::string_view value) {
  static constexpr char kSpecial[] = {'\\', '\'', '\0', '\n', '\r', '\x1a'};
  const std::string_view special(kSpecial, sizeof kSpecial);
  std::size_t start = 0;
  for (std::size_t at = value.find_first_of(special); at != std::string_view::npos;
       at = value.find_first_of(special, start)) {
    out.append(value, start, at - start);
    switch (value[at]) {
      case '\\':
        out += "\\\\";
        break;
      case '\'':
        out += "''";
        break;
      case '\0':
        out += "\\0";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += "\\Z";
        break;
    }
    start = at + 1;
  }
  out.append(value, start, std::string_view::npos);
}

// The titles table, the same text as Export to DB sends to create it.
constexpr const char* kTitlesColumns =
    "`ID` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,"
    "`ASIN` VARCHAR(50),"
    "`Author` VARCHAR(255),"
    "`Categories` VARCHAR(255),"
    "`Comments` VARCHAR(255),"
    "`Director` VARCHAR(255) ,"
    "`Features` VARCHAR(255),"
    "`UPC` VARCHAR(50),"
    "`ListPrice` VARCHAR(50) ,"
    "`MediumImageURL` VARCHAR(255),"
    "`SmallImageURL` VARCHAR(255),"
    "`LargeImageURL` VARCHAR(255) ,"
    "`NumberOfItems` VARCHAR(50) ,"
    "`Publisher` VARCHAR(100) ,"
    "`Rating` VARCHAR(50) ,"
    "`ReleaseDate` VARCHAR(20) ,"
    "`RunningTime` VARCHAR(10) ,"
    "`Stars` VARCHAR(255) ,"
    "`TheatricalReleaseDate` VARCHAR(20) ,"
    "`Title` VARCHAR(255) ,"
    "`URL` VARCHAR(255) ,"
    "`UUID` VARCHAR(50) ,"
    "`Description` TEXT ,"
    "`Platform` VARCHAR(50) ,"
    "`myInfoAssociatedURL` VARCHAR(255) ,"
    "`myInfoCondition` VARCHAR(50) ,"
    "`myInfoLocation` VARCHAR(100) ,"
    "`myInfoNotes` VARCHAR(255) ,"
    "`myInfoOwner` VARCHAR(50) ,"
    "`myInfoPlayedOrRead` VARCHAR(5) ,"
    "`myInfoPurchaseDate` VARCHAR(20) ,"
    "`myInfoPurchasePrice` VARCHAR(20) ,"
    "`myInfoRating` VARCHAR(5) ,"
    "`AmazonUserRating` VARCHAR(5) ,"
    "`CurrentPrice` VARCHAR(10) ,"
    "`systemCreated` VARCHAR(20) ,"
    "`MediaType` VARCHAR(10) NOT NULL) COMMENT =  'Created by Velumtide';";

constexpr const char* kTitlesInsertHead =
    "(ID,asin,author,categories,comments,features,upc,listprice,mediumimageurl,smallimageurl,"
    "largeimageurl,numberofitems,publisher,rating,releasedate,title,url,uuid,systemCreated,"
    "description,Platform,myInfoAssociatedURL,myInfoCondition,myInfoLocation,myInfoNotes,"
    "myInfoOwner,myInfoPlayedOrRead,myInfoPurchaseDate,myInfoPurchasePrice,myInfoRating,"
    "AmazonUserRating,CurrentPrice,mediatype) values (NULL,'";

}  // namespace

std::string escapeValue(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  appendEscaped(out, value);
  return out;
}

std::vector<std::string> schemaLines(const std::string& database, const std::string& titlesTable) {
  const std::string db = quotedName(database);
  return {
      "SET NAMES utf8mb4;",
      "CREATE DATABASE IF NOT EXISTS `" + db +
          "` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;",
      "USE `" + db + "`;",
      "CREATE TABLE IF NOT EXISTS `" + db + "`.`" + quotedName(titlesTable) + "` (" +
          kTitlesColumns,
      "CREATE TABLE IF NOT EXISTS `shelves` (`id` int(11) NOT NULL auto_increment,`shelfname` "
      "varchar(255) default NULL,`uuid` varchar(50) default NULL,PRIMARY KEY  (`id`)) "
      "COMMENT='Created by Velumtide';",
      "CREATE TABLE IF NOT EXISTS `shelftitles` (`shelfuuid` varchar(50) default NULL,`shelfid` "
      "int(11) default NULL,`titleuuid` varchar(50) default NULL,KEY `IDX1` "
      "(`shelfuuid`,`titleuuid`)) COMMENT='Created by Velumtide';",
      "CREATE TABLE IF NOT EXISTS `borrowers` (`id` int(11) NOT NULL auto_increment PRIMARY "
      "KEY,`abuniqueid` varchar(100) NOT NULL default '',`firstname` varchar(100) NOT NULL "
      "default '',`lastname` varchar(100) NOT NULL default '') COMMENT='Created by Velumtide';",
      // Store due dates are longer than ten characters.
      "CREATE TABLE IF NOT EXISTS `loans` (`id` int(11) NOT NULL auto_increment PRIMARY "
      "KEY,`borrowerid` varchar(100) NOT NULL default '',`mediauuid` varchar(50) NOT NULL "
      "default '',`duedate` varchar(32) NOT NULL default '') COMMENT='Created by Velumtide';",
  };
}

std::string titleLine(const std::string& titlesTable, const TitleValues& v) {
  const std::string* const values[] = {
      &v.asin,
      &v.author,
      &v.categories,
      &v.comments,
      &v.features,
      &v.upc,
      &v.listprice,
      &v.mediumimageurl,
      &v.smallimageurl,
      &v.largeimageurl,
      &v.numberofitems,
      &v.publisher,
      &v.rating,
      &v.releasedate,
      &v.title,
      &v.url,
      &v.uuid,
      &v.systemCreated,
      &v.description,
      &v.Platform,
      &v.myInfoAssociatedURL,
      &v.myInfoCondition,
      &v.myInfoLocation,
      &v.myInfoNotes,
      &v.myInfoOwner,
      &v.myInfoPlayedOrRead,
      &v.myInfoPurchaseDate,
      &v.myInfoPurchasePrice,
      &v.myInfoRating,
      &v.AmazonUserRating,
      &v.CurrentPrice,
      &v.mediatype,
  };
  std::size_t size = 600 + titlesTable.size();
  for (const std::string* value : values) {
    size += value->size() + 3;
  }
  std::string line;
  line.reserve(size);
  line += "insert into `";
  line += quotedName(titlesTable);
  line += "` ";
  line += kTitlesInsertHead;
  bool first = true;
  for (const std::string* value : values) {
    if (!first) {
      line += "','";
    }
    first = false;
    appendEscaped(line, *value);
  }
  line += "');";
  return line;
}

const char* const kShelfKeysUpdate =
    "UPDATE shelftitles, shelves set shelftitles.shelfid=shelves.id where shelftitles.shelfuuid "
    "= shelves.uuid;";

std::string shelfLine(const std::string& shelfName, const std::string& shelfUuid) {
  return "insert into `shelves` (ID,shelfname,uuid)  values (NULL,'" + escapeValue(shelfName) +
         "','" + escapeValue(shelfUuid) + "');";
}

std::string shelfEntryLine(const std::string& shelfUuid, const std::string& titleUuid) {
  return "INSERT INTO `shelftitles` (shelfid, shelfuuid, titleuuid) VALUES (NULL,'" +
         escapeValue(shelfUuid) + "','" + escapeValue(titleUuid) + "');";
}

std::string borrowerLine(const std::string& abUniqueID, const std::string& firstName,
                         const std::string& lastName) {
  return "insert into `borrowers` (ID, abuniqueID, firstname, lastname) values (NULL,'" +
         escapeValue(abUniqueID) + "','" + escapeValue(firstName) + "','" + escapeValue(lastName) +
         "');";
}

std::string loansDeleteLine(const std::string& abUniqueID) {
  return "delete from `loans` where borrowerid='" + escapeValue(abUniqueID) + "';";
}

std::string loanLine(const std::string& abUniqueID, const std::string& mediaID,
                     const std::string& dueDate) {
  return "INSERT INTO `loans` (borrowerid, mediauuid, duedate) VALUES ('" +
         escapeValue(abUniqueID) + "','" + escapeValue(mediaID) + "','" + escapeValue(dueDate) +
         "');";
}

}  // namespace vt::script
