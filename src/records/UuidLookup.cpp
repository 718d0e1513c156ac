#include "records/UuidLookup.h"

#include <algorithm>
#include <map>
#include <vector>

#include "platform/Text.h"
#include "records/MySqlConnection.h"

namespace vt::uuidLookup {

namespace {

// Column types whose values compare as text under their collation (not BINARY, VARBINARY, BLOB,
// or MariaDB's own UUID type).
constexpr std::string_view kTextTypes[] = {"char", "varchar",    "tinytext",
                                           "text", "mediumtext", "longtext"};

// Each compares plain ASCII character by character, letters at most without regard to their
// case, and pads with blanks. utf8 is older servers' name for utf8mb3.
constexpr std::string_view kFoldingAsTheIndex[] = {
    "utf8mb4_bin", "utf8mb4_general_ci", "utf8mb4_unicode_ci", "utf8mb4_unicode_520_ci",
    "utf8mb3_bin", "utf8mb3_general_ci", "utf8mb3_unicode_ci", "utf8mb3_unicode_520_ci",
    "utf8_bin",    "utf8_general_ci",    "utf8_unicode_ci",    "utf8_unicode_520_ci",
    "latin1_bin",  "latin1_general_ci",  "latin1_general_cs",  "latin1_swedish_ci",
    "ascii_bin",   "ascii_general_ci",
};

template <std::size_t N>
bool isOneOf(std::string_view text, const std::string_view (&names)[N]) {
  return std::any_of(std::begin(names), std::end(names),
                     [text](std::string_view name) { return equalsIgnoreCase(text, name); });
}

// What the server says about the table: its row (engine, options, the UUID column's type and
// collation), and the columns of each of its indexes.
struct TableFacts {
  int tableRows = 0;
  bool tableFits = false;  // InnoDB, not partitioned, the UUID text in a known collation
  bool triggers = false;
  std::map<std::string, std::vector<std::string>> indexColumns;
  bool primaryAscending = true;  // every column of the primary key read in ascending order

  bool indexAnswersAsTheServer() const {
    if (tableRows != 1 || !tableFits || triggers || !primaryAscending) {
      return false;
    }
    const auto primary = indexColumns.find("PRIMARY");
    if (primary == indexColumns.end() || primary->second.size() != 1 ||
        !equalsIgnoreCase(primary->second.front(), "ID")) {
      return false;
    }
    return std::none_of(indexColumns.begin(), indexColumns.end(), [](const auto& index) {
      const std::vector<std::string>& columns = index.second;
      return columns.size() > 1 && std::any_of(columns.begin(), columns.end(), [](const auto& c) {
               return equalsIgnoreCase(c, "UUID");
             });
    });
  }
};

}  // namespace

bool foldsAsTheIndex(std::string_view collation) {
  return isOneOf(collation, kFoldingAsTheIndex);
}

bool indexAnswersAsTheServer(MySqlConnection& db, const std::string& table) {
  // Every condition names the schema and the table, so the server opens this table only.
  const std::string name = db.escape(table);
  const auto isTheTable = [&name](const std::string& alias) {
    return alias + "TABLE_SCHEMA = DATABASE() AND " + alias + "TABLE_NAME = '" + name + "'";
  };
  // One row for the table and its UUID column, one for each column of each of its indexes (with
  // the order its values are read in: A for ascending), and one for each trigger.
  std::string query =
      "SELECT 'table', t.ENGINE, t.CREATE_OPTIONS, c.DATA_TYPE, c.COLLATION_NAME"
      " FROM information_schema.TABLES t JOIN information_schema.COLUMNS c"
      " ON c.TABLE_SCHEMA = t.TABLE_SCHEMA AND c.TABLE_NAME = t.TABLE_NAME WHERE ";
  query += isTheTable("t.") + " AND " + isTheTable("c.") + " AND c.COLUMN_NAME = 'UUID'";
  query += " UNION ALL SELECT 'index', INDEX_NAME, COLUMN_NAME, COLLATION, NULL";
  query += " FROM information_schema.STATISTICS WHERE " + isTheTable("");
  query += " UNION ALL SELECT 'trigger', TRIGGER_NAME, NULL, NULL, NULL";
  query += " FROM information_schema.TRIGGERS WHERE EVENT_OBJECT_SCHEMA = DATABASE() AND";
  query += " EVENT_OBJECT_TABLE = '" + name + "'";
  TableFacts facts;
  const bool asked =
      db.ForEachRow(query, [&facts](const std::vector<std::optional<std::string_view>>& row) {
        if (row.size() < 5 || !row[0]) {
          return;
        }
        if (*row[0] == "index") {
          if (row[1] && row[2]) {
            facts.indexColumns[std::string(*row[1])].emplace_back(*row[2]);
            if (*row[1] == "PRIMARY" && row[3].value_or("A") != "A") {
              facts.primaryAscending = false;
            }
          }
          return;
        }
        if (*row[0] == "trigger") {
          facts.triggers = true;
          return;
        }
        ++facts.tableRows;
        facts.tableFits = row[1] && equalsIgnoreCase(*row[1], "InnoDB") &&
                          row[2].value_or("").find("partitioned") == std::string_view::npos &&
                          row[3] && isOneOf(*row[3], kTextTypes) && row[4] &&
                          foldsAsTheIndex(*row[4]);
      });
  return asked && facts.indexAnswersAsTheServer();
}

}  // namespace vt::uuidLookup
