/*
 * Loads, finds, deletes and saves one row of the titles table named by modMain::mysqlTable through
 * the connection modMain::mysql(). Load() selects the key column and the columns marked as loaded,
 * then copies each field present into the member that its column's property points at. The uuid
 * and ASIN lookups first find the row's ID and then reuse Load(). Save() builds both an update and
 * an insert statement from the title columns, escaping values through the connection, and passes
 * both to saveRow with the item's ID.
 */
#include "records/MediaItem.h"

#include <string_view>

#include "records/RecordStatements.h"
#include "records/TitleColumns.h"
#include "records/modMain.h"

namespace titles = vt::titles;

namespace {

// "SELECT ID, <the loaded columns> FROM `", made once.
const std::string& loadStatementHead() {
  // Built on the first call only; C++ makes that static initialisation run once.
  static const std::string head = [] {
    std::string text = "SELECT " + std::string(titles::kKeyColumn) + ", ";
    titles::appendEach(
        text, &titles::Column::loaded, ", ",
        [](std::string& piece, const titles::Column& column) { piece += column.name; });
    return text + " FROM `";
  }();
  return head;
}

// The titles table's name, safe between backquotes.
std::string titlesTable() {
  return vt::MySqlConnection::escapeName(modMain::mysqlTable);
}

// Finds the key of the row whose column holds the value and loads that row.
void loadByColumn(MediaItem& item, std::string_view whereClause, const std::string& value) {
  vt::MySqlConnection& db = modMain::mysql();
  // The where clause ends with an opening quote, and the escaped value plus a closing quote
  // complete it. findRowKey writes item.ID, and Load() runs only when it reports success.
  if (vt::findRowKey(
          db,
          "SELECT ID from `" + titlesTable() + std::string(whereClause) + db.escape(value) + "'",
          item.ID)) {
    item.Load();
  }
}

}  // namespace

void MediaItem::Load() {
  auto result = modMain::mysql().Select(loadStatementHead() + titlesTable() +
                                        "` where ID = " + std::to_string(ID));
  // When no row is found, every member keeps its value.
  if (!result || result->atEnd()) {
    return;
  }
  result->moveFirst();
  for (const titles::Column& column : titles::columns()) {
    if (column.loaded() && result->hasField(column.name)) {
      // A loaded column missing from the result leaves its member unchanged.
      this->*column.property = result->text(column.name);
    }
  }
}

void MediaItem::LoadByUUID(const std::string& storeUuid) {
  loadByColumn(*this, "` where uuid = '", storeUuid);
}

void MediaItem::LoadByASIN(const std::string& asin) {
  loadByColumn(*this, "` where ASIN = '", asin);
}

bool MediaItem::Delete() {
  // An ID of 0 sends nothing. Any other ID returns true whatever Execute does.
  if (ID == 0) {
    return false;
  }
  modMain::mysql().Execute("delete from `" + titlesTable() + "` where ID= " + std::to_string(ID));
  return true;
}

bool MediaItem::Save() {
  a_errormessage.clear();
  // Runs before the statements are built, so what it sets goes into them.
  GetHumanDate();
  vt::MySqlConnection& db = modMain::mysql();
  const titles::AppendValue appendValue = [&db](std::string& statement, std::string_view value) {
    db.appendEscaped(statement, value);
  };
  const auto update = [&] {
    return titles::updateStatement(modMain::mysqlTable, *this, appendValue);
  };
  const auto insert = [&] {
    return titles::insertStatement(modMain::mysqlTable, *this, appendValue);
  };
  // The error text lands in a_errormessage, which was cleared at the start.
  return vt::saveRow(db, ID, update, insert, a_errormessage);
}
