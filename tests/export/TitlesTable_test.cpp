// The titles table as the schema creates it, checked against the titles-column table: the
// table names every column once, and MediaItem's INSERT, UPDATE and Load and the script's titles
// line write and read exactly the columns the table says, each from and into its own property.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "export/SchemaStatements.h"
#include "export/ScriptStatements.h"
#include "records/TitleColumns.h"
#include "records/modMain.h"
#include "support/ExportConnectionFixture.h"
#include "support/TimeZoneGuard.h"

namespace vt::test {
namespace {

using Strings = std::vector<std::string>;

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// Gives every column's property its own short text (the narrowest columns hold five
// characters): the prefix and the column's place in the table.
void fillEveryProperty(MediaItem& title, const std::string& prefix) {
  int place = 0;
  for (const titles::Column& column : titles::columns()) {
    title.*column.property = prefix + std::to_string(place++);
  }
  title.systemCreated = "0";  // store seconds, which the save converts
}

class TitlesTableTest : public ExportConnectionFixture {
 protected:
  void createTables(const TestDatabase& database) override {
    database.exec(schema::createTitlesTable(database.name(), "titles"));
  }

  // Every column of one row as the server holds it, by name: "<NULL>" for NULL, and each
  // "<none>" when there is no such row.
  std::map<std::string_view, std::string> stored(std::int32_t id) const {
    modMain::mysql().Commit();
    std::string columns;
    for (const titles::Column& column : titles::columns()) {
      columns += (columns.empty() ? "`" : ", `") + std::string(column.name) + "`";
    }
    const std::string query = "SELECT " + columns + " FROM titles WHERE ID = " + std::to_string(id);
    const auto connection = db().connect();
    const auto result = connection->Select(query);
    if (!result) {
      ADD_FAILURE() << query << "\n" << connection->errorMessage();
    }
    std::map<std::string_view, std::string> row;
    int place = 0;
    for (const titles::Column& column : titles::columns()) {
      row[column.name] = !result           ? "<error>"
                         : result->atEnd() ? "<none>"
                                           : result->valueAt(place++).value_or("<NULL>");
    }
    return row;
  }

  // Every saved column holds its property; the others hold what the row gave them.
  void expectRow(std::int32_t id, const MediaItem& title, const std::string& unsaved) const {
    const auto row = stored(id);
    for (const titles::Column& column : titles::columns()) {
      SCOPED_TRACE(column.name);
      EXPECT_EQ(row.at(column.name), column.saved() ? title.*column.property : unsaved);
    }
  }

  TimeZoneGuard utc{"UTC"};
};

TEST_F(TitlesTableTest, TheCreatedTableHasTheKeyAndEveryColumnOfTheTableOnce) {
  Strings created =
      db().rows("SELECT LOWER(COLUMN_NAME) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '" +
                db().name() + "' AND TABLE_NAME = 'titles'");
  Strings named = {lowerCase(titles::kKeyColumn)};
  for (const titles::Column& column : titles::columns()) {
    named.push_back(lowerCase(column.name));
  }
  std::sort(created.begin(), created.end());
  std::sort(named.begin(), named.end());
  EXPECT_EQ(named, created);
  EXPECT_EQ(std::adjacent_find(named.begin(), named.end()), named.end()) << "a column twice";
}

TEST_F(TitlesTableTest, InsertUpdateLoadAndTheScriptLineFollowTheTable) {
  MediaItem title;
  fillEveryProperty(title, "i");
  ASSERT_TRUE(title.Save()) << title.a_errormessage;
  ASSERT_EQ(title.systemCreated, "2001-01-01 00:00:00");
  {
    SCOPED_TRACE("the INSERT");
    expectRow(title.ID, title, "<NULL>");
  }

  // The columns that Save never writes keep what the row holds through an UPDATE.
  std::string keep = "UPDATE titles SET MediaType = MediaType";
  for (const titles::Column& column : titles::columns()) {
    if (!column.saved()) {
      keep += ", `" + std::string(column.name) + "` = 'kept'";
    }
  }
  modMain::mysql().Commit();
  db().exec(keep);
  fillEveryProperty(title, "u");
  ASSERT_TRUE(title.Save()) << title.a_errormessage;
  {
    SCOPED_TRACE("the UPDATE");
    expectRow(title.ID, title, "kept");
  }

  MediaItem loaded;
  fillEveryProperty(loaded, "x");
  loaded.ID = title.ID;
  const MediaItem before = loaded;
  loaded.Load();
  const auto row = stored(title.ID);
  for (const titles::Column& column : titles::columns()) {
    SCOPED_TRACE(column.name);
    EXPECT_EQ(loaded.*column.property,
              column.loaded() ? row.at(column.name) : before.*column.property);
  }

  // The script's line, replayed, inserts what the record's INSERT inserts.
  db().exec(script::titleLine("titles", title));
  const std::int32_t scriptRow = title.ID + 1;
  ASSERT_EQ(db().scalar("SELECT MAX(ID) FROM titles"), std::to_string(scriptRow));
  {
    SCOPED_TRACE("the script's titles line");
    expectRow(scriptRow, title, "<NULL>");
  }
}

}  // namespace
}  // namespace vt::test
