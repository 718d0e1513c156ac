/*
 * Builds the titles table's SQL text and copies store rows into a MediaItem, all by walking the
 * one kColumns table. appendEach filters that table with a Column predicate and keeps its order,
 * so the INSERT's column list, each INSERT row, the UPDATE and its placeholder form all list the
 * saved columns identically; a row's values line up with insertColumnList only because of that
 * shared order. copyStoreRow walks the same table but goes by each column's Source rather than its
 * Use. Values pass through the caller's AppendValue for escaping, and table names through
 * MySqlConnection::escapeName.
 */
#include "records/TitleColumns.h"

#include "platform/Text.h"
#include "records/MySqlConnection.h"

namespace vt::titles {

namespace {

constexpr Column field(std::string_view name, Property property, std::string_view storeField,
                       Use use = Use::LoadAndSave) {
  return {name, property, Source::StoreField, storeField, {}, Conversion::None, use};
}

// The first field, or the second when the first is empty text.
constexpr Column firstOf(std::string_view name, Property property, std::string_view storeField,
                         std::string_view fallbackField) {
  // The conversion and use are left to the member defaults, so the column is copied as is and is
  // both loaded and saved.
  return {name, property, Source::StoreField, storeField, fallbackField};
}

// A field that holds one item per line.
constexpr Column lines(std::string_view name, Property property, std::string_view storeField,
                       Use use = Use::LoadAndSave) {
  // Marks the column for LineFeedsToCommas, which storeValue applies only when the copy also asks
  // for LineFeeds::ToCommas.
  return {name, property, Source::StoreField, storeField, {}, Conversion::LineFeedsToCommas, use};
}

constexpr Column from(std::string_view name, Property property, Source source,
                      Use use = Use::LoadAndSave) {
  return {name, property, source, {}, {}, Conversion::None, use};
}

// A column that the store has nothing for and Save never writes: a row keeps what it was given
// elsewhere, and Load reads it.
constexpr Column readOnly(std::string_view name, Property property) {
  // Source::NotCopied makes copyStoreRow leave the property alone, and Use::LoadOnly makes saved()
  // false, so appendEach drops the column from the INSERT and both UPDATE forms.
  return from(name, property, Source::NotCopied, Use::LoadOnly);
}

// The saved columns in the order of the INSERT, whose text the script's titles line repeats
// byte for byte; the UPDATE sets them in the same order. The load-only columns come last.
constexpr Column kColumns[] = {
    field("asin", &MediaItem::ASIN, "asin"),
    lines("author", &MediaItem::Author, "author", Use::SaveOnly),
    lines("categories", &MediaItem::Categories, "genre"),
    from("comments", &MediaItem::Comments, Source::Empty),
    lines("features", &MediaItem::Features, "features"),
    field("upc", &MediaItem::UPC, "upc"),
    field("listprice", &MediaItem::ListPrice, "price"),
    from("mediumimageurl", &MediaItem::MediumImageURL, Source::Empty),
    from("smallimageurl", &MediaItem::SmallImageURL, Source::Empty),
    from("largeimageurl", &MediaItem::LargeImageURL, Source::Empty),
    field("numberofitems", &MediaItem::NumberOfItems, "mediacount"),
    field("publisher", &MediaItem::Publisher, "publisher"),
    field("rating", &MediaItem::Rating, "mpaarating"),
    field("releasedate", &MediaItem::ReleaseDate, "published"),
    firstOf("title", &MediaItem::Title, "fullTitle", "title"),
    from("url", &MediaItem::URL, Source::Empty),
    field("uuid", &MediaItem::uuid, "uuid", Use::SaveOnly),
    field("systemCreated", &MediaItem::systemCreated, "created"),
    from("description", &MediaItem::Description, Source::Description),
    field("Platform", &MediaItem::Platform, "platform"),
    field("myInfoAssociatedURL", &MediaItem::myInfoAssociatedURL, "associatedURL"),
    field("myInfoCondition", &MediaItem::myInfoCondition, "condition"),
    field("myInfoLocation", &MediaItem::myInfoLocation, "location"),
    field("myInfoNotes", &MediaItem::myInfoNotes, "notes"),
    field("myInfoOwner", &MediaItem::myInfoOwner, "owner"),
    field("myInfoPlayedOrRead", &MediaItem::myInfoPlayedOrRead, "hasExperienced"),
    field("myInfoPurchaseDate", &MediaItem::myInfoPurchaseDate, "purchaseDate"),
    field("myInfoPurchasePrice", &MediaItem::myInfoPurchasePrice, "paid"),
    field("myInfoRating", &MediaItem::myInfoRating, "rating"),
    field("AmazonUserRating", &MediaItem::AmazonUserRating, "netrating"),
    field("CurrentPrice", &MediaItem::CurrentPrice, "currentValue"),
    from("mediatype", &MediaItem::MediaType, Source::MediaType, Use::SaveOnly),
    readOnly("Director", &MediaItem::Director),
    readOnly("TheatricalReleaseDate", &MediaItem::TheatricalReleaseDate),
    readOnly("Stars", &MediaItem::Stars),
    readOnly("RunningTime", &MediaItem::RunningTime),
};

// "(ID,asin,...,mediatype)", made once.
const std::string& insertColumnList() {
  // The list is built on the first call and kept for the rest of the run. The key column comes
  // first, which is why appendInsertRow writes keyText before any value, and load-only columns
  // such as Director are left out because saved() is false for them.
  static const std::string list = [] {
    std::string text = "(" + std::string(kKeyColumn) + ",";
    appendEach(text, &Column::saved, ",",
               [](std::string& piece, const Column& column) { piece += column.name; });
    return text + ")";
  }();
  return list;
}

// The fallback is read only when the first field is empty text: a row with an empty fullTitle and
// a title of "Heat" gives "Heat". The line-feed conversion needs both the column and the caller to
// ask for it, turning "Smith\nJones" into "Smith,Jones".
std::string storeValue(const Column& column, const QueryResult& row, LineFeeds lineFeeds) {
  std::string value = row.text(column.storeField);
  if (value.empty() && !column.fallbackField.empty()) {
    value = row.text(column.fallbackField);
  }
  if (column.conversion == Conversion::LineFeedsToCommas && lineFeeds == LineFeeds::ToCommas) {
    value = replaceAll(value, "\n", ",");
  }
  return value;
}

}  // namespace

std::span<const Column> columns() {
  return kColumns;
}

void appendEach(std::string& text, bool (Column::*selected)() const, std::string_view separator,
                const PieceWriter& writePiece) {
  // The flag puts the separator only between two pieces, never before the first or after the last;
  // when no column is selected, the text is left unchanged.
  bool first = true;
  for (const Column& column : kColumns) {
    if (!(column.*selected)()) {
      continue;
    }
    if (!first) {
      text += separator;
    }
    first = false;
    writePiece(text, column);
  }
}

std::string insertHead(std::string_view table) {
  // The text ends in " values " so that rows from appendInsertRow can follow it directly, joined
  // by commas.
  return "insert into `" + MySqlConnection::escapeName(table) + "` " + insertColumnList() +
         " values ";
}

void appendInsertRow(std::string& statement, std::string_view keyText, const MediaItem& title,
                     const AppendValue& appendValue) {
  statement += '(';
  statement += keyText;
  statement += ",'";
  // The separator "','" closes one quoted value and opens the next, and the quote after the key
  // and the closing "')" complete the first and last values. keyText itself stays unquoted, so it
  // can be NULL or a number.
  appendEach(statement, &Column::saved, "','", [&](std::string& piece, const Column& column) {
    appendValue(piece, title.*column.property);
  });
  statement += "')";
}

std::string insertStatement(std::string_view table, const MediaItem& title,
                            const AppendValue& appendValue) {
  // A capacity estimate: 40 bytes for the fixed text plus each value's length and 3 for its quotes
  // and comma. It only reserves memory, so values that grow when escaped just let the string grow
  // past it.
  std::size_t size = 40 + table.size() + insertColumnList().size();
  for (const Column& column : kColumns) {
    if (column.saved()) {
      size += (title.*column.property).size() + 3;
    }
  }
  std::string statement;
  statement.reserve(size);
  statement += insertHead(table);
  appendInsertRow(statement, "NULL", title, appendValue);
  return statement;
}

std::string updateStatement(std::string_view table, const MediaItem& title,
                            const AppendValue& appendValue) {
  std::string statement = "update `" + MySqlConnection::escapeName(table) + "` set ";
  // Each separator "', " closes the previous value, and "' where" below closes the last one. The
  // key is written unquoted from title.ID, giving for example "... mediatype = 'DVD' where ID =
  // 42".
  appendEach(statement, &Column::saved, "', ", [&](std::string& clause, const Column& column) {
    clause += column.name;
    clause += " = '";
    appendValue(clause, title.*column.property);
  });
  return statement + "' where " + std::string(kKeyColumn) + " = " + std::to_string(title.ID);
}

std::string updatePlaceholders(std::string_view table) {
  std::string statement = "update `" + MySqlConnection::escapeName(table) + "` set ";
  // There is one placeholder per saved column in the table's order and then the key last, so
  // whoever binds the statement must supply the values in that same order, ending with the ID.
  appendEach(statement, &Column::saved, ", ", [](std::string& clause, const Column& column) {
    clause += column.name;
    clause += " = ?";
  });
  return statement + " where " + std::string(kKeyColumn) + " = ?";
}

void copyStoreRow(MediaItem& title, const QueryResult& row, std::string_view mediaType,
                  std::string_view description, LineFeeds lineFeeds) {
  // Save-only columns such as author and uuid are copied here too, since copying goes by Source
  // and not by Use. Empty clears the property, while NotCopied keeps what Load put there.
  for (const Column& column : kColumns) {
    std::string& property = title.*column.property;
    switch (column.source) {
      case Source::StoreField:
        property = storeValue(column, row, lineFeeds);
        break;
      case Source::Description:
        property = description;
        break;
      case Source::MediaType:
        property = mediaType;
        break;
      case Source::Empty:
        property.clear();
        break;
      case Source::NotCopied:
        break;
    }
  }
  // The cover image's key is read directly rather than through a column, so it never appears in
  // the Load or Save statements.
  title.CoverImage = row.text(kCoverImageField);
}

}  // namespace vt::titles
