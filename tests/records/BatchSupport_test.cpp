// What the connected server and database allow for batches, asked of the real server: the
// shared test server hands out consecutive keys within a statement, a batch stays well below its
// max_allowed_packet, and only the database's InnoDB tables take batches.
#include "records/BatchSupport.h"

#include <gtest/gtest.h>

#include <optional>

#include "records/MySqlConnection.h"
#include "support/TestMySql.h"

namespace vt::test {
namespace {

// One table per engine, plus a view, plus an InnoDB table in another database. Of these, only
// in_InnoDB of the connected database takes batches. The lookup is case-sensitive, so IN_INNODB
// does not match.
TEST(BatchSupportTest, TheSharedServerBatchesIntoItsInnoDBTablesOnly) {
  VT_REQUIRE_MYSQL();
  TestDatabase db;
  TestDatabase other;
  for (const char* engine : {"InnoDB", "Aria", "MyISAM", "MEMORY"}) {
    db.exec(std::string("CREATE TABLE `in_") + engine + "` (id INT) ENGINE=" + engine);
  }
  db.exec("CREATE VIEW `a_view` AS SELECT id FROM `in_InnoDB`");
  other.exec("CREATE TABLE `elsewhere` (id INT) ENGINE=InnoDB");
  auto connection = db.connect();

  const BatchSupport support = BatchSupport::read(*connection);

  // Whether keys are consecutive depends on the server's autoinc lock mode, which is printed if
  // the check fails.
  EXPECT_TRUE(support.consecutiveKeys)
      << "innodb_autoinc_lock_mode " << db.scalar("SELECT @@innodb_autoinc_lock_mode");
  const double packet = std::stod(db.scalar("SELECT @@max_allowed_packet"));
  EXPECT_GT(support.statementBytes, 0u);
  // A batch may use at most a quarter of max_allowed_packet. With the shared server's large
  // packet, this comes to exactly 1 MiB.
  EXPECT_LE(static_cast<double>(support.statementBytes), packet / 4);
  EXPECT_EQ(support.statementBytes, std::size_t{1} << 20) << "a large packet allows 1 MiB";
  const std::pair<const char*, bool> tables[] = {
      {"in_InnoDB", true}, {"in_Aria", false},   {"in_MyISAM", false}, {"in_MEMORY", false},
      {"a_view", false},   {"elsewhere", false}, {"absent", false},    {"IN_INNODB", false},
  };
  for (const auto& [table, batches] : tables) {
    EXPECT_EQ(support.batches(table), batches) << table;
  }
  // The connection's own answer covers the same tables as one read directly.
  EXPECT_EQ(connection->batchSupport().transactionalTables, support.transactionalTables);
}

// Both a database without InnoDB tables and a connection that never connected give an empty table
// set.
TEST(BatchSupportTest, WithoutAnInnoDBTableOrAConnectionNothingIsBatched) {
  VT_REQUIRE_MYSQL();
  TestDatabase db;
  db.exec("CREATE TABLE `plain` (id INT) ENGINE=MyISAM");
  MySqlConnection unconnected;
  struct Case {
    const char* what;
    MySqlConnection& connection;
  };
  auto connected = db.connect();
  const Case cases[] = {{"no InnoDB table", *connected}, {"no connection", unconnected}};
  for (const Case& c : cases) {
    const BatchSupport support = BatchSupport::read(c.connection);
    EXPECT_FALSE(support.batches("plain")) << c.what;
    EXPECT_TRUE(support.transactionalTables.empty()) << c.what;
  }
}

// The answer is kept per connection: a table created after the first ask stays unseen until
// Connect runs again and the answer is read anew.
TEST(BatchSupportTest, IsAskedOncePerConnectionAndAnewAfterConnectingAgain) {
  VT_REQUIRE_MYSQL();
  TestDatabase db;
  db.exec("CREATE TABLE `first` (id INT) ENGINE=InnoDB");
  auto connection = db.connect();
  EXPECT_TRUE(connection->batchSupport().batches("first"));
  db.exec("CREATE TABLE `later` (id INT) ENGINE=InnoDB");
  EXPECT_FALSE(connection->batchSupport().batches("later")) << "the answer of the first ask";
  ASSERT_TRUE(connection->Connect()) << connection->errorMessage();
  EXPECT_TRUE(connection->batchSupport().batches("later"));
}

}  // namespace
}  // namespace vt::test
