#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "records/MediaItem.h"
#include "records/QueryResult.h"

// The columns of the titles table, one row each: the MediaItem property that holds the column,
// where its value comes from when a title is copied out of the library store, and whether Load
// reads it and Save writes it. Load, the UPDATE, the INSERT, the script's titles line and the
// copy of a store row all follow this one table, so a new column is one more row.
namespace vt::titles {

using Property = std::string MediaItem::*;

// The key column: the server numbers it, Save names it in the INSERT as NULL and in the UPDATE's
// where clause; it is no property of the table below.
inline constexpr std::string_view kKeyColumn = "ID";

// Where a column's value comes from when a title is copied out of the store's titles query.
enum class Source {
  StoreField,   // the field named storeField, or fallbackField when that one is empty text
  Description,  // the title's Amazon description, which the store keeps apart from the row
  MediaType,    // the media type whose titles the query reads
  Empty,        // always empty text: the store has nothing for the column
  NotCopied,    // the property keeps what it holds (what Load read from the title's row)
};

// What happens to a store field on its way into the property.
enum class Conversion {
  None,
  LineFeedsToCommas,  // only when the copy asks for it (LineFeeds::ToCommas)
};

// Which of the record's statements use the column.
enum class Use {
  LoadAndSave,
  SaveOnly,
  LoadOnly,
};

struct Column {
  std::string_view name;  // as the INSERT and the script's titles line write it
  Property property;
  Source source;
  std::string_view storeField = {};
  std::string_view fallbackField = {};
  Conversion conversion = Conversion::None;
  Use use = Use::LoadAndSave;

  bool loaded() const { return use != Use::SaveOnly; }
  bool saved() const { return use != Use::LoadOnly; }
};

// Every column but the key: first the ones Save writes, in the INSERT's order, then the ones
// only Load reads.
std::span<const Column> columns();

// Appends one piece per column that `selected` picks (Column::loaded or Column::saved), in the
// table's order, with the separator between two pieces.
using PieceWriter = std::function<void(std::string& text, const Column& column)>;
void appendEach(std::string& text, bool (Column::*selected)() const, std::string_view separator,
                const PieceWriter& writePiece);

// The field of the titles query that holds the key of the title's cover image.
inline constexpr std::string_view kCoverImageField = "ZCOVERIMAGE";

// Appends a value to a statement, escaped for a single-quoted string literal.
using AppendValue = std::function<void(std::string& statement, std::string_view value)>;

// "insert into `<table>` (ID,<the saved columns>) values (NULL,'<value>',...,'<value>')": every
// saved column's property as it stands, in the table's order. The server chooses the key.
std::string insertStatement(std::string_view table, const MediaItem& title,
                            const AppendValue& appendValue);

// The pieces of an INSERT of many titles: the head "insert into `<table>` (ID,<the saved
// columns>) values ", then one row per title, joined by commas.
std::string insertHead(std::string_view table);
// Appends "(<key>,'<value>',...,'<value>')": the title's row, its key as keyText ("NULL" lets the
// server choose one).
void appendInsertRow(std::string& statement, std::string_view keyText, const MediaItem& title,
                     const AppendValue& appendValue);

// "update `<table>` set <column> = '<value>', ..., <column> = '<value>' where ID = <key>": Save's
// UPDATE of the title's row, every saved column's property as it stands, in the table's order.
std::string updateStatement(std::string_view table, const MediaItem& title,
                            const AppendValue& appendValue);
// The same UPDATE with a placeholder ("?") for each value and, last, for the key: a statement to
// prepare once and run for many titles.
std::string updatePlaceholders(std::string_view table);

// Whether the copy of a store row joins the lines of the columns that allow it with commas.
enum class LineFeeds {
  Kept,
  ToCommas,
};

// Copies the current row of the store's titles query into the title, as the Source and
// Conversion of each column say, and takes the cover image's key. systemCreated keeps the
// store's seconds, which Save and the script turn into date-time text. A field that the row
// lacks is an AbsentObjectError.
void copyStoreRow(MediaItem& title, const QueryResult& row, std::string_view mediaType,
                  std::string_view description, LineFeeds lineFeeds);

}  // namespace vt::titles
