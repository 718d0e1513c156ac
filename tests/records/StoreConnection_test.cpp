/*
 * Tests StoreConnection, a read-only SQLite reader, against files made here through the raw SQLite
 * API. A fixture writes a three-row ZITEM table and connects. The tests check that Select binds
 * parameters, counts rows without moving off the current row, reads values as SQLite text, and
 * gives independent results when the same SQL runs more than once. They also check that a result
 * stays readable after its connection is gone. Other tests damage copies of a file, lock it from
 * another connection or aim at paths that are not regular files, and check the StoreReadError,
 * error text or failed Connect that each of these gives.
 */
#include "records/StoreConnection.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <memory>

#include "platform/Errors.h"
#include "support/StoreBuilder.h"
#include "support/TempDir.h"
#include "support/WatchedFifo.h"

namespace vt {
namespace {

// Opens read-write, unlike StoreConnection, so that it can create and fill the test files; each
// call must succeed, and SQLite's message is shown when it does not. sqlite3_free accepts the null
// error that a success leaves.
void runSql(const std::filesystem::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// ZITEM holds two Books, one with a NULL title, and one Movie with a NULL creation date and an
// empty blob, so NULL and blob reads are both covered.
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
  // Both Book rows are counted while the result still stands on the first, and "TITLE" finds the
  // 'title' alias because names match without regard to case.
  EXPECT_EQ(result->rowCount(), 2);
  EXPECT_EQ(result->text("TITLE"), "Alpha");
  result->moveNext();
  EXPECT_EQ(result->rowCount(), 2) << "counting again keeps the current row";
  EXPECT_EQ(result->text("Z_PK"), "2");
  EXPECT_EQ(result->text("title"), "") << "NULL reads as empty text";
  result->moveNext();
  EXPECT_TRUE(result->atEnd());
  // moveFirst rewinds from the end, so the first row can be read again.
  result->moveFirst();
  EXPECT_EQ(result->text("z_pk"), "1");
}

TEST_F(StoreConnectionTest, ValuesReadInSqliteTextFormAndBlobsAsBytes) {
  auto result =
      connection_.Select("SELECT ZITEM.ZCREATIONDATE, ZITEM.ZDATA FROM ZITEM WHERE Z_PK=?", {"1"});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->text("ZCREATIONDATE"), "232000000.5")
      << "table.column answers to its bare name";
  // The blob is compared with an explicit length of 5, so a read that stopped at the embedded zero
  // byte would fail.
  EXPECT_EQ(result->text("ZDATA"), std::string("\xFF\xD8\x00\x01\x02", 5));
  EXPECT_FALSE(result->hasField("ZMISSING"));
  // hasField answers false for an unknown name, while text throws for it.
  EXPECT_THROW(result->text("ZMISSING"), AbsentObjectError);
}

TEST_F(StoreConnectionTest, AParameterIsBoundNotSpliced) {
  // If this value were spliced into the SQL text, the quoted OR would match all three rows; bound
  // as a parameter, it is one odd type name that matches none.
  auto result = connection_.Select("SELECT Z_PK FROM ZITEM WHERE ZTYPE=?", {"x' OR '1'='1"});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->rowCount(), 0);
  EXPECT_TRUE(result->atEnd());
}

TEST_F(StoreConnectionTest, BadStatementsAndFilesGiveNoResult) {
  // A statement that fails to prepare gives a null result, and errorMessage keeps SQLite's
  // message.
  EXPECT_EQ(connection_.Select("SELECT * FROM ZLOAN"), nullptr);
  EXPECT_NE(connection_.errorMessage().find("no such table: ZLOAN"), std::string::npos);

  StoreConnection notSqlite;
  notSqlite.databaseFile = dir_.write("plain.txt", "This is not a database, just some text.\n");
  ASSERT_TRUE(notSqlite.Connect()) << "SQLite reads nothing until the first statement";
  // The file's bad content shows only when the first statement runs, and the failure comes back as
  // a null result with a message.
  EXPECT_EQ(notSqlite.Select("SELECT 1 FROM ZITEM"), nullptr);
  EXPECT_FALSE(notSqlite.errorMessage().empty());

  StoreConnection missing;
  missing.databaseFile = dir_ / "missing.sqlite";
  // A missing file fails Connect, because opening read-only does not create it.
  EXPECT_FALSE(missing.Connect());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "missing.sqlite"))
      << "opening read-only creates nothing";
}

TEST_F(StoreConnectionTest, TheStoreIsOpenedReadOnly) {
  // DELETE prepares on a read-only connection; it is the step that is refused, and that refusal is
  // thrown rather than returned as a null result.
  EXPECT_THROW(connection_.Select("DELETE FROM ZITEM"), StoreReadError)
      << "prepares, but the write itself is refused";
  auto count = connection_.Select("SELECT COUNT(*) FROM ZITEM");
  ASSERT_TRUE(count);
  // COUNT(*) has no alias, so its one column is read by position 1; all three rows are still there
  // after the refused DELETE.
  EXPECT_EQ(count->textAt(1), "3");
}

TEST_F(StoreConnectionTest, OneStatementRunAgainAndAgainGivesIndependentResults) {
  const char* byType = "SELECT ZTITLE FROM ZITEM WHERE ZTYPE=? ORDER BY Z_PK";
  auto books = connection_.Select(byType, {"Book"});
  // Two results from the same SQL must not share state: the Movie result stands on Gamma while the
  // Book result still reads Alpha and counts 2.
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
  // With no parameters the ? is left unbound, which SQLite treats as NULL; ZTYPE=NULL is never
  // true, so an empty result shows that the Book bound by the earlier runs was cleared.
  auto unbound = connection_.Select(byType);
  ASSERT_TRUE(unbound);
  EXPECT_TRUE(unbound->atEnd()) << "a statement given back forgets its parameters";
  // The Movie result, opened before all the reuse, still counts its one row.
  EXPECT_EQ(movies->rowCount(), 1);
}

TEST_F(StoreConnectionTest, AResultOutlivesItsConnection) {
  std::shared_ptr<QueryResult> result;
  {
    auto connection = std::make_shared<StoreConnection>();
    connection->databaseFile = file_;
    ASSERT_TRUE(connection->Connect());
    // The connection is destroyed at the end of this block, while result is kept outside it.
    result = connection->Select("SELECT ZTITLE FROM ZITEM ORDER BY Z_PK");
  }
  ASSERT_TRUE(result);
  EXPECT_EQ(result->text("ZTITLE"), "Alpha");
}

// What a read that fails on the file raises: its type, the file and SQLite's error.
void expectReadError(const std::function<void()>& read, const std::filesystem::path& file,
                     const std::string& sqliteError) {
  // Only StoreReadError is caught here: another exception type passes out and fails the test, and
  // a read that throws nothing is reported as a failure.
  try {
    read();
    ADD_FAILURE() << "the read ended without an error";
  } catch (const StoreReadError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find(file.string()), std::string::npos) << message;
    EXPECT_NE(message.find(sqliteError), std::string::npos) << message;
  }
}

// A table of 600 rows over several leaf pages, one of them overwritten. However the rows are
// read, the damaged page is an error, never the end of the rows.
TEST(StoreConnectionDamageTest, ADamagedPageIsAnErrorWhereverTheReadMeetsIt) {
  test::TempDir dir;
  const auto pristine = dir / "pristine.sqlite";
  // Each title is padded with a run of 'x', so that 600 rows fill several leaf pages.
  runSql(pristine,
         "CREATE TABLE ZITEM (Z_PK INTEGER PRIMARY KEY, ZTITLE VARCHAR);"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600)"
         " INSERT INTO ZITEM SELECT i, printf('Title %04d %.80c', i, 'x') FROM n;");
  const test::StorePages pages = test::pagesOf(pristine, "ZITEM");
  ASSERT_GT(pages.leaves.size(), 3u) << "the rows span several leaves";
  // The middle leaf has at least one good leaf before it, so a forward walk reads some rows before
  // it meets the damage.
  const int middleLeaf = pages.leaves[pages.leaves.size() / 2];

  enum class Read { Select, Count, Walk };
  struct Case {
    const char* name;
    const char* statement;
    int damagedPage;
    Read read;
  };
  // Root damage fails the first read inside Select. The DESC sort must read every row before it
  // can return one, so middle-leaf damage fails Select as well. The unsorted statement reads its
  // first row from a good leaf, which leaves the damage to rowCount or to moveNext.
  const Case cases[] = {
      {"root, first row", "SELECT ZTITLE FROM ZITEM", pages.root, Read::Select},
      {"sorted, first row", "SELECT ZTITLE FROM ZITEM ORDER BY ZTITLE DESC", middleLeaf,
       Read::Select},
      {"row count after a good first row", "SELECT ZTITLE FROM ZITEM", middleLeaf, Read::Count},
      {"walk forward", "SELECT ZTITLE FROM ZITEM", middleLeaf, Read::Walk},
  };
  int caseNumber = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case damages its own copy, so no case reads another case's damage.
    const auto file = dir / ("damaged-" + std::to_string(++caseNumber) + ".sqlite");
    std::filesystem::copy_file(pristine, file);
    test::damagePage(file, c.damagedPage);
    StoreConnection store;
    store.databaseFile = file;
    ASSERT_TRUE(store.Connect());

    // Twice: the statement goes back to the connection after the error, and running it
    // again meets the same page again rather than reading as empty.
    for (int attempt = 1; attempt <= 2; ++attempt) {
      SCOPED_TRACE(attempt);
      std::shared_ptr<QueryResult> result;
      int rowsRead = 0;
      expectReadError(
          [&] {
            switch (c.read) {
              case Read::Select:
                store.Select(c.statement);
                break;
              case Read::Count:
                result = store.Select(c.statement);
                // An ASSERT inside the lambda returns only from the lambda, and expectReadError
                // then reports that no error was thrown.
                ASSERT_FALSE(result->atEnd());
                result->rowCount();
                break;
              case Read::Walk:
                for (result = store.Select(c.statement); !result->atEnd(); result->moveNext()) {
                  ++rowsRead;
                }
                break;
            }
          },
          file, "database disk image is malformed");
      if (c.read == Read::Walk) {
        EXPECT_GT(rowsRead, 0) << "the leaves before the damaged one are read";
        // Fewer than 600 rows shows that the walk stopped at the damage instead of skipping past
        // it.
        EXPECT_LT(rowsRead, 600);
        EXPECT_TRUE(result->atEnd()) << "no row is left current after the error";
      }
    }
  }
}

// SQLite's quick check of a file: "ok", or its first problem.
std::string quickCheck(const std::filesystem::path& file) {
  sqlite3* raw = nullptr;
  // The file is opened read-only; if the callback never runs, answer keeps "no answer", which is
  // not "ok".
  sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
  std::string answer = "no answer";
  sqlite3_exec(
      db.get(), "PRAGMA quick_check(1)",
      [](void* out, int, char** values, char**) {
        *static_cast<std::string*>(out) = values[0] != nullptr ? values[0] : "";
        return 0;
      },
      &answer, nullptr);
  return answer;
}

// A damaged page need not make a query fail: the integrity check finds the damage before the
// queries read the file, and names the file and the first problem. That takes the full check:
// an index entry that names another row, and a file cut inside its last page, pass SQLite's
// quick check. A sound store and a file that is no database pass (the queries tell of the
// latter).
TEST(StoreConnectionIntegrityTest, TheCheckFindsDamageThatTheQueriesDoNotReport) {
  test::TempDir dir;
  const auto pristine = dir / "pristine.sqlite";
  // The media's page comes last in the file, so that a cut at its end cuts a UUID.
  runSql(pristine,
         "CREATE TABLE ZLOAN (Z_PK INTEGER PRIMARY KEY, ZMEDIUM INTEGER);"
         "CREATE INDEX ZLOAN_ZMEDIUM_INDEX ON ZLOAN (ZMEDIUM);"
         "INSERT INTO ZLOAN VALUES (1, 2), (2, 5);"
         "CREATE TABLE ZITEM (Z_PK INTEGER PRIMARY KEY, ZTITLE VARCHAR);"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600)"
         " INSERT INTO ZITEM SELECT i, printf('Title %04d %.80c', i, 'x') FROM n;"
         "CREATE TABLE ZMEDIUM (Z_PK INTEGER PRIMARY KEY, ZUUIDSTRING VARCHAR);"
         "INSERT INTO ZMEDIUM VALUES (1, 'U-1'), (2, 'U-2'), (3, 'U-3'), (4, 'U-4'), (5, 'U-5');");
  const test::StorePages pages = test::pagesOf(pristine, "ZITEM");
  // mediaPage is the root of ZMEDIUM, whose few rows fit on that one page.
  const int mediaPage = test::pagesOf(pristine, "ZMEDIUM").root;
  const char* const join =
      "SELECT ZUUIDSTRING FROM ZLOAN JOIN ZMEDIUM ON ZMEDIUM.Z_PK = ZLOAN.ZMEDIUM";
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> damage;
    const char* problem;  // what the check reports; nothing when the file passes
    bool passesQuickCheck;
  };
  const Case cases[] = {
      {"sound", [](const std::filesystem::path&) {}, nullptr, true},
      {"cell pointers of a table's one page zeroed",
       [&](const std::filesystem::path& file) { test::zeroPageBytes(file, mediaPage, 8, 200); },
       "On tree page ", false},
      {"a leaf overwritten",
       [&](const std::filesystem::path& file) {
         test::damagePage(file, pages.leaves[pages.leaves.size() / 2]);
       },
       "Page ", false},
      {"the last index entry names the next medium",
       [](const std::filesystem::path& file) {
         // Afterwards loan 2's index entry names medium 6 while its row still holds 5; quick_check
         // passes this, and only the full check reports the row missing from the index.
         test::nameNextKeyInLastIndexEntry(file, "ZLOAN_ZMEDIUM_INDEX");
       },
       "row 2 missing from index ZLOAN_ZMEDIUM_INDEX", true},
      {"cut by one byte",
       [](const std::filesystem::path& file) {
         // Cutting one byte leaves a partial last page, which the full check reports by the file's
         // size.
         std::filesystem::resize_file(file, std::filesystem::file_size(file) - 1);
       },
       "bytes, is not a whole number of its 4096-byte pages", true},
      {"no database",
       [](const std::filesystem::path& file) { std::ofstream(file) << "Just notes.\n"; }, nullptr,
       false},
  };
  int caseNumber = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Files are numbered in case order, store-1 to store-6; the checks after the loop open store-2
    // and store-4 by those numbers, so reordering the cases changes what those checks read.
    const auto file = dir / ("store-" + std::to_string(++caseNumber) + ".sqlite");
    std::filesystem::copy_file(pristine, file);
    c.damage(file);
    EXPECT_EQ(quickCheck(file) == "ok", c.passesQuickCheck) << quickCheck(file);
    StoreConnection store;
    store.databaseFile = file;
    ASSERT_TRUE(store.Connect());
    // A null problem means checkIntegrity must not throw. That holds for the sound file and also
    // for the file that is no database, which the queries report instead.
    if (c.problem == nullptr) {
      EXPECT_NO_THROW(store.checkIntegrity());
      continue;
    }
    try {
      store.checkIntegrity();
      ADD_FAILURE() << "the check passed";
    } catch (const StoreReadError& error) {
      const std::string message = error.what();
      const std::string expectedStart =
          file.string() + " cannot be read as a Delicious Library 2 store: the file is damaged (";
      // rfind at position 0 checks that the message starts with the file name and the fixed
      // wording; the problem must appear after that start, and the message must end with the
      // closing parenthesis.
      EXPECT_EQ(message.rfind(expectedStart, 0), 0u) << message;
      EXPECT_NE(message.find(c.problem, expectedStart.size()), std::string::npos) << message;
      EXPECT_EQ(message.back(), ')') << message;
    }
  }
  // What the check stands in for: the join over the zeroed page answers, without an error.
  const auto zeroed = dir / "store-2.sqlite";
  StoreConnection store;
  store.databaseFile = zeroed;
  ASSERT_TRUE(store.Connect());
  // With its cell pointers zeroed, ZMEDIUM reads as if it had no rows, so the join succeeds and
  // returns nothing.
  auto rows = store.Select(join);
  ASSERT_TRUE(rows) << store.errorMessage();
  EXPECT_TRUE(rows->atEnd()) << "the damage hides the loans' titles";
  // And the loan whose index entry names another medium is found under that one, not its own.
  StoreConnection renamed;
  renamed.databaseFile = dir / "store-4.sqlite";
  ASSERT_TRUE(renamed.Connect());
  // Loan 2 holds medium 5 in its row, but the lookup by ZMEDIUM goes through the index, which now
  // says 6: medium 5 finds nothing and medium 6 finds loan 2.
  for (const auto& [medium, loans] : {std::pair{"5", ""}, std::pair{"6", "2"}}) {
    auto found = renamed.Select("SELECT Z_PK FROM ZLOAN WHERE ZMEDIUM = ?", {medium});
    ASSERT_TRUE(found) << renamed.errorMessage();
    EXPECT_EQ(found->atEnd() ? "" : found->text("Z_PK"), loans) << "medium " << medium;
  }
}

// Another program holds the store's exclusive lock past the busy timeout, both before this
// connection read the store's layout and after.
TEST_F(StoreConnectionTest, ALockThatDoesNotClearIsAnError) {
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &raw), SQLITE_OK);
  // locker is a plain read-write connection, and the unique_ptr closes it when the test ends.
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> locker(raw, &sqlite3_close);
  const char* statement = "SELECT ZTITLE FROM ZITEM ORDER BY Z_PK";

  StoreConnection fresh;
  fresh.databaseFile = file_;
  // The 20 ms busy timeout keeps each wait for the lock short.
  fresh.busyTimeout = std::chrono::milliseconds(20);
  ASSERT_TRUE(fresh.Connect());
  StoreConnection warm;
  warm.databaseFile = file_;
  warm.busyTimeout = std::chrono::milliseconds(20);
  ASSERT_TRUE(warm.Connect());
  // warm runs one statement before the lock; fresh has read nothing yet.
  ASSERT_TRUE(warm.Select(statement));

  // BEGIN EXCLUSIVE takes the exclusive lock at once, so both reads below wait out their timeout.
  ASSERT_EQ(sqlite3_exec(locker.get(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  for (StoreConnection* store : {&fresh, &warm}) {
    expectReadError([&] { store->Select(statement); }, file_, "database is locked");
  }

  ASSERT_EQ(sqlite3_exec(locker.get(), "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  // ROLLBACK releases the lock, and each connection must read again without reconnecting.
  for (StoreConnection* store : {&fresh, &warm}) {
    auto result = store->Select(statement);
    ASSERT_TRUE(result) << "the same connection reads again once the lock is gone";
    EXPECT_EQ(result->text("ZTITLE"), "Alpha");
  }
}

// Only a regular file, or a link to one, is opened: a FIFO would wait for a writer in open(),
// a device or a folder is no store.
TEST_F(StoreConnectionTest, OnlyARegularFileIsOpened) {
  test::WatchedFifo fifo(dir_ / "fifo.sqlite");
  std::filesystem::create_directory(dir_ / "folder.sqlite");
  std::filesystem::create_symlink(fifo.path(), dir_ / "link-to-fifo.sqlite");
  std::filesystem::create_symlink(file_, dir_ / "link-to-store.sqlite");

  struct Case {
    std::filesystem::path file;
    bool opens;
  };
  // Only the link to the fixture store opens; a FIFO, a link to it, two devices and a folder are
  // all refused.
  const Case cases[] = {{fifo.path(), false},
                        {dir_ / "link-to-fifo.sqlite", false},
                        {"/dev/null", false},
                        {"/dev/zero", false},
                        {dir_ / "folder.sqlite", false},
                        {dir_ / "link-to-store.sqlite", true}};
  for (const Case& c : cases) {
    StoreConnection store;
    store.databaseFile = c.file;
    // Connect's answer and isConnected must agree, and a refused path leaves an error that names
    // it.
    EXPECT_EQ(store.Connect(), c.opens) << c.file;
    EXPECT_EQ(store.isConnected(), c.opens) << c.file;
    if (!c.opens) {
      EXPECT_EQ(store.errorMessage(), c.file.string() + " is not a regular file");
    }
  }
  // Neither the FIFO nor the link to it may have been opened at all.
  EXPECT_FALSE(fifo.wasOpened());
}

}  // namespace
}  // namespace vt
