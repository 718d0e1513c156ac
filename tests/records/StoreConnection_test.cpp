#include "records/StoreConnection.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/Errors.h"
#include "support/TempDir.h"

namespace vt {
namespace {

void runSql(const std::filesystem::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

class StoreConnectionTest : public testing::Test {
 protected:
  void SetUp() override {
    file_ = dir_ / "store.sqlite";
    runSql(file_,
           "CREATE TABLE ZITEM (Z_PK INTEGER PRIMARY KEY, ZTYPE VARCHAR, ZTITLE VARCHAR,"
           " ZCREATIONDATE TIMESTAMP, ZDATA BLOB);"
           "INSERT INTO ZITEM VALUES (1, 'Book', 'Alpha', 232000000.5, x'FFD8000102');"
           "INSERT INTO ZITEM VALUES (2, 'Book', NULL, 1.5, NULL);"
           "INSERT INTO ZITEM VALUES (3, 'Movie', 'Gamma', NULL, x'');");
    connection_.databaseFile = file_;
    ASSERT_TRUE(connection_.Connect());
  }

  test::TempDir dir_;
  std::filesystem::path file_;
  StoreConnection connection_;
};

TEST_F(StoreConnectionTest, CountsRowsBeforeReadingAndWalksForward) {
  auto result = connection_.Select(
      "SELECT Z_PK, ZTITLE as 'title' FROM ZITEM WHERE ZTYPE=? ORDER BY Z_PK", {"Book"});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->rowCount(), 2);
  EXPECT_EQ(result->text("TITLE"), "Alpha");
  result->moveNext();
  EXPECT_EQ(result->rowCount(), 2) << "counting again keeps the current row";
  EXPECT_EQ(result->text("Z_PK"), "2");
  EXPECT_EQ(result->text("title"), "") << "NULL reads as empty text";
  result->moveNext();
  EXPECT_TRUE(result->atEnd());
  result->moveFirst();
  EXPECT_EQ(result->text("z_pk"), "1");
}

TEST_F(StoreConnectionTest, ValuesReadInSqliteTextFormAndBlobsAsBytes) {
  auto result =
      connection_.Select("SELECT ZITEM.ZCREATIONDATE, ZITEM.ZDATA FROM ZITEM WHERE Z_PK=?", {"1"});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->text("ZCREATIONDATE"), "232000000.5")
      << "table.column answers to its bare name";
  EXPECT_EQ(result->text("ZDATA"), std::string("\xFF\xD8\x00\x01\x02", 5));
  EXPECT_FALSE(result->hasField("ZMISSING"));
  EXPECT_THROW(result->text("ZMISSING"), AbsentObjectError);
}

TEST_F(StoreConnectionTest, AParameterIsBoundNotSpliced) {
  auto result = connection_.Select("SELECT Z_PK FROM ZITEM WHERE ZTYPE=?", {"x' OR '1'='1"});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->rowCount(), 0);
  EXPECT_TRUE(result->atEnd());
}

TEST_F(StoreConnectionTest, BadStatementsAndFilesGiveNoResult) {
  EXPECT_EQ(connection_.Select("SELECT * FROM ZLOAN"), nullptr);
  EXPECT_NE(connection_.errorMessage().find("no such table: ZLOAN"), std::string::npos);

  StoreConnection notSqlite;
  notSqlite.databaseFile = dir_.write("plain.txt", "This is not a database, just some text.\n");
  ASSERT_TRUE(notSqlite.Connect()) << "SQLite reads nothing until the first statement";
  EXPECT_EQ(notSqlite.Select("SELECT 1 FROM ZITEM"), nullptr);
  EXPECT_FALSE(notSqlite.errorMessage().empty());

  StoreConnection missing;
  missing.databaseFile = dir_ / "missing.sqlite";
  EXPECT_FALSE(missing.Connect());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "missing.sqlite"))
      << "opening read-only creates nothing";
}

TEST_F(StoreConnectionTest, TheStoreIsOpenedReadOnly) {
  auto result = connection_.Select("DELETE FROM ZITEM");
  ASSERT_TRUE(result) << "prepares, but the write itself is refused";
  auto count = connection_.Select("SELECT COUNT(*) FROM ZITEM");
  ASSERT_TRUE(count);
  EXPECT_EQ(count->textAt(1), "3");
}

TEST_F(StoreConnectionTest, OneStatementRunAgainAndAgainGivesIndependentResults) {
  const char* byType = "SELECT ZTITLE FROM ZITEM WHERE ZTYPE=? ORDER BY Z_PK";
  auto books = connection_.Select(byType, {"Book"});
  auto movies = connection_.Select(byType, {"Movie"});  // while the first is still read
  ASSERT_TRUE(books && movies);
  EXPECT_EQ(movies->text("ZTITLE"), "Gamma");
  EXPECT_EQ(books->text("ZTITLE"), "Alpha");
  EXPECT_EQ(books->rowCount(), 2);
  books.reset();
  for (int i = 0; i < 3; ++i) {  // a released statement is taken again, its old value unbound
    auto again = connection_.Select(byType, {"Book"});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->text("ZTITLE"), "Alpha");
    EXPECT_EQ(again->rowCount(), 2);
  }
  auto unbound = connection_.Select(byType);
  ASSERT_TRUE(unbound);
  EXPECT_TRUE(unbound->atEnd()) << "a statement given back forgets its parameters";
  EXPECT_EQ(movies->rowCount(), 1);
}

TEST_F(StoreConnectionTest, AResultOutlivesItsConnection) {
  std::shared_ptr<QueryResult> result;
  {
    auto connection = std::make_shared<StoreConnection>();
    connection->databaseFile = file_;
    ASSERT_TRUE(connection->Connect());
    result = connection->Select("SELECT ZTITLE FROM ZITEM ORDER BY Z_PK");
  }
  ASSERT_TRUE(result);
  EXPECT_EQ(result->text("ZTITLE"), "Alpha");
}

}  // namespace
}  // namespace vt
