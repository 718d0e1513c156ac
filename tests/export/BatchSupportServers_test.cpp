// What servers of other settings allow for batches, asked of real servers of the test's own: a
// server that hands out keys without order within a statement gets no multi-row INSERT of new
// titles, and a small max_allowed_packet makes small batches, across which shelf entries and
// loans still go in whole, or up to the first one refused.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "export/ThrowawayServer.h"
#include "records/BatchSupport.h"
#include "records/borrower.h"
#include "records/modMain.h"
#include "records/shelf.h"
#include "support/ExportDatabase.h"

namespace vt::test {
namespace {

using Strings = std::vector<std::string>;

// A throwaway server with a database "library" that has the side tables.
class ThrowawayDatabase {
 public:
  explicit ThrowawayDatabase(const std::vector<std::string>& options) : server_(options) {
    if (!server_.started()) {
      return;
    }
    db_.emplace(server_.settings(), "library");
    createExportTables(*db_, std::nullopt);
  }

  const ThrowawayServer& server() const { return server_; }
  const TestDatabase& db() const { return *db_; }

 private:
  ThrowawayServer server_;
  std::optional<TestDatabase> db_;  // dropped before the server stops
};

TEST(BatchSupportServersTest, KeysInOrderAndTheBudgetFollowTheServersSettings) {
  struct Case {
    std::vector<std::string> options;
    bool consecutiveKeys;
    std::size_t statementBytes;
  };
  const Case cases[] = {
      {{"--innodb-autoinc-lock-mode=2"}, false, std::size_t{1} << 20},
      {{"--innodb-autoinc-lock-mode=0"}, true, std::size_t{1} << 20},
      {{"--max-allowed-packet=65536"}, true, 16384},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.front());
    ThrowawayDatabase target(c.options);
    ASSERT_TRUE(target.server().started()) << target.server().failure();
    const auto connection = target.db().connect();

    const BatchSupport support = BatchSupport::read(*connection);

    EXPECT_EQ(support.consecutiveKeys, c.consecutiveKeys);
    EXPECT_EQ(support.statementBytes, c.statementBytes);
    EXPECT_EQ(support.transactionalTables,
              (std::set<std::string>{"borrowers", "loans", "shelftitles", "shelves"}));
  }
}

// Where a batch holds 16 KiB at most, a shelf of 2,000 entries and a borrower of 2,000 loans, more
// than the server takes in one statement, take several statements each: every entry is written,
// or, when the 1,900th is refused, the save fails with the server's error and the statements
// already sent are taken back with the rest of the unit: the entry and loan from before stay.
TEST(BatchSupportServersTest, EntriesAndLoansSpanSeveralStatementsAllOrNone) {
  ThrowawayDatabase target({"--max-allowed-packet=65536"});
  ASSERT_TRUE(target.server().started()) << target.server().failure();
  const TestDatabase& db = target.db();
  modMain::ResetAll();
  modMain::mysqlTable = "titles";
  const std::string tooLong(60, 'L');  // titleuuid and mediauuid hold 50
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "the 1,900th refused" : "all taken");
    emptyTables(db, std::nullopt);
    db.exec("INSERT INTO shelftitles VALUES ('SHELF-1', 1, 'EARLIER')");
    db.exec("INSERT INTO loans (borrowerid, mediauuid, duedate) VALUES ('uid-1', 'EARLIER', 'd')");
    modMain::deliciouslibraryDB = db.connect();
    Strings titles;
    for (int i = 0; i < 2000; ++i) {
      titles.push_back("B1A7C0DE-0000-4000-8000-" + std::to_string(100000000000 + i));
    }
    if (refused) {
      titles[1899] = tooLong;
    }
    shelf onShelf;
    onShelf.uuid = "SHELF-1";
    onShelf.ShelfName = "Many";
    borrower lender;
    lender.ABUniqueID = "uid-1";
    for (const std::string& title : titles) {
      onShelf.AddTitle(title);
      lender.AddLoan(loan{title, "2009-01-01 10:00:00 +0100"});
    }

    EXPECT_EQ(onShelf.Save(), !refused);
    EXPECT_EQ(lender.Save(), !refused);
    ASSERT_TRUE(modMain::mysql().Commit());

    EXPECT_EQ(onShelf.a_errormessage,
              refused ? "Data too long for column 'titleuuid' at row 1" : "");
    EXPECT_EQ(lender.a_errormessage,
              refused ? "Data too long for column 'mediauuid' at row 1" : "");
    const Strings written = refused ? Strings{"EARLIER"} : titles;
    EXPECT_EQ(db.rows("SELECT titleuuid FROM shelftitles ORDER BY titleuuid"), written);
    EXPECT_EQ(db.rows("SELECT mediauuid FROM loans ORDER BY id"), written);
  }
  modMain::ResetAll();
}

}  // namespace
}  // namespace vt::test
