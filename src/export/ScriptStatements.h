#pragma once

#include <string>
#include <string_view>
#include <vector>

// The statement lines of the SQL script that Make Script writes: each one is a whole statement
// on one line, ready to be replayed by a MySQL client. Every value is escaped for a
// single-quoted MySQL string literal, and every database or table name for backquotes, so a
// replayed script stores the store's exact text.
namespace vt::script {

// A value for a single-quoted string literal as MySQL reads it: a single quote doubled, and
// backslash, NUL, line feed, carriage return and Ctrl-Z written as backslash escapes. The
// result holds no line break.
std::string escapeValue(std::string_view value);

// The schema section: the connection's character set, backslash escapes turned on for the
// session, the database, USE, and the five tables.
std::vector<std::string> schemaLines(const std::string& database, const std::string& titlesTable);

// The values of one titles line, named after their columns, as the store holds them.
struct TitleValues {
  std::string asin;
  std::string author;
  std::string categories;
  std::string comments;
  std::string features;
  std::string upc;
  std::string listprice;
  std::string mediumimageurl;
  std::string smallimageurl;
  std::string largeimageurl;
  std::string numberofitems;
  std::string publisher;
  std::string rating;
  std::string releasedate;
  std::string title;
  std::string url;
  std::string uuid;
  std::string systemCreated;
  std::string description;
  std::string Platform;
  std::string myInfoAssociatedURL;
  std::string myInfoCondition;
  std::string myInfoLocation;
  std::string myInfoNotes;
  std::string myInfoOwner;
  std::string myInfoPlayedOrRead;
  std::string myInfoPurchaseDate;
  std::string myInfoPurchasePrice;
  std::string myInfoRating;
  std::string AmazonUserRating;
  std::string CurrentPrice;
  std::string mediatype;
};

std::string titleLine(const std::string& titlesTable, const TitleValues& values);

std::string shelfLine(const std::string& shelfName, const std::string& shelfUuid);
std::string shelfEntryLine(const std::string& shelfUuid, const std::string& titleUuid);
// Gives every shelf entry the key that the server gave its shelf; written once after the shelves.
extern const char* const kShelfKeysUpdate;

std::string borrowerLine(const std::string& abUniqueID, const std::string& firstName,
                         const std::string& lastName);
std::string loansDeleteLine(const std::string& abUniqueID);
std::string loanLine(const std::string& abUniqueID, const std::string& mediaID,
                     const std::string& dueDate);

}  // namespace vt::script
