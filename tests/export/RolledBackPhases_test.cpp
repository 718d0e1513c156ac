// A phase whose transaction the server rolled back with a failed statement (a deadlock, or a lock
// wait timeout on a server with innodb_rollback_on_timeout) has stored nothing, the rows the list
// showed included. The run says that the phase's rows were not stored and ends there: no row is
// retried and no question asked in a transaction that is gone, and there is no closing status, no
// later phase and no final status. Every shelf keeps its old entries, every borrower its old loans
// and every title its old row, never the new ones beside them or twice. A second session of the
// server holds the lock that the export meets.
#include <gtest/gtest.h>

#include <QCheckBox>

#include "export/ThrowawayServer.h"
#include "export/TitleBatchFixture.h"
#include "records/modMain.h"
#include "support/EngineFixture.h"
#include "support/ExportDatabase.h"
#include "support/Joined.h"
#include "support/StoreBuilder.h"

namespace vt::test {
namespace {

// A statement that waits for a lock longer than a second fails, and the server rolls back the
// whole transaction it belongs to.
const std::vector<std::string> kRollsBackOnTimeout = {"--innodb-rollback-on-timeout=ON",
                                                      "--innodb-lock-wait-timeout=1"};

const std::string kLockWaitTimeout = "Lock wait timeout exceeded; try restarting transaction";
const std::string kDeadlock = "Deadlock found when trying to get lock; try restarting transaction";

// Answers enough for every question a run could ask.
std::deque<bool> always(bool answer) {
  return std::deque<bool>(8, answer);
}

// Another session of the server: at the isolation level, in a transaction of its own, it runs
// the statements (locking reads among them) and keeps their locks until it goes.
std::shared_ptr<MySqlConnection> holdLocks(const TestDatabase& database,
                                           const std::string& isolation,
                                           const Strings& statements) {
  auto session = database.connect();
  session->Execute("SET SESSION TRANSACTION ISOLATION LEVEL " + isolation);
  EXPECT_FALSE(session->error()) << session->errorMessage();
  for (const std::string& statement : statements) {
    session->Select(statement);
    EXPECT_FALSE(session->error()) << statement << "\n" << session->errorMessage();
  }
  return session;
}

// Export to DB's shelves phase or borrowers-and-loans phase, on a server of the test's own.
class RolledBackSidePhaseTest : public EngineFixture {
 protected:
  static std::optional<ThrowawayServer>& server() {
    static std::optional<ThrowawayServer> started;
    return started;
  }
  static void SetUpTestSuite() { server().emplace(kRollsBackOnTimeout); }
  static void TearDownTestSuite() { server().reset(); }

  void SetUp() override {
    EngineFixture::SetUp();
    ASSERT_TRUE(server()->started()) << server()->failure();
    database.emplace(server()->settings(), "library");
    createExportTables(*database, "titles");
    ASSERT_FALSE(HasFailure()) << "the database is not set up";
    useServer(server()->settings(), database->name());
    QObject::connect(window.get(), &Window1::statusShown, [this](const QString& text) {
      if (onStatus) {
        onStatus(text.toStdString());
      }
    });
  }

  void TearDown() override {
    holder.reset();
    database.reset();
    EngineFixture::TearDown();
  }

  // The shelves Alpha, Beta and Gamma ("SHELF-A", "-B", "-C") and the borrowers "uid-1", "-2"
  // and "-3", in this order, each holding or having borrowed the books of its list.
  std::filesystem::path library(const std::string& name, const std::vector<Strings>& lists) {
    StoreBuilder store;
    std::map<std::string, int> books;
    const auto booksOf = [&](const Strings& uuids) {
      std::vector<int> keys;
      for (const std::string& uuid : uuids) {
        if (books.count(uuid) == 0) {
          books[uuid] = store.addTitle({.type = "Book", .title = "Book " + uuid, .uuid = uuid});
        }
        keys.push_back(books[uuid]);
      }
      return keys;
    };
    const char* shelves[] = {"Alpha", "Beta", "Gamma"};
    for (std::size_t i = 0; i < lists.size(); ++i) {
      store.addShelf(shelves[i], owner(false, i), booksOf(lists[i]));
    }
    for (std::size_t i = 0; i < lists.size(); ++i) {
      const int person = store.addPerson(owner(true, i));
      for (int book : booksOf(lists[i])) {
        store.addLoan(person, book, 1.0);
      }
    }
    return store.write(dir / name);
  }

  static std::string owner(bool loans, std::size_t index) {
    return (loans ? "uid-" : "SHELF-") +
           (loans ? std::to_string(index + 1) : std::string(1, static_cast<char>('A' + index)));
  }
  // "OWNER|BOOK" for each book of each owner, as entries() reads them.
  static Strings entriesOf(bool loans, const std::vector<Strings>& lists) {
    Strings rows;
    for (std::size_t i = 0; i < lists.size(); ++i) {
      for (const std::string& book : lists[i]) {
        rows.push_back(owner(loans, i) + "|" + book);
      }
    }
    return rows;
  }
  // Every stored shelf entry or loan of the library's shelves and borrowers, by its owner and
  // book, each row once.
  Strings entries(bool loans) const {
    return database->rows(loans ? "SELECT borrowerid, mediauuid FROM loans"
                                  " ORDER BY borrowerid, mediauuid"
                                : "SELECT shelfuuid, titleuuid FROM shelftitles"
                                  " WHERE shelfuuid LIKE 'SHELF-%' ORDER BY shelfuuid, titleuuid");
  }

  // The tables emptied and the earlier library exported. Beside its shelves' entries the table
  // holds those of many other shelves, as a real library's does, so that the server finds a
  // shelf's entries by their index, as it does there (a table of a few rows is read whole,
  // locking every row).
  void exportEarlier(bool loans) {
    emptyTables(*database, "titles");
    useLibrary(library("before.sqlite", before));
    runExport(loans, false);
    ASSERT_EQ(entries(loans), entriesOf(loans, before));
    database->exec(
        "INSERT INTO shelftitles (shelfuuid, shelfid, titleuuid) WITH RECURSIVE n (i) AS"
        " (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)"
        " SELECT CONCAT('OTHER-', i DIV 5), 0, CONCAT('T-', i) FROM n");
    database->exec("ANALYZE TABLE shelftitles");
  }

  // Export to DB of the shelves or of the borrowers and loans, and of the books when asked.
  void runExport(bool loans, bool books, std::deque<bool> answers = {}) {
    clearFlags();
    window->control<QCheckBox>("cbLoans").setChecked(loans);
    window->control<QCheckBox>("cbShelves").setChecked(!loans);
    modMain::blExportBooks = books;
    dialogs->answers = std::move(answers);
    dialogs->questions.clear();
    dialogs->messages.clear();
    statuses.clear();
    window->DoExport();
  }

  static std::string rowText(bool loans) {
    return loans ? "Status: Processing borrowers and loans... " : "Status: Processing shelves... ";
  }

  // What a run says of a phase that the server took back after its first row, and how it ends.
  void expectThePhaseNotStored(bool loans, const std::string& reason) {
    EXPECT_TRUE(dialogs->questions.empty()) << testing::PrintToString(dialogs->questions);
    EXPECT_EQ(dialogs->messages,
              Strings{std::string(loans ? "The borrowers and loans" : "The shelves") +
                      " were not stored: " + reason});
    EXPECT_EQ(statuses, (Strings{loans ? "Status: Processing borrowers and loans..."
                                       : "Status: Processing shelves...",
                                 rowText(loans) + "2", "Status: Ready"}))
        << "no closing status, no later phase, no final status";
    EXPECT_FALSE(window->lastExportSucceeded()) << "a command-line run ends with 1";
    EXPECT_EQ(database->scalar("SELECT COUNT(*) FROM titles"), "0") << "the books never ran";
  }

  const std::vector<Strings> before = {{"T-1", "T-2"}, {"T-3", "T-4"}, {"T-5"}};
  // Each owner keeps one book and gets one that sorts after all of its earlier ones.
  const std::vector<Strings> now = {{"T-1", "T-6"}, {"T-3", "T-7"}, {"T-5", "T-8"}};

  std::optional<TestDatabase> database;
  std::shared_ptr<MySqlConnection> holder;
  std::function<void(const std::string& status)> onStatus;
};

// Another session holds a lock that the second shelf's or borrower's statements wait for, past
// the server's patience. Whatever the answer to a question would be, the first one's replacement
// is gone with the rest of the phase, and the run says so.
TEST_F(RolledBackSidePhaseTest, ALockWaitThatEndsTheTransactionLeavesEveryOwnerAsBefore) {
  struct Case {
    const char* what;
    bool loans;
    const char* isolation;
    const char* lock;
    bool takenOnceTheFirstIsStored;  // or before the export
  };
  const Case cases[] = {
      // The gap after Beta's last entry, where its new entry goes: the INSERT of its entries.
      {"shelf entries' INSERT", false, "REPEATABLE READ",
       "SELECT * FROM shelftitles FORCE INDEX (IDX1)"
       " WHERE shelfuuid = 'SHELF-B' AND titleuuid = 'T-Z' FOR UPDATE",
       false},
      // Beta's entries: the DELETE of its earlier entries.
      {"shelf entries' DELETE", false, "READ COMMITTED",
       "SELECT * FROM shelftitles FORCE INDEX (IDX1) WHERE shelfuuid = 'SHELF-B' FOR UPDATE",
       false},
      // The gap after the last key, where every new loan goes: the INSERT of uid-2's loans.
      {"loans' INSERT", true, "REPEATABLE READ",
       "SELECT * FROM loans FORCE INDEX (PRIMARY) WHERE id > 1000000 FOR UPDATE", true},
  };
  const auto later = library("now.sqlite", now);
  for (const Case& c : cases) {
    for (bool answer : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (answer ? ", Yes" : ", No"));
      ASSERT_NO_FATAL_FAILURE(exportEarlier(c.loans));
      useLibrary(later);
      const auto takeTheLock = [&] { holder = holdLocks(*database, c.isolation, {c.lock}); };
      if (c.takenOnceTheFirstIsStored) {
        onStatus = [&](const std::string& status) {
          if (status == rowText(c.loans) + "2") {
            takeTheLock();
          }
        };
      } else {
        takeTheLock();
      }

      runExport(c.loans, true, always(answer));
      onStatus = nullptr;
      holder.reset();

      expectThePhaseNotStored(c.loans, kLockWaitTimeout);
      EXPECT_EQ(entries(c.loans), entriesOf(c.loans, before));
    }
  }
}

// The export replaced Alpha's entries; another session that already holds Beta's, and has
// written much more than the export, asks for Alpha's, and the export asks for Beta's: the
// server ends the export's transaction, the cheaper one to roll back.
TEST_F(RolledBackSidePhaseTest, ADeadlockThatTheExportLosesLeavesEveryShelfAsBefore) {
  database->exec("CREATE TABLE ballast (n INT) ENGINE=InnoDB");
  const auto later = library("now.sqlite", now);
  for (bool answer : {false, true}) {
    SCOPED_TRACE(answer ? "Yes" : "No");
    ASSERT_NO_FATAL_FAILURE(exportEarlier(false));
    useLibrary(later);
    holder = holdLocks(
        *database, "READ COMMITTED",
        {"INSERT INTO ballast WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n"
         " WHERE i < 1000) SELECT i FROM n",
         "SELECT * FROM shelftitles FORCE INDEX (IDX1) WHERE shelfuuid = 'SHELF-B' FOR UPDATE"});
    onStatus = [&](const std::string& status) {
      if (status == rowText(false) + "2") {
        // Waits for the export's locks on Alpha's entries; the answer is read afterwards.
        EXPECT_TRUE(
            holder->StartStatement("SELECT * FROM shelftitles FORCE INDEX (IDX1)"
                                   " WHERE shelfuuid = 'SHELF-A' FOR UPDATE"));
      }
    };

    runExport(false, true, always(answer));
    onStatus = nullptr;
    holder->FinishStatement();
    EXPECT_FALSE(holder->error()) << "the other session got its rows: " << holder->errorMessage();
    holder.reset();

    expectThePhaseNotStored(false, kDeadlock);
    EXPECT_EQ(entries(false), entriesOf(false, before));
  }
}

// Titles go in batches, as arrays of a prepared statement or as SQL text; a batch after one
// already stored and shown meets a lock.
class RolledBackTitlesTest : public TitleBatchFixture,
                             public testing::WithParamInterface<ExportTarget> {
 protected:
  void SetUp() override {
    TitleBatchFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(useTarget(GetParam()));
  }
};

TEST_P(RolledBackTitlesTest, ALockWaitThatEndsTheTransactionLeavesEveryTitleAsBefore) {
  const std::vector<Book> all = books(8, "Second Press");
  struct Case {
    const char* what;
    std::vector<Book> first;  // what the first export stores
    const char* isolation;
    std::string lock;
  };
  const Case cases[] = {
      // Books 1 to 5 have rows and go first; the INSERT of books 6 to 8 waits for the gap after
      // the last key.
      {"new titles after titles that have rows", books(5, "Press"), "REPEATABLE READ",
       "SELECT ID FROM titles FORCE INDEX (PRIMARY) WHERE ID > 1000000 FOR UPDATE"},
      // Books 1 to 5 are new and go first; the UPDATEs of books 6 to 8 wait for book 7's row.
      {"titles that have rows after new titles", books(3, "Press", 6), "READ COMMITTED",
       "SELECT ID FROM titles WHERE UUID = '" + all[6].uuid + "' FOR UPDATE"},
  };
  for (const Case& c : cases) {
    for (bool answer : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (answer ? ", Yes" : ", No"));
      recreateTables();
      ASSERT_NO_FATAL_FAILURE(exportFirst(c.first));
      useStore(all);
      auto holder = holdLocks(*db, c.isolation, {c.lock});
      dialogs->answers = always(answer);

      runExport();
      holder.reset();

      EXPECT_TRUE(dialogs->questions.empty()) << testing::PrintToString(dialogs->questions);
      EXPECT_EQ(dialogs->messages, Strings{"The Book titles were not stored: " + kLockWaitTimeout});
      EXPECT_EQ(statuses, joined({bookRowStatuses(5), {"Status: Ready"}}))
          << "five titles shown, then no closing status, no music, no final status";
      EXPECT_FALSE(window->lastExportSucceeded()) << "a command-line run ends with 1";
      EXPECT_EQ(storedBooks(), expectedRows(c.first)) << "every title as the first export left it";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Batches, RolledBackTitlesTest,
                         testing::Values(ExportTarget{"Arrays", kRollsBackOnTimeout},
                                         ExportTarget{"Text", kRollsBackOnTimeout, "InnoDB",
                                                      false}),
                         [](const testing::TestParamInfo<ExportTarget>& target) {
                           return std::string(target.param.name);
                         });

}  // namespace
}  // namespace vt::test
