// The run around the phases: its refusals, the connection step's outcome, the final status and
// one run at a time.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QTimer>

#include "export/WindowSurface.h"
#include "records/modMain.h"
#include "support/EngineFixture.h"
#include "support/StoreBuilder.h"

namespace vt::test {
namespace {

using Strings = std::vector<std::string>;

// Each test here starts with every export flag cleared, the settings aimed at its own test
// database, and a library path that names an existing file.
class DoExportTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    clearFlags();
    useServer(db.name());
    // The file only has to exist for the run to pass its checks; with every phase off, no phase
    // reads it.
    useLibrary(dir.write("Library.deliciouslibrary2", "any file will do until a phase opens it"));
  }

  TestDatabase db;
};

using DoExportRefusalTest = EngineFixture;

// Each case starts from complete settings and an existing library file, spoils one of them, and
// expects exactly one message, no connection object, no status, and the run no longer in progress.
TEST_F(DoExportRefusalTest, MissingSettingsOrLibraryFileStopTheRunBeforeItConnects) {
  struct Case {
    const char* what;
    std::function<void()> spoil;
    const char* message;
  };
  const Case cases[] = {
      {"database name", [] { modMain::mysqlDBName.clear(); },
       "Required MySQL options are missing!"},
      {"host", [] { modMain::mysqlHostName.clear(); }, "Required MySQL options are missing!"},
      {"titles table", [] { modMain::mysqlTable.clear(); }, "Required MySQL options are missing!"},
      {"user", [] { modMain::mysqlUser.clear(); }, "Required MySQL options are missing!"},
      {"no library file", [] { modMain::deliciousLibraryFile.reset(); },
       "The specified Delicious Library file does not exist! "},
      {"library file gone",
       [this] { modMain::deliciousLibraryFile = dir / "gone.deliciouslibrary2"; },
       "The specified Delicious Library file does not exist! "},
  };
  // Written once for all cases; the "library file gone" case points at a path that is never
  // written.
  const auto library = dir.write("Library.deliciouslibrary2", "exists");
  for (const Case& c : cases) {
    // Set again on each pass because the previous case cleared one of them.
    modMain::mysqlDBName = "vellumtide";
    modMain::mysqlHostName = "127.0.0.1";
    modMain::mysqlTable = "titles";
    modMain::mysqlUser = "someone";
    useLibrary(library);
    c.spoil();
    dialogs->shown.clear();
    window->DoExport();
    EXPECT_EQ(dialogs->shown, Strings{std::string("message: ") + c.message}) << c.what;
    // Unlike the failed connection in the next test, which leaves its object behind, a refusal
    // comes before the run makes one.
    EXPECT_EQ(modMain::deliciouslibraryDB, nullptr) << c.what << ": no connection is made";
    EXPECT_TRUE(statuses.empty()) << c.what;
    EXPECT_FALSE(window->runInProgress()) << c.what;
  }
}

TEST_F(DoExportTest, AFailedConnectionStepEndsTheRunWithoutAFinalStatus) {
  VT_REQUIRE_MYSQL();
  // A wrong password lets the settings checks pass, so the run gets as far as connecting and fails
  // there.
  modMain::mysqlPass = "wrong";
  window->DoExport();
  ASSERT_EQ(dialogs->messages.size(), 1u);
  EXPECT_EQ(dialogs->messages[0].rfind("Connection failed: ", 0), 0u);
  EXPECT_TRUE(statuses.empty());
  EXPECT_NE(modMain::deliciouslibraryDB, nullptr) << "the run's connection object stays";
}

TEST_F(DoExportTest, WithNothingChosenTheRunGoesStraightToDoneAndTakesTheCheckBoxes) {
  VT_REQUIRE_MYSQL();
  // One answer only, for the first run's titles-table question; the second run below finds the
  // table and asks nothing.
  dialogs->answers = {true};  // create the titles table
  window->control<QCheckBox>("cbShelves").setChecked(false);
  window->control<QCheckBox>("cbLoans").setChecked(false);
  // Set to true and to 7 beforehand so the checks show the run overwrote them: the flags from the
  // unchecked boxes, and the count back to 0.
  modMain::blExportShelves = modMain::blExportLoans = true;
  window->totalItems = 7;
  window->DoExport();
  EXPECT_EQ(statuses, (Strings{"Status: Titles table created OK.", "Status: Done."}));
  EXPECT_FALSE(modMain::blExportShelves) << "cbShelves replaces the setting after connecting";
  EXPECT_FALSE(modMain::blExportLoans);
  EXPECT_EQ(window->totalItems, 0);

  // Kept only to compare pointers: a different object after the second run shows that run
  // connected on its own.
  auto first = modMain::deliciouslibraryDB;
  statuses.clear();
  window->DoExport();
  EXPECT_NE(modMain::deliciouslibraryDB, first) << "each run makes a new connection";
  EXPECT_TRUE(modMain::deliciouslibraryDB->isConnected()) << "and leaves it open";
}

TEST_F(DoExportTest, ASecondRunCannotStartWhileOneIsInProgress) {
  VT_REQUIRE_MYSQL();
  dialogs->answers = {true};
  bool nestedRan = false;
  // Clicked while the first run lets pending events through (after its first status).
  QTimer::singleShot(0, window.get(), [&] {
    // Set inside the callback so the check after the run proves the nested call really happened
    // during it.
    nestedRan = true;
    EXPECT_TRUE(window->runInProgress());
    window->DoExport();
  });
  window->DoExport();
  ASSERT_TRUE(nestedRan);
  EXPECT_EQ(statuses, (Strings{"Status: Titles table created OK.", "Status: Done."}))
      << "the nested call showed nothing and asked nothing";
  // The one question is the first run's, so the nested call returned before the connection step.
  EXPECT_EQ(dialogs->questions.size(), 1u);
  EXPECT_FALSE(window->runInProgress());

  statuses.clear();
  // The titles table exists now, so this run needs no answer.
  window->DoExport();
  EXPECT_EQ(statuses.back(), "Status: Done.") << "the next run works";
}

TEST_F(DoExportTest, ClosingTheWindowEndsTheRunAtTheNextRowThenCloses) {
  VT_REQUIRE_MYSQL();
  // Three books and one album with both types chosen, so the checks can show that B, C and the
  // whole Music phase never ran.
  StoreBuilder store;
  for (const char* title : {"A", "B", "C"}) {
    store.addTitle({.type = "Book", .title = title});
  }
  store.addTitle({.type = "Music", .title = "M"});
  useLibrary(store.write(dir / "store.sqlite"));
  modMain::blExportBooks = modMain::blExportAlbums = true;
  dialogs->answers = {true};  // create the titles table
  // Shown so that close() and isVisible() act on a visible window.
  window->show();
  bool closeRefused = false;
  QObject::connect(window.get(), &Window1::statusShown, [&](const QString& text) {
    // A phase's opening status has no count and its first row shows 2, so this fires while A is
    // being written.
    if (text == "Status: Processing Book... 2") {
      closeRefused = !window->close();  // the user closes the window during the first row
    }
  });

  window->DoExport();

  EXPECT_TRUE(closeRefused) << "the window stays open while the run ends";
  EXPECT_EQ(statuses,
            (Strings{"Status: Titles table created OK.", "Status: Processing Books...",
                     "Status: Processing Book... 2", "Status: Book processing complete!"}))
      << "the row in progress is finished and committed; no further phase, no final status";
  // Only the row in progress when the window closed was written.
  EXPECT_EQ(db.rows("SELECT Title FROM titles"), Strings{"A"});
  EXPECT_FALSE(window->runInProgress());
  EXPECT_TRUE(window->isVisible());
  // The deferred close happens only once queued events are processed after the run has ended.
  QCoreApplication::processEvents();
  EXPECT_FALSE(window->isVisible()) << "closed once the run has ended";
}

}  // namespace
}  // namespace vt::test
