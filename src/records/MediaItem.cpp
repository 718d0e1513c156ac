#include "records/MediaItem.h"

#include <string_view>

#include "platform/Text.h"
#include "records/RecordStatements.h"
#include "records/modMain.h"

namespace {

using Property = std::string MediaItem::*;

// The columns that Load copies, each into the property of the same name.
struct LoadedColumn {
  std::string_view column;
  Property property;
};

constexpr LoadedColumn kLoadedColumns[] = {
    {"ASIN", &MediaItem::ASIN},
    {"Categories", &MediaItem::Categories},
    {"Comments", &MediaItem::Comments},
    {"Director", &MediaItem::Director},
    {"Features", &MediaItem::Features},
    {"ListPrice", &MediaItem::ListPrice},
    {"MediumImageURL", &MediaItem::MediumImageURL},
    {"SmallImageURL", &MediaItem::SmallImageURL},
    {"LargeImageURL", &MediaItem::LargeImageURL},
    {"NumberOfItems", &MediaItem::NumberOfItems},
    {"Publisher", &MediaItem::Publisher},
    {"Rating", &MediaItem::Rating},
    {"ReleaseDate", &MediaItem::ReleaseDate},
    {"RunningTime", &MediaItem::RunningTime},
    {"Stars", &MediaItem::Stars},
    {"TheatricalReleaseDate", &MediaItem::TheatricalReleaseDate},
    {"Title", &MediaItem::Title},
    {"UPC", &MediaItem::UPC},
    {"URL", &MediaItem::URL},
    {"Platform", &MediaItem::Platform},
    {"Description", &MediaItem::Description},
    {"myInfoAssociatedURL", &MediaItem::myInfoAssociatedURL},
    {"myInfoCondition", &MediaItem::myInfoCondition},
    {"myInfoLocation", &MediaItem::myInfoLocation},
    {"myInfoNotes", &MediaItem::myInfoNotes},
    {"myInfoOwner", &MediaItem::myInfoOwner},
    {"myInfoPlayedOrRead", &MediaItem::myInfoPlayedOrRead},
    {"myInfoPurchaseDate", &MediaItem::myInfoPurchaseDate},
    {"myInfoPurchasePrice", &MediaItem::myInfoPurchasePrice},
    {"myInfoRating", &MediaItem::myInfoRating},
    {"systemCreated", &MediaItem::systemCreated},
    {"AmazonUserRating", &MediaItem::AmazonUserRating},
    {"CurrentPrice", &MediaItem::CurrentPrice},
};

constexpr std::string_view kLoadStatement =
    "SELECT ID, ASIN, Categories, Comments, Director, Features, UPC, ListPrice, MediumImageURL, "
    "SmallImageURL, LargeImageURL, NumberOfItems, Publisher, Rating, ReleaseDate, RunningTime, "
    "Stars, TheatricalReleaseDate, Title, URL, systemCreated, Description,Platform, "
    "myInfoAssociatedURL,myInfoCondition,myInfoLocation,myInfoNotes,myInfoOwner,"
    "myInfoPlayedOrRead,myInfoPurchaseDate,myInfoPurchasePrice,myInfoRating, "
    "AmazonUserRating,CurrentPrice FROM `";

// The UPDATE's "set" clauses in their order.
struct SetClause {
  std::string_view text;
  Property property;
};

constexpr SetClause kUpdateClauses[] = {
    {" asin = '", &MediaItem::ASIN},
    {" categories = '", &MediaItem::Categories},
    {" author = '", &MediaItem::Author},
    {" comments = '", &MediaItem::Comments},
    {" features = '", &MediaItem::Features},
    {" upc = '", &MediaItem::UPC},
    {" listprice = '", &MediaItem::ListPrice},
    {" mediumImageURL = '", &MediaItem::MediumImageURL},
    {" smallImageURL = '", &MediaItem::SmallImageURL},
    {" largeImageURL = '", &MediaItem::LargeImageURL},
    {" numberOfItems = '", &MediaItem::NumberOfItems},
    {" publisher = '", &MediaItem::Publisher},
    {" rating = '", &MediaItem::Rating},
    {" releaseDate = '", &MediaItem::ReleaseDate},
    {" title = '", &MediaItem::Title},
    {" url = '", &MediaItem::URL},
    {" uuid = '", &MediaItem::uuid},
    {" systemCreated = '", &MediaItem::systemCreated},
    {" description = '", &MediaItem::Description},
    {" Platform = '", &MediaItem::Platform},
    {" myInfoAssociatedURL = '", &MediaItem::myInfoAssociatedURL},
    {" myInfoCondition = '", &MediaItem::myInfoCondition},
    {" myInfoLocation = '", &MediaItem::myInfoLocation},
    {" myInfoNotes = '", &MediaItem::myInfoNotes},
    {" myInfoOwner = '", &MediaItem::myInfoOwner},
    {" myInfoPlayedOrRead = '", &MediaItem::myInfoPlayedOrRead},
    {" myInfoPurchaseDate = '", &MediaItem::myInfoPurchaseDate},
    {" myInfoPurchasePrice = '", &MediaItem::myInfoPurchasePrice},
    {" myInfoRating = '", &MediaItem::myInfoRating},
    {" AmazonUserRating = '", &MediaItem::AmazonUserRating},
    {" CurrentPrice = '", &MediaItem::CurrentPrice},
    {" mediatype = '", &MediaItem::MediaType},
};

constexpr std::string_view kInsertColumns =
    "(ID,asin,author,categories,comments,features,upc,listprice,mediumimageurl,smallimageurl,"
    "largeimageurl,"
    "numberofitems,publisher,rating,releasedate,title,url,uuid,systemCreated,"
    "description,Platform,myInfoAssociatedURL,myInfoCondition,myInfoLocation,"
    "myInfoNotes,myInfoOwner,myInfoPlayedOrRead,myInfoPurchaseDate,myInfoPurchasePrice,"
    "myInfoRating,"
    "AmazonUserRating,CurrentPrice,mediatype)";

// The INSERT's values, in the order of its column list.
constexpr Property kInsertValues[] = {
    &MediaItem::ASIN,
    &MediaItem::Author,
    &MediaItem::Categories,
    &MediaItem::Comments,
    &MediaItem::Features,
    &MediaItem::UPC,
    &MediaItem::ListPrice,
    &MediaItem::MediumImageURL,
    &MediaItem::SmallImageURL,
    &MediaItem::LargeImageURL,
    &MediaItem::NumberOfItems,
    &MediaItem::Publisher,
    &MediaItem::Rating,
    &MediaItem::ReleaseDate,
    &MediaItem::Title,
    &MediaItem::URL,
    &MediaItem::uuid,
    &MediaItem::systemCreated,
    &MediaItem::Description,
    &MediaItem::Platform,
    &MediaItem::myInfoAssociatedURL,
    &MediaItem::myInfoCondition,
    &MediaItem::myInfoLocation,
    &MediaItem::myInfoNotes,
    &MediaItem::myInfoOwner,
    &MediaItem::myInfoPlayedOrRead,
    &MediaItem::myInfoPurchaseDate,
    &MediaItem::myInfoPurchasePrice,
    &MediaItem::myInfoRating,
    &MediaItem::AmazonUserRating,
    &MediaItem::CurrentPrice,
    &MediaItem::MediaType,
};

// The titles table's name, safe between backquotes.
std::string titlesTable() {
  return vt::MySqlConnection::escapeName(modMain::mysqlTable);
}

// Finds the key of the row whose column holds the value and loads that row.
void loadByColumn(MediaItem& item, std::string_view whereClause, const std::string& value) {
  vt::MySqlConnection& db = modMain::mysql();
  if (vt::findRowKey(
          db,
          "SELECT ID from `" + titlesTable() + std::string(whereClause) + db.escape(value) + "'",
          item.ID)) {
    item.Load();
  }
}

}  // namespace

void MediaItem::Load() {
  auto result = modMain::mysql().Select(std::string(kLoadStatement) + titlesTable() +
                                        "` where ID = " + std::to_string(ID));
  if (!result || result->atEnd()) {
    return;
  }
  result->moveFirst();
  for (const auto& [column, property] : kLoadedColumns) {
    if (result->hasField(column)) {
      this->*property = result->text(column);
    }
  }
}

void MediaItem::LoadByUUID(const std::string& uuid) {
  loadByColumn(*this, "` where uuid = '", uuid);
}

void MediaItem::LoadByASIN(const std::string& asin) {
  loadByColumn(*this, "` where ASIN = '", asin);
}

bool MediaItem::Delete() {
  if (ID == 0) {
    return false;
  }
  modMain::mysql().Execute("delete from `" + titlesTable() + "` where ID= " + std::to_string(ID));
  return true;
}

bool MediaItem::Save() {
  a_errormessage.clear();
  GetHumanDate();
  vt::MySqlConnection& db = modMain::mysql();
  const auto update = [&] {
    std::string statement = "update `" + titlesTable() + "` set";
    bool first = true;
    for (const auto& [text, property] : kUpdateClauses) {
      if (!first) {
        statement += "',";
      }
      first = false;
      statement += text;
      statement += db.escape(this->*property);
    }
    return statement + "' where ID = " + std::to_string(ID);
  };
  const auto insert = [&] {
    std::string statement = "insert into `" + titlesTable() + "` ";
    statement += kInsertColumns;
    statement += " values (NULL,'";
    bool first = true;
    for (Property property : kInsertValues) {
      if (!first) {
        statement += "','";
      }
      first = false;
      statement += db.escape(this->*property);
    }
    return statement + "')";
  };
  return vt::saveRow(db, ID, update, insert, a_errormessage);
}
