#include "export/ScriptStatements.h"

#include <array>

#include "export/SchemaStatements.h"
#include "records/MySqlConnection.h"
#include "records/TitleColumns.h"

namespace vt::script {

namespace {

std::string quotedName(std::string_view name) {
  return MySqlConnection::escapeName(name);
}

// The escape of each byte that needs one; nothing for the others.
constexpr std::array<const char*, 256> kEscapes = [] {
  std::array<const char*, 256> escapes{};
  escapes[static_cast<unsigned char>('\\')] = "\\\\";
  escapes[static_cast<unsigned char>('\'')] = "''";
  escapes[0] = "\\0";
  escapes[static_cast<unsigned char>('\n')] = "\\n";
  escapes[static_cast<unsigned char>('\r')] = "\\r";
  escapes[0x1a] = "\\Z";
  return escapes;
}();

// A client that reads the script in a multi-byte character set (gbk, big5, sjis, cp932) splits
// it into statements before the script's SET NAMES takes effect, and there a byte of 0x80 or
// more followed by a backslash is one character: the escape's backslash would be swallowed and
// the literal would not end where it does for the server. Ending the literal after that byte and
// starting the next one at once keeps the text, since MySQL joins adjacent literals.
constexpr std::string_view kLiteralBreak = "' '";

bool endsInAHighByte(const std::string& out) {
  return !out.empty() && static_cast<unsigned char>(out.back()) >= 0x80;
}

// Appends the value escaped, copying the runs between escapes whole.
void appendEscaped(std::string& out, std::string_view value) {
  std::size_t start = 0;
  for (std::size_t at = 0; at < value.size(); ++at) {
    if (const char* escape = kEscapes[static_cast<unsigned char>(value[at])]) {
      out.append(value, start, at - start);
      if (escape[0] == '\\' && endsInAHighByte(out)) {
        out += kLiteralBreak;
      }
      out += escape;
      start = at + 1;
    }
  }
  out.append(value, start, std::string_view::npos);
}

// Two modes of the replaying session would make the script read otherwise: NO_BACKSLASH_ESCAPES
// stores the values' backslash escapes as they stand, and EMPTY_STRING_IS_NULL turns every empty
// text (the tables' defaults among them) into NULL. This statement takes both out of the
// session's sql_mode and keeps the rest; it works on text alone, so a server that knows neither
// name runs it too. The line holds no backslash, so it reads alike in either mode, and the
// mariadb client reads the session's mode again after each statement, so it splits the lines
// after this one as the server reads them.
constexpr const char* kScriptReadsAsWritten =
    "SET SESSION sql_mode=TRIM(BOTH ',' FROM REPLACE(REPLACE(CONCAT(',',@@sql_mode,','),"
    "',NO_BACKSLASH_ESCAPES,',','),',EMPTY_STRING_IS_NULL,',','));";

}  // namespace

std::string escapeValue(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  appendEscaped(out, value);
  return out;
}

bool nameReadsAlikeInEveryClient(std::string_view name) {
  const auto isHigh = [](char c) { return static_cast<unsigned char>(c) >= 0x80; };
  if (!name.empty() && isHigh(name.back())) {
    return false;  // before the closing backquote
  }
  for (std::size_t at = 1; at < name.size(); ++at) {
    if (name[at] == '`' && isHigh(name[at - 1])) {
      return false;
    }
  }
  return true;
}

std::vector<std::string> schemaLines(const std::string& database, const std::string& titlesTable) {
  // The database, the titles table and the loans table are created as Export to DB creates
  // them; the other three tables differ from its statements in blanks only.
  return {
      "SET NAMES utf8mb4;",
      kScriptReadsAsWritten,
      schema::createDatabase(database),
      "USE `" + quotedName(database) + "`;",
      schema::createTitlesTable(database, titlesTable),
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
      schema::kCreateLoans,
  };
}

std::string titleLine(const std::string& titlesTable, const MediaItem& title) {
  std::string line = titles::insertStatement(titlesTable, title, appendEscaped);
  line += ';';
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
