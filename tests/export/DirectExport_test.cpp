// The run around the phases: its refusals, the connection step's outcome, the final status and
// one run at a time.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QTimer>

#include "export/ExportLock.h"
#include "export/ExportRunFixture.h"
#include "export/ThrowawayServer.h"
#include "platform/Text.h"
#include "records/modMain.h"
#include "support/EngineFixture.h"
#include "support/Loopback.h"
#include "support/StoreBuilder.h"

namespace vt::test {
namespace {

using Strings = std::vector<std::string>;

// Aims each test at its own database and a library file whose content is never read before a phase
// opens it.
class DoExportTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // Resets the export flags left by earlier tests.
    clearFlags();
    useServer(db.name());
    useLibrary(dir.write("Library.deliciouslibrary2", "any file will do until a phase opens it"));
  }

  TestDatabase db;
};

using DoExportRefusalTest = EngineFixture;

// Each case starts from complete settings and breaks exactly one of them. DoExport must then show
// the one message, make no connection object and leave no run in progress.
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
      {"line feed in the database name", [] { modMain::mysqlDBName = "books\nDROP"; },
       "The MySQL database name holds a line break or another control character!"},
      {"tab in the titles table", [] { modMain::mysqlTable = "ti\ttles"; },
       "The MySQL table name holds a line break or another control character!"},
      {"carriage return in the titles table", [] { modMain::mysqlTable = "titles\r"; },
       "The MySQL table name holds a line break or another control character!"},
      {"no library file", [] { modMain::deliciousLibraryFile.reset(); },
       "The specified Delicious Library file does not exist! "},
      {"library file gone",
       [this] { modMain::deliciousLibraryFile = dir / "gone.deliciouslibrary2"; },
       "The specified Delicious Library file does not exist! "},
  };
  // One library file serves every case; useLibrary restores it after the cases that reset or
  // replace it.
  const auto library = dir.write("Library.deliciouslibrary2", "exists");
  for (const Case& c : cases) {
    modMain::mysqlDBName = "vellumtide";
    modMain::mysqlHostName = "127.0.0.1";
    modMain::mysqlTable = "titles";
    modMain::mysqlUser = "someone";
    useLibrary(library);
    c.spoil();
    dialogs->shown.clear();
    window->DoExport();
    EXPECT_EQ(dialogs->shown, Strings{std::string("message: ") + c.message}) << c.what;
    // Nothing is connected, so the shared connection slot stays null.
    EXPECT_EQ(modMain::deliciouslibraryDB, nullptr) << c.what << ": no connection is made";
    EXPECT_TRUE(statuses.empty()) << c.what;
    EXPECT_FALSE(window->runInProgress()) << c.what;
  }
}

// The port is checked before any connection is made, so no out-of-range value is passed to the
// client library.
TEST_F(DoExportRefusalTest, APortOutsideTheRangeIsRefusedWithoutContactingAnyServer) {
  // Listens where the low 16 bits of the first port lead, as the client library would cut it.
  int listening = 0;
  // listenOnLoopback reports its port in listening; the listener is non-blocking so the accept
  // below returns at once.
  const FileDescriptor listener = listenOnLoopback(listening, SOCK_NONBLOCK);

  modMain::mysqlHostName = "127.0.0.1";
  modMain::mysqlDBName = "vellumtide";
  modMain::mysqlTable = "titles";
  modMain::mysqlUser = "someone";
  useLibrary(dir.write("Library.deliciouslibrary2", "exists"));
  // listening + 65536 has the same low 16 bits as listening; 65536 and -1 are the edges just
  // outside 1 to 65535.
  for (const int port : {listening + 65536, 65536, -1}) {
    modMain::mysqlPort = port;
    dialogs->shown.clear();
    window->DoExport();
    EXPECT_EQ(dialogs->shown, Strings{"message: Connection failed: Port " + std::to_string(port) +
                                      " is outside the range 1 to 65535.  Please check MySQL "
                                      "options"});
    EXPECT_TRUE(statuses.empty());
    // An out-of-range port is left as typed, unlike 0, which is replaced by 3306.
    EXPECT_EQ(modMain::mysqlPort, port) << "the setting stays as typed";
    // On the non-blocking listener, accept returns a negative value when no connection is waiting,
    // showing the run never reached that port.
    EXPECT_LT(FileDescriptor(::accept(listener.get(), nullptr, nullptr)).get(), 0)
        << port << " reached port " << listening;
  }
}

// The statuses of a run into an empty database, the titles table created with the question's
// Yes: the five tables made, then the run's own.
Strings withSchemaStatuses(const Strings& runStatuses) {
  // Prefixes the five schema statuses that a run into an empty database shows before its own.
  Strings all = {"Status: Titles table created OK.", "Status: Shelves table created OK.",
                 "Status: Shelftitles table created OK.", "Status: Borrowers table created OK.",
                 "Status: Loans table created OK."};
  all.insert(all.end(), runStatuses.begin(), runStatuses.end());
  return all;
}

TEST_F(DoExportTest, AFailedConnectionStepEndsTheRunWithoutAFinalStatus) {
  VT_REQUIRE_MYSQL();
  modMain::mysqlPass = "wrong";
  window->DoExport();
  ASSERT_EQ(dialogs->messages.size(), 1u);
  EXPECT_EQ(dialogs->messages[0].rfind("Connection failed: ", 0), 0u);
  EXPECT_TRUE(statuses.empty());
  // The failed run leaves its connection object in the shared slot.
  EXPECT_NE(modMain::deliciouslibraryDB, nullptr) << "the run's connection object stays";
}

// The unchecked boxes override flags set to true once the run has connected. Nothing is exported,
// totalItems is reset from 7 to 0, and the run ends with "Status: Done.".
TEST_F(DoExportTest, WithNothingChosenTheRunGoesStraightToDoneAndTakesTheCheckBoxes) {
  VT_REQUIRE_MYSQL();
  dialogs->answers = {true};  // create the titles table
  window->control<QCheckBox>("cbShelves").setChecked(false);
  window->control<QCheckBox>("cbLoans").setChecked(false);
  modMain::blExportShelves = modMain::blExportLoans = true;
  window->totalItems = 7;
  window->DoExport();
  EXPECT_EQ(statuses, withSchemaStatuses({"Status: Done."}));
  EXPECT_FALSE(modMain::blExportShelves) << "cbShelves replaces the setting after connecting";
  EXPECT_FALSE(modMain::blExportLoans);
  EXPECT_EQ(window->totalItems, 0);

  auto first = modMain::deliciouslibraryDB;
  statuses.clear();
  window->DoExport();
  // A second run replaces the connection object in the shared slot and leaves the new one
  // connected.
  EXPECT_NE(modMain::deliciouslibraryDB, first) << "each run makes a new connection";
  EXPECT_TRUE(modMain::deliciouslibraryDB->isConnected()) << "and leaves it open";
}

TEST_F(DoExportTest, ASecondRunCannotStartWhileOneIsInProgress) {
  VT_REQUIRE_MYSQL();
  dialogs->answers = {true};
  // The zero-delay timer fires the first time the run lets events through. The nested DoExport
  // must return at once with no status and no question, so only the first run's single question is
  // recorded.
  bool nestedRan = false;
  // Clicked while the first run lets pending events through (after its first status).
  QTimer::singleShot(0, window.get(), [&] {
    nestedRan = true;
    EXPECT_TRUE(window->runInProgress());
    window->DoExport();
  });
  window->DoExport();
  ASSERT_TRUE(nestedRan);
  EXPECT_EQ(statuses, withSchemaStatuses({"Status: Done."}))
      << "the nested call showed nothing and asked nothing";
  EXPECT_EQ(dialogs->questions.size(), 1u);
  EXPECT_FALSE(window->runInProgress());

  statuses.clear();
  window->DoExport();
  // Once the first run has ended, a new run goes through again.
  EXPECT_EQ(statuses.back(), "Status: Done.") << "the next run works";
}

// Three books and one album; closing the window during the first book row is refused.
TEST_F(DoExportTest, ClosingTheWindowEndsTheRunAtTheNextRowThenCloses) {
  VT_REQUIRE_MYSQL();
  StoreBuilder store;
  for (const char* title : {"A", "B", "C"}) {
    store.addTitle({.type = "Book", .title = title});
  }
  store.addTitle({.type = "Music", .title = "M"});
  useLibrary(store.write(dir / "store.sqlite"));
  modMain::blExportBooks = modMain::blExportAlbums = true;
  dialogs->answers = {true};  // create the titles table
  window->show();
  // The run ends after the current row: only "A" is committed, the books phase reports completion,
  // and neither the album phase nor a final status follows.
  bool closeRefused = false;
  QObject::connect(window.get(), &Window1::statusShown, [&](const QString& text) {
    if (text == "Status: Processing Book... 2") {
      closeRefused = !window->close();  // the user closes the window during the first row
    }
  });

  window->DoExport();

  EXPECT_TRUE(closeRefused) << "the window stays open while the run ends";
  EXPECT_EQ(statuses,
            withSchemaStatuses({"Status: Processing Books...", "Status: Processing Book... 2",
                                "Status: Book processing complete!"}))
      << "the row in progress is finished and committed; no further phase, no final status";
  EXPECT_EQ(db.rows("SELECT Title FROM titles"), Strings{"A"});
  EXPECT_FALSE(window->runInProgress());
  EXPECT_TRUE(window->isVisible());
  // Processing pending events carries out the deferred close once the run has ended.
  QCoreApplication::processEvents();
  EXPECT_FALSE(window->isVisible()) << "closed once the run has ended";
}

// One export per database: the run holds the database's export lock from the connection step to
// its end. The other export is played by a second session that takes the same lock.
class DoExportLockTest : public ExportRunFixture {
 protected:
  void SetUp() override {
    ExportRunFixture::SetUp();
    // The second session is made only when MySQL settings exist; otherwise VT_REQUIRE_MYSQL ends
    // the test.
    if (mySqlSettings()) {
      otherExport = db.connect();
    }
  }

  // A separate session that plays the other export by taking the same named lock with GET_LOCK.
  std::shared_ptr<MySqlConnection> otherExport;
};

TEST_F(DoExportLockTest, WhileAnotherExportHoldsTheDatabaseTheRunEndsBeforeWritingAnything) {
  VT_REQUIRE_MYSQL();
  useStore();
  // Lock names are quoted as SQL string literals for use in GET_LOCK and RELEASE_LOCK.
  const std::string thisLock = "'" + ExportLock::nameFor(db.name()) + "'";
  const std::string otherLock = "'" + ExportLock::nameFor(db.name() + "_other") + "'";
  struct Case {
    const char* what;
    std::string otherSessionTakes;  // a query whose one value is 1 when it did
    Strings messages;
    Strings stored;  // borrowers, loans, shelves, shelf entries, titles
  };
  // Case one: the other session holds this database's lock, so the run is refused and stores
  // nothing. Case two: the product is 1 only if the release and the new GET_LOCK both succeed, and
  // then the run stores one row per table.
  const Case cases[] = {
      {"another export into this database runs",
       "SELECT GET_LOCK(" + thisLock + ", 0)",
       {"Another export into the database " + db.name() +
        " is running. Try again when it has finished."},
       {"0", "0", "0", "0", "0"}},
      {"it has finished; another runs into another database",
       "SELECT RELEASE_LOCK(" + thisLock + ") * GET_LOCK(" + otherLock + ", 0)",
       {},
       {"1", "1", "1", "1", "1"}},
  };
  std::string takenDuringTheRun;
  QObject::connect(window.get(), &Window1::statusShown, [&](const QString& text) {
    if (text == "Status: Processing Book... 2") {
      // A zero-timeout GET_LOCK returning "0" mid-run shows the run held its lock. In the refused
      // case no phase starts, so this never fires.
      takenDuringTheRun = otherExport->Select("SELECT GET_LOCK(" + thisLock + ", 0)")->textAt(1);
    }
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The other session's lock must be in place (its single value is "1") before the run starts.
    auto taken = otherExport->Select(c.otherSessionTakes);
    ASSERT_TRUE(taken);
    ASSERT_EQ(taken->textAt(1), "1");
    statuses.clear();
    dialogs->shown.clear();
    dialogs->messages.clear();

    window->DoExport();

    EXPECT_EQ(dialogs->messages, c.messages);
    EXPECT_EQ(stored(), c.stored);
    if (c.messages.empty()) {
      EXPECT_EQ(statuses.back(), "Status: Done. 1 processed.");
      EXPECT_EQ(takenDuringTheRun, "0") << "the run held its database's lock";
    } else {
      EXPECT_TRUE(statuses.empty()) << "no phase began";
    }
  }
}

// Whether a run ends normally or by an exception from the store, its lock must be released while
// its connection stays open.
TEST_F(DoExportLockTest, TheLockIsFreeAgainAfterEveryEndOfARun) {
  VT_REQUIRE_MYSQL();
  StoreBuilder broken;
  broken.addTitle({.type = "Book", .title = "B", .description = "<p>needs the texts</p>"});
  // A store without the rich-text table makes the run throw on a title whose description needs it.
  broken.omitTable("ZRICHTEXTCONTAINER");
  const auto brokenStore = broken.write(dir / "broken.sqlite");
  struct Case {
    const char* what;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"a run that went through",
       [&] {
         useStore();
         window->DoExport();
         EXPECT_EQ(statuses.back(), "Status: Done. 1 processed.");
       }},
      {"a run ended by an error in the store",
       [&] {
         useLibrary(brokenStore);
         EXPECT_ANY_THROW(window->DoExport());
       }},
  };
  const std::string name = "'" + ExportLock::nameFor(db.name()) + "'";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.run();
    ASSERT_TRUE(modMain::mysql().isConnected()) << "the run's connection stays open";
    auto taken = otherExport->Select("SELECT GET_LOCK(" + name + ", 0)");
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->textAt(1), "1") << "another export can begin";
    // Releases the lock taken by the check, so the next case starts with it free.
    otherExport->Execute("DO RELEASE_LOCK(" + name + ")");
  }
}

// The lock names the database as the server compares names: where the server ignores letter
// case (lower_case_table_names = 1), `Lib`, `lib` and `LIB` are one database and one lock; where
// it does not, they are different databases, each with its own lock. The other export takes
// its lock as every export does.
TEST_F(DoExportLockTest, TheLockNamesTheDatabaseAsTheServerComparesNames) {
  VT_REQUIRE_MYSQL();
  // A second server that folds letter case, beside the main server, which keeps case.
  ThrowawayServer folding({"--lower-case-table-names=1"});
  ASSERT_TRUE(folding.started()) << folding.failure();
  const TestDatabase library(folding.settings(), "Lib");
  createExportTables(library, "titles");
  ASSERT_FALSE(HasFailure()) << "the database is not set up";
  useStore();
  struct Case {
    const char* what;
    MySqlSettings server;
    const TestDatabase& database;
    std::string held;  // the database the other export writes into
    std::string run;   // the database of this run
    bool stops;
  };
  // On the main server the upper-cased name is a different database, so holding its lock must not
  // stop a run into db.
  const std::string upper = toUpper(db.name());
  // Lib/lib and lib/LIB name one database on the folding server and must stop the run; Other/Lib
  // are different databases and must not.
  const Case cases[] = {
      {"folding server", folding.settings(), library, "Lib", "lib", true},
      {"folding server", folding.settings(), library, "lib", "LIB", true},
      {"folding server", folding.settings(), library, "Other", "Lib", false},
      {"server that tells case apart", *mySqlSettings(), db, upper, db.name(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": " + c.held + " held, a run into " + c.run);
    // Empties the titles table first, so the count at the end reflects only this case's run.
    emptyTables(c.database, "titles");
    auto other = configuredConnection(c.server, "");
    ASSERT_TRUE(other->Connect()) << other->errorMessage();
    // The other export takes its lock through ExportLock for c.held, as a run does.
    const ExportLock held(other, c.held);
    ASSERT_EQ(held.outcome(), ExportLock::Outcome::Taken) << held.errorMessage();
    useServer(c.server, c.run);
    dialogs->messages.clear();
    statuses.clear();

    window->DoExport();

    if (c.stops) {
      EXPECT_EQ(dialogs->messages, Strings{"Another export into the database " + c.run +
                                           " is running. Try again when it has finished."});
      EXPECT_TRUE(statuses.empty()) << "no phase began";
    } else {
      EXPECT_TRUE(dialogs->messages.empty()) << testing::PrintToString(dialogs->messages);
      EXPECT_EQ(statuses.back(), "Status: Done. 1 processed.");
    }
    // The titles table gains one row only when the run was not stopped by the lock.
    EXPECT_EQ(c.database.scalar("SELECT COUNT(*) FROM titles"), c.stops ? "0" : "1");
  }
}

}  // namespace
}  // namespace vt::test
