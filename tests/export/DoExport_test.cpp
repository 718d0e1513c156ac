// The run around the phases: its refusals, the connection step's outcome, the final status and
// one run at a time.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTimer>

#include "export/WindowSurface.h"
#include "records/modMain.h"
#include "support/EngineFixture.h"

namespace vt::test {
namespace {

using Strings = std::vector<std::string>;

class DoExportTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    clearFlags();
    useServer(db.name());
    useLibrary(dir.write("Library.deliciouslibrary2", "any file will do until a phase opens it"));
  }

  TestDatabase db;
};

TEST_F(DoExportTest, MissingSettingsOrLibraryFileStopTheRunBeforeItConnects) {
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
  for (const Case& c : cases) {
    useServer(db.name());
    useLibrary(dir / "Library.deliciouslibrary2");
    c.spoil();
    dialogs->shown.clear();
    window->DoExport();
    EXPECT_EQ(dialogs->shown, Strings{std::string("message: ") + c.message}) << c.what;
    EXPECT_EQ(modMain::deliciouslibraryDB, nullptr) << c.what << ": no connection is made";
    EXPECT_TRUE(statuses.empty()) << c.what;
    EXPECT_FALSE(window->runInProgress()) << c.what;
  }
}

TEST_F(DoExportTest, AFailedConnectionStepEndsTheRunWithoutAFinalStatus) {
  VT_REQUIRE_MYSQL();
  modMain::mysqlPass = "wrong";
  window->DoExport();
  ASSERT_EQ(dialogs->messages.size(), 1u);
  EXPECT_EQ(dialogs->messages[0].rfind("Connection failed: ", 0), 0u);
  EXPECT_TRUE(statuses.empty());
  EXPECT_NE(modMain::deliciouslibraryDB, nullptr) << "the run's connection object stays";
}

TEST_F(DoExportTest, WithNothingChosenTheRunGoesStraightToDoneAndTakesTheCheckBoxes) {
  VT_REQUIRE_MYSQL();
  dialogs->answers = {true};  // create the titles table
  window->control<QCheckBox>("cbShelves").setChecked(false);
  window->control<QCheckBox>("cbLoans").setChecked(false);
  modMain::blExportShelves = modMain::blExportLoans = true;
  window->totalItems = 7;
  window->DoExport();
  EXPECT_EQ(statuses, (Strings{"Status: Titles table created OK.", "Status: Done."}));
  EXPECT_FALSE(modMain::blExportShelves) << "cbShelves replaces the setting after connecting";
  EXPECT_FALSE(modMain::blExportLoans);
  EXPECT_EQ(window->totalItems, 0);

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
    nestedRan = true;
    EXPECT_TRUE(window->runInProgress());
    window->DoExport();
  });
  window->DoExport();
  ASSERT_TRUE(nestedRan);
  EXPECT_EQ(statuses, (Strings{"Status: Titles table created OK.", "Status: Done."}))
      << "the nested call showed nothing and asked nothing";
  EXPECT_EQ(dialogs->questions.size(), 1u);
  EXPECT_FALSE(window->runInProgress());

  statuses.clear();
  window->DoExport();
  EXPECT_EQ(statuses.back(), "Status: Done.") << "the next run works";
}

}  // namespace
}  // namespace vt::test
