// A library file that is not a Delicious Library 2 store, or that cannot be read, ends the run
// with an error that names the file and what is wrong; the phase it stopped commits nothing, and
// the next run works. A library path that is no regular file is never opened.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QProgressBar>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "export/ExportRunFixture.h"
#include "records/StoreError.h"
#include "support/UnprivilegedUser.h"
#include "support/WatchedFifo.h"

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
    } catch (const StoreError& error) {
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
    EXPECT_EQ(statuses, (Strings{"Status: Processing Books...", "Status: Ready"}))
        << "no closing or final status; the phase's status does not stay";
    EXPECT_EQ(window->control<QProgressBar>("pBar").value(), 0);
    EXPECT_FALSE(window->runInProgress());
  }
  EXPECT_EQ(count("titles"), "0");
  expectTheNextRunWorks();
}

// Covers are asked for and the store has no table of them: not a library without covers, but a
// store the export cannot read. Both runs end at the first title, storing nothing of the phase.
TEST_F(StoreErrorsTest, AStoreWithoutCoversWhileCoversAreAskedForEndsBothRuns) {
  VT_REQUIRE_MYSQL();
  StoreBuilder store;
  store.addTitle({.type = "Book", .title = "A", .uuid = "UUID-A"});
  store.omitTable("ZLAZYCOVERIMAGEDATA");
  const auto file = store.write(dir / "no-covers.sqlite");
  useLibrary(file);
  modMain::blExportBooks = modMain::blExportImages = true;
  std::filesystem::create_directories(dir / "covers");
  modMain::ImageExportDir = dir / "covers";

  const std::string message = failingRun();
  EXPECT_NE(message.find(file.string()), std::string::npos) << message;
  EXPECT_NE(message.find("no such table: ZLAZYCOVERIMAGEDATA"), std::string::npos) << message;
  EXPECT_EQ(count("titles"), "0");

  dialogs->files = {dir / "Library.sql"};
  try {
    window->DoMakeScript();
    ADD_FAILURE() << "the script run ended without an error";
  } catch (const StoreError& error) {
    EXPECT_NE(std::string(error.what()).find("no such table: ZLAZYCOVERIMAGEDATA"),
              std::string::npos)
        << error.what();
  }
  EXPECT_EQ(statuses.back(), "Status: Ready");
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
  EXPECT_EQ(statuses, (Strings{"Status: Processing borrowers and loans...", "Status: Ready"}))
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
  // Enough titles before the one that cannot be read for some to be saved and shown first.
  for (int i = 1; i <= 600; ++i) {
    store.addTitle({.type = "Book", .title = "A then " + std::to_string(1000 + i)});
  }
  store.addTitle({.type = "Book", .title = "B last", .description = "<p>needs the texts</p>"});
  store.addTitle({.type = "Movie", .title = "Earlier phase", .uuid = "UUID-M"});
  store.omitTable("ZRICHTEXTCONTAINER");
  useLibrary(store.write(dir / "no-descriptions.sqlite"));
  modMain::blExportMovies = modMain::blExportBooks = true;

  const std::string message = failingRun();
  EXPECT_NE(message.find("no such table: ZRICHTEXTCONTAINER"), std::string::npos) << message;
  ASSERT_GT(statuses.size(), 5u);
  EXPECT_EQ(Strings(statuses.begin(), statuses.begin() + 5),
            (Strings{"Status: Processing Movies...", "Status: Processing Movie... 2",
                     "Status: Movie processing complete!", "Status: Processing Books...",
                     "Status: Processing Book... 2"}));
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "Status: Book processing complete!"), 0);
  // A commit on the run's connection, as a later phase would make, must not bring back what
  // the stopped phase wrote.
  modMain::mysql().Commit();
  EXPECT_EQ(db.rows("SELECT UUID FROM titles"), Strings{"UUID-M"})
      << "the Movie phase committed; the Book phase's first title did not stay";
}

// A damaged page of the store, and the phases that meet it.
struct DamageCase {
  const char* name;
  const char* btree;       // the table or index whose page is overwritten
  bool middleLeaf;         // one of its middle leaf pages; otherwise its root page
  const char* phase;       // "titles", "titles and covers", "shelves" or "loans"
  const char* statusStem;  // how every status of that phase starts, in both runs
  bool rowsBeforeTheError;
};

void PrintTo(const DamageCase& c, std::ostream* out) {
  *out << c.name;
}

// The library that every case damages: 3,000 books, each with a description, the first five
// with covers and on loan to one of two borrowers, and a shelf holding every book.
const std::filesystem::path& pristineLibrary() {
  static const auto folder = std::make_unique<TempDir>();
  static const std::filesystem::path file = [] {
    StoreBuilder store;
    std::vector<int> books;
    for (int i = 1; i <= 3000; ++i) {
      char title[16];
      std::snprintf(title, sizeof title, "Book %04d", i);
      books.push_back(store.addTitle(
          {.type = "Book",
           .title = title,
           .description = std::string("<p>The description of ") + title + "</p>",
           .cover = i <= 5 ? std::optional<std::string>("\xFF\xD8 cover") : std::nullopt}));
    }
    store.addShelf("Everything", "SHELF-ALL", books);
    const int reader = store.addPerson("reader:ABPerson");
    const int friendPk = store.addPerson("friend:ABPerson");
    for (int i = 1; i <= 5; ++i) {
      store.addLoan(i % 2 == 0 ? reader : friendPk, books[i - 1], 233000000.0 + i);
    }
    return store.write(*folder / "Library.sqlite");
  }();
  return file;
}

// The library goes bad while a run reads it (a disk that fails, another program that writes
// it): the run has checked it at its start, and its phase opens the store after the damage.
class DamagedStoreTest : public StoreErrorsTest, public testing::WithParamInterface<DamageCase> {
 protected:
  // A copy of the library, whose case's page is overwritten as soon as a phase is announced.
  std::filesystem::path damagedDuringTheRun() {
    const auto file = dir / "Library.sqlite";
    std::filesystem::remove(file);
    std::filesystem::copy_file(pristineLibrary(), file);
    damageAt_ = QObject::connect(window.get(), &Window1::statusShown, [this, file] {
      QObject::disconnect(damageAt_);
      const DamageCase& c = GetParam();
      const StorePages pages = pagesOf(file, c.btree);
      if (c.middleLeaf) {
        EXPECT_GT(pages.leaves.size(), 2u) << c.btree << " spans several leaves";
      }
      damagePage(file, c.middleLeaf ? pages.leaves[pages.leaves.size() / 2] : pages.root);
    });
    return file;
  }

  void choosePhase() {
    const std::string phase = GetParam().phase;
    clearFlags();
    checkShelves(phase == "shelves");
    checkLoans(phase == "loans");
    modMain::blExportShelves = phase == "shelves";
    modMain::blExportLoans = phase == "loans";
    modMain::blExportBooks = phase.starts_with("titles");
    modMain::blExportImages = phase == "titles and covers";
    std::filesystem::create_directories(dir / "covers");
    modMain::ImageExportDir = dir / "covers";
  }

  // Runs one of the two runs; it must end with the store's read error for the file.
  template <class Run>
  void expectTheRunEndsWithTheReadError(const std::filesystem::path& file, Run run) {
    statuses.clear();
    try {
      run();
      ADD_FAILURE() << "the run ended without an error";
    } catch (const StoreReadError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(file.string()), std::string::npos) << message;
      EXPECT_NE(message.find("malformed"), std::string::npos) << "SQLite's error: " << message;
    }
    EXPECT_FALSE(window->runInProgress());
    ASSERT_GE(statuses.size(), 2u);
    for (const std::string& status : statuses) {
      EXPECT_FALSE(status.starts_with("Status: Done")) << status;
      EXPECT_EQ(status.find("complete!"), std::string::npos) << status;
    }
    EXPECT_EQ(statuses.back(), "Status: Ready") << "the phase's status does not stay";
    EXPECT_EQ(window->control<QProgressBar>("pBar").value(), 0);
    const std::string& lastOfThePhase = statuses[statuses.size() - 2];
    EXPECT_TRUE(lastOfThePhase.starts_with(GetParam().statusStem)) << lastOfThePhase;
    EXPECT_EQ(statuses.size() > 2, GetParam().rowsBeforeTheError)
        << "rows of the phase went through before the damaged page";
  }

  QMetaObject::Connection damageAt_;
};

TEST_P(DamagedStoreTest, BothRunsEndWithTheErrorAndStoreNothing) {
  VT_REQUIRE_MYSQL();
  auto file = damagedDuringTheRun();
  useLibrary(file);
  choosePhase();

  expectTheRunEndsWithTheReadError(file, [this] { window->DoExport(); });
  for (const char* table : {"titles", "shelves", "shelftitles", "borrowers", "loans"}) {
    EXPECT_EQ(count(table), "0") << table << ": the phase's rows are rolled back";
  }

  const auto script = dir / "Library.sql";
  dialogs->files = {script};
  file = damagedDuringTheRun();
  expectTheRunEndsWithTheReadError(file, [this] { window->DoMakeScript(); });
  EXPECT_EQ(window->exportText, nullptr) << "the script file is closed";
  EXPECT_FALSE(std::filesystem::exists(script)) << "no partial script";

  expectTheNextRunWorks();
}

INSTANTIATE_TEST_SUITE_P(
    Pages, DamagedStoreTest,
    testing::Values(
        DamageCase{"Titles", "ZABSTRACTAMAZONATTRIBUTESHOLDER", true, "titles",
                   "Status: Processing Book", false},
        DamageCase{"Descriptions", "ZRICHTEXTCONTAINER", true, "titles", "Status: Processing Book",
                   true},
        DamageCase{"DescriptionIndex", "ZRICHTEXTCONTAINER_ZAMAZONPERCOUNTRYCACHEENTRY1_INDEX",
                   true, "titles", "Status: Processing Book", true},
        DamageCase{"CoverImages", "ZLAZYCOVERIMAGEDATA", false, "titles and covers",
                   "Status: Processing Book", false},
        DamageCase{"Shelves", "ZSHELF", false, "shelves", "Status: Processing shelves", false},
        DamageCase{"ShelfEntries", "Z_6SHELVES", true, "shelves", "Status: Processing shelves",
                   false},
        DamageCase{"TitlesOfAShelf", "ZABSTRACTAMAZONATTRIBUTESHOLDER", true, "shelves",
                   "Status: Processing shelves", false},
        DamageCase{"Borrowers", "ZSHELF", false, "loans", "Status: Processing borrowers and loans",
                   false},
        DamageCase{"Loans", "ZLOAN", false, "loans", "Status: Processing borrowers and loans",
                   false},
        DamageCase{"StoreLayout", "sqlite_master", false, "titles", "Status: Processing Book",
                   false}),
    [](const testing::TestParamInfo<DamageCase>& caseInfo) {
      return std::string(caseInfo.param.name);
    });

// A small library whose titles fit one page of the store: five books on a shelf, each lent to
// one of two borrowers. Keys in ZSHELF: the reader 1, the shelf 2, an empty shelf 3, the friend
// 4 and a newcomer without loans 5; so the last entry of the index of shelf entries names the
// shelf 2, and the last of the index of loans the friend.
const std::filesystem::path& smallLibrary() {
  static const auto folder = std::make_unique<TempDir>();
  static const std::filesystem::path file = [] {
    StoreBuilder store;
    std::vector<int> books;
    for (int i = 1; i <= 5; ++i) {
      books.push_back(store.addTitle({.type = "Book", .title = "Book " + std::to_string(i)}));
    }
    const int reader = store.addPerson("reader:ABPerson");
    store.addShelf("Everything", "SHELF-ALL", books);
    store.addShelf("Empty", "SHELF-EMPTY");
    const int friendPk = store.addPerson("friend:ABPerson");
    store.addPerson("newcomer:ABPerson");
    for (int i = 1; i <= 5; ++i) {
      store.addLoan(i % 2 == 0 ? reader : friendPk, books[i - 1], 233000000.0 + i);
    }
    return store.write(*folder / "Small.sqlite");
  }();
  return file;
}

// The library was damaged before the run: the run's check finds it before anything is written,
// so an earlier export's rows stay as they are, and Make Script asks for no file and keeps the
// script of an earlier run. Every case but the overwritten pages hides or changes rows without
// an error: with the cell pointers of the titles' one page zeroed, the joins of loans and shelf
// entries find no title, and the phases would replace both with nothing; an index entry that
// names the next borrower or shelf (which SQLite's quick check does not see) moves a loan or a
// shelf entry there; a file cut inside its last page reads as if its last bytes were zeros.
TEST_F(StoreErrorsTest, ADamagedStoreIsFoundBeforeAnythingIsWritten) {
  VT_REQUIRE_MYSQL();
  using Damage = std::function<void(const std::filesystem::path&)>;
  const auto overwrite = [](const char* btree, bool middleLeaf) -> Damage {
    return [btree, middleLeaf](const std::filesystem::path& file) {
      const StorePages pages = pagesOf(file, btree);
      damagePage(file, middleLeaf ? pages.leaves[pages.leaves.size() / 2] : pages.root);
    };
  };
  const auto nameNextKey = [](const char* index) -> Damage {
    return [index](const std::filesystem::path& file) { nameNextKeyInLastIndexEntry(file, index); };
  };
  struct Case {
    const char* what;
    const std::filesystem::path& library;
    Damage damage;
  };
  const Case cases[] = {
      {"the titles' page, its cell pointers zeroed", smallLibrary(),
       [](const std::filesystem::path& file) {
         zeroPageBytes(file, pagesOf(file, "ZABSTRACTAMAZONATTRIBUTESHOLDER").root, 8, 200);
       }},
      {"a page of descriptions overwritten", pristineLibrary(),
       overwrite("ZRICHTEXTCONTAINER", true)},
      {"the loans' page overwritten", pristineLibrary(), overwrite("ZLOAN", false)},
      {"the last loan's index entry names the next borrower", smallLibrary(),
       nameNextKey("ZLOAN_ZBORROWER_INDEX")},
      {"the last shelf entry's index entry names the next shelf", smallLibrary(),
       nameNextKey("Z_6SHELVES_Z_38SHELVES_INDEX")},
      {"cut by one byte", smallLibrary(),
       [](const std::filesystem::path& file) {
         std::filesystem::resize_file(file, std::filesystem::file_size(file) - 1);
       }},
  };
  const auto file = dir / "Library.sqlite";
  const auto script = dir / "Library.sql";
  const std::string earlierScript = "CREATE DATABASE IF NOT EXISTS `earlier`;\n";
  const auto storedRows = [this] {
    return Strings{db.scalar("SELECT GROUP_CONCAT(borrowerid, mediauuid ORDER BY id) FROM loans"),
                   db.scalar("SELECT GROUP_CONCAT(shelfid, titleuuid) FROM shelftitles"),
                   db.scalar("SELECT COUNT(*) FROM borrowers"), count("titles")};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(file);
    std::filesystem::copy_file(c.library, file);
    useLibrary(file);
    clearFlags();
    checkShelves(true);
    checkLoans(true);
    modMain::blExportBooks = true;
    emptyTables(db, "titles");
    window->DoExport();
    ASSERT_TRUE(statuses.back().starts_with("Status: Done. ")) << statuses.back();
    const Strings before = storedRows();
    ASSERT_NE(before[0], "<NULL>");
    ASSERT_NE(before[1], "<NULL>");

    c.damage(file);
    dir.write("Library.sql", earlierScript);
    for (const bool scriptRun : {false, true}) {
      SCOPED_TRACE(scriptRun ? "Make Script" : "Export to DB");
      statuses.clear();
      dialogs->files = {script};
      try {
        scriptRun ? window->DoMakeScript() : window->DoExport();
        ADD_FAILURE() << "the run ended without an error";
      } catch (const StoreReadError& error) {
        const std::string message = error.what();
        EXPECT_EQ(message.rfind(file.string() + " cannot be read as a Delicious Library 2 store: "
                                                "the file is damaged (",
                                0),
                  0u)
            << message;
        EXPECT_EQ(message.ends_with(". No script was written."), scriptRun) << message;
      }
      EXPECT_EQ(statuses, Strings{"Status: Ready"}) << "no phase began";
      EXPECT_FALSE(window->runInProgress());
    }
    EXPECT_EQ(dialogs->files.size(), 1u) << "no script file was asked for";
    EXPECT_EQ(readFile(script), earlierScript);
    EXPECT_EQ(storedRows(), before) << "the rows of the earlier export stay";
  }
}

// A library path that cannot be opened as a store (a folder, a pipe, a device, a file the user
// may not read) ends both runs before anything is written, with the reason: no phase, no "Done",
// and Make Script keeps the script of an earlier run at the chosen name. A pipe is never opened:
// it would block the run in open() for good.
TEST_F(StoreErrorsTest, AStoreThatCannotBeOpenedEndsBothRunsAndKeepsAnEarlierScript) {
  VT_REQUIRE_MYSQL();
  const UnprivilegedUser user;
  ASSERT_EQ(user.failure(), "");
  WatchedFifo fifo(dir / "Pipe.sqlite");
  std::filesystem::create_directory(dir / "Folder.sqlite");
  StoreBuilder store;
  store.addTitle({.type = "Book", .title = "A"});
  const auto unreadable = store.write(dir / "Unreadable.sqlite");
  std::filesystem::permissions(unreadable, std::filesystem::perms::none);
  user.takeOver(dir.path());
  struct Case {
    std::filesystem::path library;
    std::string why;
    bool asUnprivilegedUser;  // root may read any file
  };
  const Case cases[] = {
      {dir / "Folder.sqlite", "is not a regular file", false},
      {fifo.path(), "is not a regular file", false},
      {"/dev/null", "is not a regular file", false},
      {unreadable, "cannot be opened: Permission denied", true},
  };
  const auto script = dir / "Library.sql";
  const std::string earlierScript = "CREATE DATABASE IF NOT EXISTS `earlier`;\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library.string());
    useLibrary(c.library);
    clearFlags();
    checkShelves(true);
    checkLoans(true);
    modMain::blExportShelves = modMain::blExportLoans = modMain::blExportBooks = true;
    dir.write("Library.sql", earlierScript);
    std::optional<ActingAs> unprivileged;
    if (c.asUnprivilegedUser) {
      unprivileged.emplace(user);
      ASSERT_TRUE(unprivileged->holds()) << unprivileged->failure();
    }
    for (const bool scriptRun : {false, true}) {
      SCOPED_TRACE(scriptRun ? "Make Script" : "Export to DB");
      dialogs->messages.clear();
      dialogs->files = {script};
      statuses.clear();
      try {
        scriptRun ? window->DoMakeScript() : window->DoExport();
        ADD_FAILURE() << "the run ended without an error";
      } catch (const StoreReadError& error) {
        EXPECT_EQ(error.what(), "Error connecting to library database! " + c.library.string() +
                                    " " + c.why + (scriptRun ? ". No script was written." : ""));
      }
      EXPECT_EQ(dialogs->messages, Strings{}) << "one error, not one message per phase";
      EXPECT_EQ(statuses, Strings{"Status: Ready"}) << "no phase, no \"Done\"";
      EXPECT_FALSE(window->runInProgress());
    }
    unprivileged.reset();
    EXPECT_EQ(readFile(script), earlierScript) << "the earlier script stays as it was";
  }
  EXPECT_FALSE(fifo.wasOpened());
  EXPECT_EQ(stored(), Strings(5, "0"));
}

}  // namespace
}  // namespace vt::test
