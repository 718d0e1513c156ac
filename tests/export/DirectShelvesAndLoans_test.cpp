// Shelf entries and loans go into MySQL several to a statement, and each shelf's entries and
// each borrower's loans are replaced as one unit: when the delete of the earlier rows or one of
// the new rows fails, the unit goes back to the rows it had before (never fewer, never twice)
// and the save fails with the server's error, asked about once: Yes goes on with the next shelf
// or borrower, No ends the phase, which keeps what it wrote. A borrower's names come from the
// address book whenever the person's card is there.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "export/ExportRunFixture.h"
#include "export/ThrowawayServer.h"
#include "platform/AddressBook.h"
#include "support/Joined.h"
#include "support/ServerAccounts.h"

namespace vt::test {
namespace {

using Strings = std::vector<std::string>;

const std::string kTooLongUuid(60, 'L');  // titleuuid and mediauuid hold 50
const std::string kAlsoTooLong(60, 'M');

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

class ShelvesAndLoansTest : public ExportRunFixture {
 protected:
  // A library whose shelf "Alpha" and borrower "uid-1" hold the titles of the first list of
  // UUIDs, in order, and "Beta" and "uid-2" those of the second.
  std::filesystem::path library(const std::string& name, const Strings& first,
                                const Strings& second) {
    StoreBuilder store;
    std::map<std::string, int> titles;
    const auto titlesOf = [&](const Strings& uuids) {
      std::vector<int> keys;
      for (const std::string& uuid : uuids) {
        if (titles.count(uuid) == 0) {
          titles[uuid] = store.addTitle({.type = "Book", .title = "Book " + uuid, .uuid = uuid});
        }
        keys.push_back(titles[uuid]);
      }
      return keys;
    };
    store.addShelf("Alpha", "SHELF-A", titlesOf(first));
    store.addShelf("Beta", "SHELF-B", titlesOf(second));
    for (const auto& [person, uuids] : {std::pair{"uid-1", first}, std::pair{"uid-2", second}}) {
      const int personPk = store.addPerson(person);
      for (int title : titlesOf(uuids)) {
        store.addLoan(personPk, title, 1.0);
      }
    }
    return store.write(dir / name);
  }

  // Runs the phase of shelves or of borrowers and loans alone.
  void exportPhase(bool loans, const std::vector<bool>& answers = {}) {
    clearFlags();
    checkLoans(loans);
    checkShelves(!loans);
    dialogs->answers.assign(answers.begin(), answers.end());
    dialogs->questions.clear();
    statuses.clear();
    window->DoExport();
  }

  // Shelves by UUID or borrowers by identifier, in the order of their keys.
  static Strings owners(const TestDatabase& database, bool loans) {
    return database.rows(loans ? "SELECT abuniqueid FROM borrowers ORDER BY id"
                               : "SELECT uuid FROM shelves ORDER BY id");
  }
  // Loans or shelf entries, each by its owner and title, every stored row once.
  static Strings entries(const TestDatabase& database, bool loans) {
    return database.rows(loans ? "SELECT borrowerid, mediauuid FROM loans ORDER BY borrowerid, id"
                               : "SELECT s.uuid, t.titleuuid FROM shelftitles t JOIN shelves s"
                                 " ON s.id = t.shelfid ORDER BY s.uuid, t.titleuuid");
  }
  static std::string owner(bool loans, int which) {
    return loans ? "uid-" + std::to_string(which) : which == 1 ? "SHELF-A" : "SHELF-B";
  }
  // "OWNER|TITLE" for each title of the list.
  static Strings entriesOf(bool loans, int which, const Strings& titles) {
    Strings rows;
    for (const std::string& title : titles) {
      rows.push_back(owner(loans, which) + "|" + title);
    }
    return rows;
  }

  static const char* phaseName(bool loans) { return loans ? "loans" : "shelves"; }
  static Strings phaseStatuses(bool loans, int rowsDone) {
    Strings statuses{loans ? "Status: Processing borrowers and loans..."
                           : "Status: Processing shelves..."};
    for (int row = 1; row <= rowsDone; ++row) {
      statuses.push_back((loans ? "Status: Processing borrowers and loans... "
                                : "Status: Processing shelves... ") +
                         std::to_string(row + 1));
    }
    statuses.push_back(loans ? "Status: Borrower and loan processing complete!"
                             : "Status: helf processing complete!");
    statuses.push_back("Status: Done.");
    return statuses;
  }
};

// The first owner's new rows hold two UUIDs too long for their column. Whether the owner had rows
// before or is new, the unit goes back whole: the rows from before stay as they were and none of
// the new ones is stored. The question comes once, for the first row that fails.
TEST_F(ShelvesAndLoansTest, ARefusedRowTakesItsWholeUnitBackToTheRowsFromBefore) {
  VT_REQUIRE_MYSQL();
  const Strings firstBefore = {"T-1", "T-2"};
  const Strings secondBefore = {"T-7"};
  const Strings firstNow = {"T-1", "T-3", kTooLongUuid, "T-4", kAlsoTooLong, "T-5"};
  const Strings secondNow = {"T-7", "T-8"};
  const auto before = library("before.sqlite", firstBefore, secondBefore);
  const auto now = library("now.sqlite", firstNow, secondNow);
  struct Case {
    bool earlierExport;
    bool loans;
    bool answer;
  };
  std::vector<Case> cases;
  for (bool earlierExport : {false, true}) {
    for (bool loans : {false, true}) {
      for (bool answer : {true, false}) {
        cases.push_back({earlierExport, loans, answer});
      }
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.earlierExport ? "after an earlier export, " : "new, ") +
                 phaseName(c.loans) + (c.answer ? ", Yes" : ", No"));
    emptyTables(db, std::nullopt);
    Strings firstKept;
    Strings secondKept;
    if (c.earlierExport) {
      useLibrary(before);
      exportPhase(c.loans);
      ASSERT_EQ(entries(db, c.loans),
                joined({entriesOf(c.loans, 1, firstBefore), entriesOf(c.loans, 2, secondBefore)}));
      firstKept = firstBefore;
      secondKept = secondBefore;
    }
    useLibrary(now);

    exportPhase(c.loans, {c.answer});

    EXPECT_EQ(dialogs->questions,
              Strings{"There was an error saving the item. Data too long for column '" +
                      std::string(c.loans ? "mediauuid" : "titleuuid") +
                      "' at row 1 Do you want to continue?"});
    EXPECT_EQ(statuses, phaseStatuses(c.loans, c.answer ? 2 : 0));
    EXPECT_FALSE(window->lastExportSucceeded()) << "a command-line run ends with 1";
    const bool secondSaved = c.answer;
    EXPECT_EQ(owners(db, c.loans),
              (secondSaved || c.earlierExport ? Strings{owner(c.loans, 1), owner(c.loans, 2)}
                                              : Strings{owner(c.loans, 1)}))
        << "the owner's own row is saved before its unit";
    EXPECT_EQ(entries(db, c.loans),
              joined({entriesOf(c.loans, 1, firstKept),
                      entriesOf(c.loans, 2, secondSaved ? secondNow : secondKept)}));
  }
}

// The earlier rows cannot be deleted: the unit's save fails with the server's reason, asked once
// per shelf or borrower, and its new rows are not written beside the old ones.
class FailedDeleteTest : public ShelvesAndLoansTest {
 protected:
  // An export as usual, then one of a store where the second owner has one title more, while
  // the server refuses the deletes of every owner's earlier rows (firstOnly: of the first
  // owner's only); each question answered Yes. After `release`, every row is stored once.
  void expectEachUnitKeptAsBefore(const TestDatabase& database, bool loans,
                                  const std::function<void()>& refuseDeletes,
                                  const std::function<void()>& release, bool firstOnly,
                                  const std::string& reason) {
    SCOPED_TRACE(phaseName(loans));
    emptyTables(database, std::nullopt);
    useLibrary(library("before.sqlite", {"T-1", "T-2"}, {"T-7"}));
    exportPhase(loans);
    ASSERT_EQ(entries(database, loans),
              joined({entriesOf(loans, 1, {"T-1", "T-2"}), entriesOf(loans, 2, {"T-7"})}));
    useLibrary(library("now.sqlite", {"T-1", "T-2"}, {"T-7", "T-8"}));
    refuseDeletes();

    exportPhase(loans, {true, true});
    release();

    ASSERT_EQ(dialogs->questions.size(), firstOnly ? 1u : 2u)
        << testing::PrintToString(dialogs->questions);
    for (const std::string& question : dialogs->questions) {
      EXPECT_TRUE(startsWith(question, "There was an error saving the item. " + reason))
          << question;
    }
    EXPECT_EQ(statuses, phaseStatuses(loans, 2));
    EXPECT_FALSE(window->lastExportSucceeded()) << "a command-line run ends with 1";
    EXPECT_EQ(owners(database, loans), (Strings{owner(loans, 1), owner(loans, 2)}));
    EXPECT_EQ(entries(database, loans),
              joined({entriesOf(loans, 1, {"T-1", "T-2"}),
                      entriesOf(loans, 2, firstOnly ? Strings{"T-7", "T-8"} : Strings{"T-7"})}))
        << "no row twice, none lost";
  }
};

// An account that may read, insert and update, but not delete.
TEST_F(FailedDeleteTest, AnAccountWithoutTheDeleteRight) {
  VT_REQUIRE_MYSQL();
  LimitedUser user(db);
  VT_REQUIRE_SERVER_OWNER(user.creation({"SELECT, INSERT, UPDATE ON `" + db.name() + "`.*"}));
  for (bool loans : {false, true}) {
    useServer(db.name());
    expectEachUnitKeptAsBefore(
        db, loans, [&] { user.use(); }, [] {}, false, "DELETE command denied to user");
  }
}

// Another session holds a lock on the first owner's earlier rows for longer than the server lets
// a statement wait for a lock. The loans table has no index on the borrower, so the delete of
// the second borrower's loans meets the lock as well; the shelf entries are found by an index.
TEST_F(FailedDeleteTest, ARowLockThatAnotherSessionHolds) {
  ThrowawayServer server({"--innodb-lock-wait-timeout=1"});
  ASSERT_TRUE(server.started()) << server.failure();
  const TestDatabase lockDb(server.settings(), "locked");
  createExportTables(lockDb, "titles");
  ASSERT_FALSE(HasFailure()) << "the database is not set up";
  useServer(server.settings(), lockDb.name());
  std::shared_ptr<MySqlConnection> holder;
  for (bool loans : {false, true}) {
    // Locks on the rows alone (no gaps between them), so new rows could still go in.
    const auto lockFirstOwnersRows = [&] {
      holder = lockDb.connect();
      holder->Execute("SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED");
      ASSERT_FALSE(holder->error()) << holder->errorMessage();
      const auto locked = holder->Select(
          loans ? "SELECT id FROM loans WHERE borrowerid = 'uid-1' FOR UPDATE"
                : "SELECT titleuuid FROM shelftitles WHERE shelfuuid = 'SHELF-A' FOR UPDATE");
      ASSERT_TRUE(locked) << holder->errorMessage();
      ASSERT_EQ(locked->rowCount(), 2);
    };
    expectEachUnitKeptAsBefore(
        lockDb, loans, lockFirstOwnersRows, [&] { holder.reset(); }, !loans,
        "Lock wait timeout exceeded");
  }
}

// A borrower first stored while the address book lacked the person's card takes the card's
// names once the card is there, and keeps them when the card is gone again.
TEST_F(ShelvesAndLoansTest, ABorrowersNamesComeFromTheCardWheneverItIsThere) {
  VT_REQUIRE_MYSQL();
  useLibrary(library("people.sqlite", {"T-1"}, {"T-2"}));
  const std::string card = "BEGIN:VCARD\nVERSION:3.0\nUID:uid-1\nN:Lovelace;Ada;;;\nEND:VCARD\n";
  struct Case {
    const char* book;
    bool hasCard;
    Strings listed;
    Strings rows;
  };
  const Case cases[] = {
      {"without the card",
       false,
       {"Not found Not found", "Not found Not found"},
       {"uid-1|Not found|Not found", "uid-2|Not found|Not found"}},
      {"with the card",
       true,
       {"Ada Lovelace", "Not found Not found"},
       {"uid-1|Ada|Lovelace", "uid-2|Not found|Not found"}},
      {"without the card again",
       false,
       {"Ada Lovelace", "Not found Not found"},
       {"uid-1|Ada|Lovelace", "uid-2|Not found|Not found"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.book);
    const auto contacts = dir / "contacts";
    std::filesystem::remove_all(contacts);
    if (c.hasCard) {
      dir.write("contacts/ada.vcf", card);
    }
    modMain::ABBook = std::make_shared<AddressBook>(contacts);

    exportPhase(true);

    EXPECT_EQ(listRows(), c.listed);
    EXPECT_EQ(db.rows("SELECT abuniqueid, firstname, lastname FROM borrowers ORDER BY id"), c.rows);
  }
}

}  // namespace
}  // namespace vt::test
