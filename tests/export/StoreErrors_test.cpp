// A library file that is not a Delicious Library 2 store ends the run with an error that names
// the file and what is missing; the phase it stopped commits nothing, and the next run works.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "export/ExportRunFixture.h"
#include "platform/Errors.h"

namespace vt::test {
namespace {

using Strings = std::vector<std::string>;

void writeSqlite(const std::filesystem::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

class StoreErrorsTest : public ExportRunFixture {
 protected:
  // Runs the export and returns the message of the error that ends it.
  std::string failingRun() {
    try {
      window->DoExport();
    } catch (const AbsentObjectError& error) {
      return error.what();
    }
    ADD_FAILURE() << "the run ended without an error";
    return "";
  }

  // A good store, exported by the same window right after a failed run.
  void expectTheNextRunWorks() {
    StoreBuilder good;
    good.addTitle({.type = "Book", .title = "Good", .uuid = "UUID-GOOD"});
    useLibrary(good.write(dir / "good.sqlite"));
    clearFlags();
    modMain::blExportBooks = true;
    statuses.clear();
    window->DoExport();
    EXPECT_EQ(statuses.back(), "Status: Done. 1 processed.");
    EXPECT_EQ(db.rows("SELECT Title FROM titles"), Strings{"Good"});
    EXPECT_FALSE(window->runInProgress());
  }
};

TEST_F(StoreErrorsTest, FilesThatAreNoStoreAreNamedWithWhatIsMissing) {
  VT_REQUIRE_MYSQL();
  const auto notSqlite = dir.write("notes.txt", "Just some notes, not a database at all.\n");
  const auto otherSqlite = dir / "other.sqlite";
  writeSqlite(otherSqlite, "CREATE TABLE recipes (name TEXT); INSERT INTO recipes VALUES ('x');");
  StoreBuilder withoutNotes;
  withoutNotes.addTitle({.type = "Book", .title = "A"});
  withoutNotes.omitColumn("ZABSTRACTAMAZONATTRIBUTESHOLDER", "ZNOTES");
  const auto noNotesColumn = withoutNotes.write(dir / "no-notes.sqlite");

  struct Case {
    std::filesystem::path file;
    const char* missing;
  };
  const Case cases[] = {{notSqlite, "file is not a database"},
                        {otherSqlite, "no such table: ZABSTRACTAMAZONATTRIBUTESHOLDER"},
                        {noNotesColumn, "no such column: ZNOTES"}};
  for (const Case& c : cases) {
    useLibrary(c.file);
    clearFlags();
    modMain::blExportBooks = true;
    statuses.clear();
    const std::string message = failingRun();
    EXPECT_NE(message.find(c.file.string()), std::string::npos) << message;
    EXPECT_NE(message.find(c.missing), std::string::npos) << message;
    EXPECT_EQ(statuses, Strings{"Status: Processing Books..."}) << "no closing or final status";
    EXPECT_FALSE(window->runInProgress());
  }
  EXPECT_EQ(count("titles"), "0");
  expectTheNextRunWorks();
}

TEST_F(StoreErrorsTest, AStoreWithoutLoansEndsTheRunInTheBorrowersPhase) {
  VT_REQUIRE_MYSQL();
  StoreBuilder store;
  const int book = store.addTitle({.type = "Book", .title = "Lent"});
  store.addShelf("Shelf", "SHELF-1", {book});
  store.addPerson("uid-1");
  store.omitTable("ZLOAN");
  useLibrary(store.write(dir / "no-loans.sqlite"));
  checkLoans(true);
  checkShelves(true);
  modMain::blExportBooks = true;

  const std::string message = failingRun();
  EXPECT_NE(message.find((dir / "no-loans.sqlite").string()), std::string::npos) << message;
  EXPECT_NE(message.find("no such table: ZLOAN"), std::string::npos) << message;
  EXPECT_EQ(statuses, Strings{"Status: Processing borrowers and loans..."})
      << "neither the shelves nor the titles run";
  for (const char* table : {"borrowers", "loans", "shelves", "titles"}) {
    EXPECT_EQ(count(table), "0") << table;
  }
  expectTheNextRunWorks();
}

TEST_F(StoreErrorsTest, WhatThePhaseWroteBeforeTheErrorIsRolledBack) {
  VT_REQUIRE_MYSQL();
  StoreBuilder store;
  store.addTitle({.type = "Book", .title = "A first", .uuid = "UUID-A"});
  store.addTitle({.type = "Book", .title = "B second", .description = "<p>needs the texts</p>"});
  store.addTitle({.type = "Movie", .title = "Earlier phase", .uuid = "UUID-M"});
  store.omitTable("ZRICHTEXTCONTAINER");
  useLibrary(store.write(dir / "no-descriptions.sqlite"));
  modMain::blExportMovies = modMain::blExportBooks = true;

  const std::string message = failingRun();
  EXPECT_NE(message.find("no such table: ZRICHTEXTCONTAINER"), std::string::npos) << message;
  EXPECT_EQ(statuses, (Strings{"Status: Processing Movies...", "Status: Processing Movie... 2",
                               "Status: Movie processing complete!", "Status: Processing Books...",
                               "Status: Processing Book... 2"}));
  // A commit on the run's connection, as a later phase would make, must not bring back what
  // the stopped phase wrote.
  modMain::mysql().Commit();
  EXPECT_EQ(db.rows("SELECT UUID FROM titles"), Strings{"UUID-M"})
      << "the Movie phase committed; the Book phase's first title did not stay";
}

}  // namespace
}  // namespace vt::test
