// What every phase shares: the progress bar, the list, opening the store, the row statuses,
// the end of a phase and its transaction. The loop itself runs on a surface without a window;
// the window's own progress bar and list are checked through whole runs.
#include <gtest/gtest.h>

#include <QProgressBar>
#include <stdexcept>

#include "export/ExportRunFixture.h"
#include "export/PhaseLoop.h"
#include "export/PhaseTransaction.h"
#include "export/StoreQueries.h"
#include "records/StoreConnection.h"
#include "support/RecordingSurface.h"

namespace vt::test {
namespace {

using Strings = std::vector<std::string>;

using PhaseLoopTest = EngineFixture;
using PhaseLoopRunTest = ExportRunFixture;

// The loop over the titles of one type, on a surface without a window.
class PhaseLoopSurfaceTest : public testing::Test {
 protected:
  void SetUp() override { modMain::ResetAll(); }
  void TearDown() override { modMain::ResetAll(); }

  void useBooks(int count) {
    StoreBuilder store;
    for (int i = 1; i <= count; ++i) {
      store.addTitle({.type = "Book", .title = "Book " + std::to_string(i)});
    }
    modMain::deliciousLibraryFile = store.write(dir / "store.sqlite");
  }

  // A titles phase whose work lists each title; it stops at the row named by stopAt.
  static ExportPhase booksPhase(RecordingSurface& surface, int stopAt = 0) {
    ExportPhase phase;
    phase.query = store::kTitlesOfType;
    phase.parameters = {"Book"};
    phase.rowText = "row ";
    phase.closingStatus = "closed";
    phase.beforeRow = [&surface] { ++surface.totalItems; };
    phase.work = [&surface, stopAt](QueryResult& row) {
      if (static_cast<int>(surface.listRows.size()) + 1 == stopAt) {
        return false;
      }
      surface.addListRow(row.text("title"));
      return true;
    };
    phase.finish = [&surface] { surface.statuses.push_back("finished"); };
    return phase;
  }

  RecordingSurface surface;
  TempDir dir;
};

TEST_F(PhaseLoopSurfaceTest, EachRowShowsProgressItsStatusAndLetsEventsRun) {
  useBooks(3);
  surface.listRows = {"left from before"};

  runExportPhase(surface, booksPhase(surface));

  EXPECT_EQ(surface.listClears, 1);
  EXPECT_EQ(surface.listRows, (Strings{"Book 1", "Book 2", "Book 3"}));
  EXPECT_EQ(surface.progress, (std::vector<int>{0, 33, 66, 100}));
  EXPECT_EQ(surface.statuses, (Strings{"row 2", "row 3", "row 4", "finished", "closed"}));
  EXPECT_EQ(surface.pendingEventTurns, 3);
  EXPECT_EQ(surface.totalItems, 3);
}

TEST_F(PhaseLoopSurfaceTest, HowALoopEndsEarly) {
  struct Case {
    const char* name;
    int stopAt;       // the row whose work answers false (0: none)
    int closeAtTurn;  // the turn of pending events at which the window is closed (0: none)
    Strings statuses;
    Strings listRows;
  };
  const Case cases[] = {
      {"work says no at row 2", 2, 0, {"row 2", "finished", "closed"}, {"Book 1"}},
      {"closed after row 2", 0, 2, {"row 2", "row 3", "finished", "closed"}, {"Book 1", "Book 2"}},
  };
  useBooks(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingSurface run;
    run.whilePending = [&run, closeAt = c.closeAtTurn](int turn) {
      run.closeRequested = turn == closeAt;
    };
    runExportPhase(run, booksPhase(run, c.stopAt));
    EXPECT_EQ(run.statuses, c.statuses);
    EXPECT_EQ(run.listRows, c.listRows);
  }
}

// A phase without rows ends quietly after its start; one that cannot open the store ends the
// run there, with the reason, and shows nothing of its own.
TEST_F(PhaseLoopSurfaceTest, APhaseWithoutRowsOrWithoutAStoreEndsAfterItsStart) {
  useBooks(0);
  ExportPhase phase = booksPhase(surface);
  phase.clearsList = false;
  surface.listRows = {"kept"};
  runExportPhase(surface, phase);
  EXPECT_EQ(surface.progress, std::vector<int>{0});
  EXPECT_EQ(surface.listRows, Strings{"kept"}) << "this phase keeps the list";
  EXPECT_TRUE(surface.statuses.empty()) << "no finish, no closing status";

  modMain::deliciousLibraryFile = dir.path();  // a folder is no store
  try {
    runExportPhase(surface, booksPhase(surface));
    ADD_FAILURE() << "the phase went on without its store";
  } catch (const StoreReadError& error) {
    EXPECT_EQ(error.what(), "Error connecting to library database! " + dir.path().string() +
                                " is not a regular file");
  }
  EXPECT_EQ(surface.scripted->messages, Strings{});
  EXPECT_TRUE(surface.statuses.empty());
}

// A phase of Export to DB is one transaction: committed before its closing status, rolled back
// when an error leaves it.
TEST_F(PhaseLoopSurfaceTest, APhaseStoresItsRowsOnlyWhenItGetsThrough) {
  VT_REQUIRE_MYSQL();
  TestDatabase db;
  db.exec("CREATE TABLE seen (title VARCHAR(50))");
  useBooks(3);
  modMain::deliciouslibraryDB = db.connect();
  for (const bool failAtTheLastRow : {true, false}) {
    SCOPED_TRACE(failAtTheLastRow ? "an error at the last row" : "through");
    db.exec("DELETE FROM seen");
    RecordingSurface run;
    ExportPhase phase = booksPhase(run);
    phase.storedAs = "books";
    phase.work = [&](QueryResult& row) {
      if (failAtTheLastRow && row.text("title") == "Book 3") {
        throw std::runtime_error("the row cannot be read");
      }
      modMain::mysql().Execute("INSERT INTO seen VALUES ('" + row.text("title") + "')");
      return true;
    };
    if (failAtTheLastRow) {
      EXPECT_THROW(runExportPhase(run, phase), std::runtime_error);
      EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM seen"), "0");
      modMain::mysql().Commit();  // a later commit on the connection keeps nothing of it
      EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM seen"), "0");
    } else {
      runExportPhase(run, phase);
      EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM seen"), "3");
      EXPECT_EQ(run.statuses.back(), "closed");
    }
  }
}

TEST_F(PhaseLoopTest, ProgressIsTheShareOfRowsDoneCutToAWholeNumber) {
  auto& bar = window->control<QProgressBar>("pBar");
  const std::tuple<int, int, int> cases[] = {{1, 3, 33}, {2, 3, 66},  {3, 3, 100},
                                             {1, 7, 14}, {7, 7, 100}, {1, 10000, 0}};
  for (const auto& [current, total, percent] : cases) {
    window->ShowProgress(current, total);
    EXPECT_EQ(bar.value(), percent) << current << " of " << total;
  }
  window->ResetProgess();
  EXPECT_EQ(bar.value(), 0);
}

// The store is moved away after the run has checked it: the phase that cannot open it ends the
// run with the reason. The phase before it stays stored; there is no "Done".
TEST_F(PhaseLoopRunTest, AStoreThatCannotBeOpenedAtAPhaseEndsTheRun) {
  VT_REQUIRE_MYSQL();
  StoreBuilder store;
  store.addTitle({.type = "Movie", .title = "Earlier phase", .uuid = "UUID-M"});
  store.addTitle({.type = "Book", .title = "Later phase", .uuid = "UUID-B"});
  const auto file = store.write(dir / "store.sqlite");
  useLibrary(file);
  modMain::blExportMovies = modMain::blExportBooks = true;
  QObject::connect(window.get(), &Window1::statusShown, [&](const QString& caption) {
    if (caption == "Status: Processing Books...") {
      std::filesystem::rename(file, dir / "moved.sqlite");
    }
  });

  try {
    window->DoExport();
    ADD_FAILURE() << "the run ended without an error";
  } catch (const StoreReadError& error) {
    EXPECT_EQ(error.what(),
              "Error connecting to library database! " + file.string() + " does not exist");
  }

  EXPECT_EQ(dialogs->messages, Strings{});
  EXPECT_EQ(statuses, (Strings{"Status: Processing Movies...", "Status: Processing Movie... 2",
                               "Status: Movie processing complete!", "Status: Processing Books...",
                               "Status: Ready"}));
  EXPECT_EQ(window->control<QProgressBar>("pBar").value(), 0);
  EXPECT_TRUE(listRows().empty());
  EXPECT_TRUE(modMain::libraryHasBeenLoaded) << "opening returned, it raised nothing";
  EXPECT_EQ(db.rows("SELECT UUID FROM titles"), Strings{"UUID-M"});
}

TEST_F(PhaseLoopTest, AnErrorWhileOpeningTheStoreCountsAsNotOpened) {
  modMain::libraryHasBeenLoaded = true;
  modMain::deliciousLibraryFile.reset();
  EXPECT_FALSE(window->CheckDLConnected());
  EXPECT_FALSE(modMain::libraryHasBeenLoaded);

  StoreBuilder store;
  useLibrary(store.write(dir / "store.sqlite"));
  EXPECT_TRUE(window->CheckDLConnected());
  EXPECT_TRUE(modMain::libraryHasBeenLoaded);
}

TEST_F(PhaseLoopRunTest, APhaseWithoutRowsResetsTheBarAndListAndShowsNothingMore) {
  VT_REQUIRE_MYSQL();
  StoreBuilder store;
  store.addTitle({.type = "Book", .title = "Only a book"});
  useLibrary(store.write(dir / "store.sqlite"));
  modMain::blExportBooks = modMain::blExportMovies = modMain::blExportTools = true;
  checkShelves(true);

  window->DoExport();

  EXPECT_EQ(statuses, (Strings{"Status: Processing shelves...", "Status: Processing Movies...",
                               "Status: Processing Books...", "Status: Processing Book... 2",
                               "Status: Book processing complete!", "Status: Processing Tools...",
                               "Status: Done. 1 processed."}));
  EXPECT_EQ(window->control<QProgressBar>("pBar").value(), 0) << "reset by the Tool phase";
  EXPECT_TRUE(listRows().empty()) << "cleared by the Tool phase";
  EXPECT_TRUE(dialogs->shown.empty());
}

}  // namespace
}  // namespace vt::test
