// What every phase shares: the progress bar, the list, opening the store, and a phase that
// finds nothing.
#include <gtest/gtest.h>

#include <QProgressBar>

#include "export/ExportRunFixture.h"
#include "export/WindowSurface.h"

namespace vt::test {
namespace {

using Strings = std::vector<std::string>;

using PhaseLoopTest = EngineFixture;
using PhaseLoopRunTest = ExportRunFixture;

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

TEST_F(PhaseLoopRunTest, AStoreThatCannotBeOpenedIsReportedOncePerPhaseAndTheRunGoesOn) {
  VT_REQUIRE_MYSQL();
  std::filesystem::create_directories(dir / "a folder");
  useLibrary(dir / "a folder");
  modMain::blExportMovies = modMain::blExportBooks = true;
  window->ShowProgress(1, 2);
  addListRow(*window, "left from before");

  window->DoExport();

  EXPECT_EQ(dialogs->messages, (Strings{"Error connecting to library database!",
                                        "Error connecting to library database!"}));
  EXPECT_EQ(statuses, (Strings{"Status: Processing Movies...", "Status: Processing Books...",
                               "Status: Done."}));
  EXPECT_EQ(window->control<QProgressBar>("pBar").value(), 0);
  EXPECT_TRUE(listRows().empty());
  EXPECT_TRUE(modMain::libraryHasBeenLoaded) << "opening returned, it raised nothing";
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
