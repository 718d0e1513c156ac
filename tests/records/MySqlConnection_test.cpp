/*
 * Exercises MySqlConnection against a live test server: connecting and reporting login errors, the
 * error state of each statement, autocommit being off, reading results by name, by 1-based index
 * and as a stream, column schemas, and escaping that reads back byte for byte. A TcpProxy sits
 * between client and server and cuts or stalls traffic. That lets the tests tell a commit whose
 * answer was lost from one that surely failed, and check that a broken connection stays down
 * instead of working again on a new session. A watched transaction shows that once the server ends
 * it, every later call throws TransactionEndedError until the watch is switched off.
 */
#include "records/MySqlConnection.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>

#include <errmsg.h>

#include <functional>

#include "platform/Errors.h"
#include "support/TcpProxy.h"
#include "support/TestMySql.h"

namespace vt {
namespace {

using test::TcpProxy;
using test::TestDatabase;

// A connection to the test database through a proxy, with short read and write timeouts.
std::shared_ptr<MySqlConnection> connectThrough(const TcpProxy& proxy, const TestDatabase& db) {
  auto connection = test::configuredConnection(db.settings(), db.name());
  connection->host = "127.0.0.1";  // where the proxy listens
  connection->port = proxy.port();
  // Both timeouts are one second, so the stall and cut tests end in about a second each instead of
  // waiting on the client's defaults.
  connection->readTimeout = connection->writeTimeout = std::chrono::seconds(1);
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return void and this function returns
  // a value; a failed connect is reported and the caller still gets the connection.
  EXPECT_TRUE(connection->Connect()) << connection->errorMessage();
  return connection;
}

TEST(MySqlConnectionTest, ConnectsToTheTestServerAndRunsAStatement) {
  VT_REQUIRE_MYSQL();
  TestDatabase db;
  auto connection = db.connect();
  ASSERT_TRUE(connection->isConnected());
  auto result = connection->Select("SELECT 6 * 7 AS answer, @@character_set_client, @@autocommit");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->rowCount(), 1);
  // The alias is lowercase "answer", so field lookup by name ignores case.
  EXPECT_EQ(result->text("ANSWER"), "42");
  // textAt counts from 1: index 2 is the second column, @@character_set_client.
  EXPECT_EQ(result->textAt(2), "utf8mb4");
  // The connection switches autocommit off for its session, which the commit tests below depend
  // on.
  EXPECT_EQ(result->textAt(3), "0");
}

TEST(MySqlConnectionTest, ReportsAMissingDatabaseAndAWrongPassword) {
  VT_REQUIRE_MYSQL();
  TestDatabase db;
  auto s = db.settings();
  MySqlConnection connection;
  connection.port = s.port;
  connection.host = s.host;
  connection.databaseName = db.name() + "_missing";
  connection.userName = s.user;
  connection.password = s.password;
  EXPECT_FALSE(connection.Connect());
  // A code of 1049 goes with the "Unknown database" text checked on the next line.
  EXPECT_EQ(connection.errorCode(), 1049);
  EXPECT_NE(connection.errorMessage().find("Unknown database"), std::string::npos);

  connection.databaseName = db.name();
  connection.password = "wrong";
  EXPECT_FALSE(connection.Connect());
  EXPECT_EQ(connection.errorCode(), 1045);

  connection.password = s.password;
  // A failed Connect leaves the object reusable: after the settings are corrected, the same
  // instance connects.
  EXPECT_TRUE(connection.Connect()) << "connects again after a failure with changed settings";
}

TEST(MySqlConnectionTest, ExecuteSetsTheErrorStateOfEachStatement) {
  VT_REQUIRE_MYSQL();
  TestDatabase db;
  auto connection = db.connect();
  connection->Execute("CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, v VARCHAR(5))");
  EXPECT_FALSE(connection->error());
  EXPECT_EQ(connection->errorMessage(), "");

  connection->Execute("INSERT INTO nowhere VALUES (1)");
  EXPECT_TRUE(connection->error());
  EXPECT_NE(connection->errorMessage().find("nowhere"), std::string::npos);
  connection->Commit();
  // Commit succeeding does not reset error(); the flag still belongs to the last statement that
  // ran.
  EXPECT_TRUE(connection->error()) << "a good commit keeps the failed statement's state";

  connection->Execute("INSERT INTO t (v) VALUES ('a')");
  EXPECT_FALSE(connection->error());
  // LastInsertKey gives the AUTO_INCREMENT id of the latest insert, 1 and then 2; the failed
  // insert into nowhere consumed no id of t.
  EXPECT_EQ(connection->LastInsertKey(), 1);
  connection->Execute("INSERT INTO t (v) VALUES ('b')");
  EXPECT_EQ(connection->LastInsertKey(), 2);

  // Select reports a failed query by returning nullptr and setting the error state.
  EXPECT_EQ(connection->Select("SELECT * FROM nowhere"), nullptr);
  EXPECT_TRUE(connection->error());
}

TEST(MySqlConnectionTest, AutocommitIsOffSoOnlyCommitKeepsRows) {
  VT_REQUIRE_MYSQL();
  TestDatabase db;
  db.exec("CREATE TABLE t (v VARCHAR(5))");
  {
    auto connection = db.connect();
    // The connection is destroyed at the end of the block without a commit, so with autocommit off
    // the insert is dropped and the count read through db stays 0.
    connection->Execute("INSERT INTO t VALUES ('lost')");
  }
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM t"), "0");
  {
    auto connection = db.connect();
    connection->Execute("INSERT INTO t VALUES ('kept')");
    connection->Commit();
  }
  EXPECT_EQ(db.scalar("SELECT v FROM t"), "kept");
}

TEST(MySqlConnectionTest, ResultsReadByNameIndexAndInOrder) {
  VT_REQUIRE_MYSQL();
  TestDatabase db;
  db.exec("CREATE TABLE t (ID INT, Name VARCHAR(20), Note TEXT, Data BLOB)");
  db.exec("INSERT INTO t VALUES (1, 'one', NULL, x'00ff00'), (2, 'two', 'n', NULL)");
  auto connection = db.connect();
  auto result = connection->Select("SELECT ID, Name, Note, Data FROM t ORDER BY ID");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->rowCount(), 2);
  EXPECT_FALSE(result->hasField("Director"));
  // The column is named Name; the lowercase lookup finds it.
  EXPECT_EQ(result->text("name"), "one");
  // Select's text gives "" for NULL, unlike ForEachRow below, which shows NULL as an empty
  // optional.
  EXPECT_EQ(result->text("Note"), "") << "NULL reads as empty text";
  // The BLOB holds 0x00 0xFF 0x00; the expected string is built with an explicit length of 3 so
  // both NUL bytes count, which shows that text does not stop at a NUL byte.
  EXPECT_EQ(result->text("Data"), std::string("\0\xff\0", 3));
  result->moveNext();
  EXPECT_EQ(result->textAt(1), "2");
  result->moveNext();
  EXPECT_TRUE(result->atEnd());
  EXPECT_THROW(result->text("Name"), AbsentObjectError);
  result->moveFirst();
  EXPECT_EQ(result->text("ID"), "1");
  EXPECT_THROW(result->text("Director"), AbsentObjectError);
}

TEST(MySqlConnectionTest, ForEachRowStreamsRowsInOrder) {
  VT_REQUIRE_MYSQL();
  TestDatabase db;
  db.exec("CREATE TABLE t (ID INT, Name VARCHAR(20))");
  db.exec("INSERT INTO t VALUES (1, 'one'), (2, NULL), (3, 'three')");
  auto connection = db.connect();
  std::vector<std::string> seen;
  EXPECT_TRUE(connection->ForEachRow("SELECT ID, Name FROM t ORDER BY ID", [&](const auto& row) {
    // Each cell is an optional: row[0] is dereferenced because ID is never NULL, and row[1] is
    // empty for the NULL in row 2.
    seen.push_back(std::string(*row[0]) + "=" + std::string(row[1].value_or("<NULL>")));
  }));
  EXPECT_EQ(seen, (std::vector<std::string>{"1=one", "2=<NULL>", "3=three"}));
  // ForEachRow returns false when the query fails, and sets error().
  EXPECT_FALSE(connection->ForEachRow("SELECT * FROM missing", [](const auto&) {}));
  EXPECT_TRUE(connection->error());
  connection->Execute("INSERT INTO t VALUES (4, 'four')");
  // The next statement succeeds, so streaming leaves nothing unread that would block the
  // connection.
  EXPECT_FALSE(connection->error()) << "the connection is usable after a streamed result";
}

TEST(MySqlConnectionTest, FieldSchemaListsColumnsInOrder) {
  VT_REQUIRE_MYSQL();
  TestDatabase db;
  db.exec("CREATE TABLE titles (ID INT, Title VARCHAR(20), AmazonUserRating VARCHAR(5))");
  auto connection = db.connect();
  auto columns = connection->FieldSchema("titles");
  ASSERT_TRUE(columns);
  std::vector<std::string> names;
  for (; !columns->atEnd(); columns->moveNext()) {
    // FieldSchema returns one row per column of the table, in table order, with the name under
    // ColumnName; for a table that does not exist it returns nullptr.
    names.push_back(columns->text("ColumnName"));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"ID", "Title", "AmazonUserRating"}));
  EXPECT_EQ(connection->FieldSchema("missing"), nullptr);
}

TEST(MySqlConnectionTest, EscapedValuesStoreTheirExactText) {
  VT_REQUIRE_MYSQL();
  TestDatabase db;
  db.exec("CREATE TABLE t (v TEXT) CHARACTER SET utf8mb4");
  const std::string values[] = {"O'Brien",
                                "ends in \\",
                                "line\nfeed\rreturn",
                                "emoji \xF0\x9F\x93\x9A",
                                "caf\xC3\xA9",
                                "x'); DROP TABLE t; --",
                                std::string("nul\0z", 5)};
  auto connection = db.connect();
  for (const auto& value : values) {
    connection->Execute("DELETE FROM t");
    // escape's output goes between single quotes here; the values include quote, backslash, NUL
    // and multibyte cases.
    connection->Execute("INSERT INTO t VALUES ('" + connection->escape(value) + "')");
    ASSERT_FALSE(connection->error()) << connection->errorMessage();
    auto result = connection->Select("SELECT v FROM t");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->text("v"), value);
  }
  // escapeName escapes an identifier by doubling the backtick.
  EXPECT_EQ(MySqlConnection::escapeName("a`b"), "a``b");
}

// Long texts mixed of plain runs, the bytes that need escaping and characters of two to four
// bytes, read back exactly by the server in its default mode and with NO_BACKSLASH_ESCAPES.
TEST(MySqlConnectionTest, EscapedMixedTextsReadBackExactlyInEverySqlMode) {
  VT_REQUIRE_MYSQL();
  TestDatabase db;
  const std::string pieces[] = {"plain words ",       "'",  "\\",   "\n",       "\r",
                                std::string(1, '\0'), "\"", "\x1a", "\xC3\xA9", "\xE2\x82\xAC",
                                "\xF0\x9F\x93\x9A",   "''", "\\'"};
  std::mt19937 random(20261214);
  std::vector<std::string> texts;
  for (int i = 0; i < 40; ++i) {
    std::string text;
    // Each text has 0 to 199 pieces, so an empty text is also possible.
    const int length = static_cast<int>(random() % 200);
    for (int j = 0; j < length; ++j) {
      text += pieces[random() % std::size(pieces)];
    }
    texts.push_back(text);
  }
  // The empty mode makes backslash an escape character, and NO_BACKSLASH_ESCAPES does not; the
  // same texts must read back exactly under both.
  for (const char* mode : {"", "NO_BACKSLASH_ESCAPES"}) {
    SCOPED_TRACE(std::string("sql_mode ") + mode);
    // A new connection for each mode, so the mode set on one session does not carry into the other
    // pass.
    auto connection = db.connect();
    connection->Execute(std::string("SET SESSION sql_mode = '") + mode + "'");
    ASSERT_FALSE(connection->error()) << connection->errorMessage();
    for (const std::string& text : texts) {
      std::string statement = "SELECT CAST('";
      connection->appendEscaped(statement, text);
      // CAST AS BINARY returns the bytes unchanged, so the comparison is byte for byte.
      statement += "' AS BINARY) AS v";
      auto result = connection->Select(statement);
      ASSERT_TRUE(result) << connection->errorMessage();
      EXPECT_EQ(result->text("v"), text);
      // "SELECT CAST('" is 13 characters and "' AS BINARY) AS v" is 17, so substr(13, size - 30)
      // is exactly what appendEscaped added; escape must produce the same text.
      EXPECT_EQ(connection->escape(text), statement.substr(13, statement.size() - 30));
    }
  }
}

TEST(MySqlConnectionTest, CommitTellsWhetherTheServerKeptTheWork) {
  VT_REQUIRE_MYSQL();
  TestDatabase db;
  db.exec("CREATE TABLE t (v VARCHAR(10))");
  TcpProxy proxy(db.settings().host, db.settings().port);
  auto connection = connectThrough(proxy, db);

  connection->Execute("INSERT INTO t VALUES ('kept')");
  connection->Execute("INSERT INTO nowhere VALUES (1)");
  // Commit's result reports only the COMMIT itself: the 'kept' row from before the failed insert
  // is stored.
  EXPECT_TRUE(connection->Commit()) << "a failed statement before it does not fail the commit";
  EXPECT_TRUE(connection->error()) << "and its error state stays for the statement's caller";

  connection->Execute("INSERT INTO t VALUES ('lost')");
  proxy.cutAtNextCommit();
  EXPECT_FALSE(connection->Commit());
  EXPECT_EQ(proxy.commitsCut(), 1);
  EXPECT_TRUE(connection->error());
  // CR_SERVER_LOST and CR_SERVER_GONE_ERROR are client error codes from the errmsg.h header
  // included above.
  EXPECT_EQ(connection->errorCode(), CR_SERVER_LOST);
  EXPECT_EQ(connection->errorMessage(), "Lost connection to server during query");
  EXPECT_TRUE(connection->commitAnswerLost()) << "the COMMIT went out: its fate is unknown";

  // The connection stays down: no statement after it succeeds on a new session, where the lost
  // work would go unnoticed.
  connection->Execute("INSERT INTO t VALUES ('later')");
  EXPECT_TRUE(connection->error());
  EXPECT_FALSE(connection->Commit());
  // commitAnswerLost is reset by this Commit, which sent nothing because the connection was
  // already known to be down.
  EXPECT_FALSE(connection->commitAnswerLost()) << "no COMMIT went out on a connection known down";
  EXPECT_EQ(db.rows("SELECT v FROM t"), std::vector<std::string>{"kept"});
}

// A watched transaction: a statement that fails and leaves the transaction open raises nothing
// (the work before it stays, and the commit keeps it); one after which the server holds no
// transaction (a deadlock, in which the server rolls this one back) raises TransactionEndedError,
// and so does every statement and commit after it, none of them reaching the server, until the
// watch ends.
TEST(MySqlConnectionTest, AWatchedTransactionThatTheServerEndedTakesNoMoreStatements) {
  VT_REQUIRE_MYSQL();
  TestDatabase db;
  db.exec("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(10)) ENGINE=InnoDB");
  db.exec("INSERT INTO t VALUES (1, 'one'), (2, 'two')");
  db.exec("CREATE TABLE ballast (n INT) ENGINE=InnoDB");
  auto watched = db.connect();
  // A duplicate key leaves the transaction open, so it raises nothing; only a statement after
  // which the server holds no transaction raises.
  watched->watchTransaction(true);

  watched->Execute("UPDATE t SET v = 'kept' WHERE id = 1");
  watched->Execute("INSERT INTO t VALUES (2, 'twice')");
  EXPECT_EQ(watched->errorCode(), 1062) << "a duplicate key fails the statement alone";
  EXPECT_TRUE(watched->Commit());
  EXPECT_EQ(db.rows("SELECT v FROM t ORDER BY id"), (std::vector<std::string>{"kept", "two"}));

  // The other session has written more, so the server rolls back the watched one.
  auto other = db.connect();
  // This transaction writes more rows than the watched one.
  other->Execute("INSERT INTO ballast VALUES (1), (2), (3), (4), (5), (6), (7), (8)");
  other->Execute("UPDATE t SET v = 'other' WHERE id = 2");
  watched->Execute("UPDATE t SET v = 'lost' WHERE id = 1");
  ASSERT_FALSE(watched->error()) << watched->errorMessage();
  // StartStatement sends the update without waiting for its answer, so the watched session sits
  // blocked on the lock that other holds on row 2 while the test goes on in this thread.
  ASSERT_TRUE(watched->StartStatement("UPDATE t SET v = 'lost' WHERE id = 2"));
  // Other now waits for row 1, which the watched session holds, which closes the lock cycle; the
  // server rolls back the watched transaction, so this call returns.
  other->Execute("UPDATE t SET v = 'other' WHERE id = 1");  // waits for the watched session
  const std::string deadlock = "Deadlock found when trying to get lock; try restarting transaction";
  try {
    // FinishStatement reads the deadlock answer and throws TransactionEndedError carrying the
    // server's message.
    watched->FinishStatement();
    ADD_FAILURE() << "the deadlock ended the transaction without a word";
  } catch (const TransactionEndedError& ended) {
    EXPECT_EQ(ended.what(), deadlock);
  }
  EXPECT_FALSE(other->error()) << other->errorMessage();
  EXPECT_TRUE(other->Commit());

  // Each of these throws without reaching the server, as the row check after them shows.
  EXPECT_THROW(watched->Execute("INSERT INTO t VALUES (3, 'after')"), TransactionEndedError);
  EXPECT_THROW(watched->Select("SELECT v FROM t"), TransactionEndedError);
  EXPECT_THROW(watched->Commit(), TransactionEndedError);
  EXPECT_EQ(db.rows("SELECT v FROM t ORDER BY id"), (std::vector<std::string>{"other", "other"}))
      << "nothing of the watched session's is stored, nothing sent after the deadlock";

  // Ending the watch clears the ended state; the session on the server is still open, so the
  // insert and commit go through.
  watched->watchTransaction(false);
  watched->Execute("INSERT INTO t VALUES (3, 'after')");
  EXPECT_FALSE(watched->error()) << watched->errorMessage();
  EXPECT_TRUE(watched->Commit()) << "once the watch ends, the connection takes statements again";
  EXPECT_EQ(db.scalar("SELECT v FROM t WHERE id = 3"), "after");
}

// Whether the work may be stored after a failed commit: only the connection breaking between the
// COMMIT going out and its answer leaves it unknown.
TEST(MySqlConnectionTest, ACommitWhoseAnswerNeverCameIsToldFromOneThatCertainlyFailed) {
  VT_REQUIRE_MYSQL();
  TestDatabase db;
  db.exec("CREATE TABLE t (v VARCHAR(10))");
  TcpProxy proxy(db.settings().host, db.settings().port);
  struct Case {
    const char* what;
    // The fault gets the session id because the KILL case needs it; the proxy cases ignore it.
    std::function<void(const std::string& sessionId)> fault;
    // Whether the COMMIT went out and no answer came back, so the work may or may not be stored.
    bool answerLost;
    std::vector<std::string> stored;
  };
  // The first two cases lose the answer and differ only in whether the server committed; the third
  // fails for sure, so nothing is stored and the answer is not counted as lost.
  const Case cases[] = {
      {"cut before the server saw the COMMIT",
       [&](const std::string&) { proxy.cutAtNextCommit(TcpProxy::Cut::BeforeTheServer); },
       true,
       {}},
      {"cut once the server had committed",
       [&](const std::string&) { proxy.cutAtNextCommit(TcpProxy::Cut::BeforeTheAnswer); },
       true,
       {"work"}},
      {"the session closed by the server before the COMMIT",
       [&](const std::string& sessionId) { db.exec("KILL " + sessionId); },
       false,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    db.exec("DELETE FROM t");
    auto connection = connectThrough(proxy, db);
    // The session id is read through the same connection, so the KILL in the third case ends
    // exactly this session.
    const std::string sessionId = connection->Select("SELECT CONNECTION_ID()")->textAt(1);
    connection->Execute("INSERT INTO t VALUES ('work')");
    ASSERT_FALSE(connection->error()) << connection->errorMessage();
    // The fault comes after the work is sent and before Commit, so only the COMMIT meets it.
    c.fault(sessionId);

    EXPECT_FALSE(connection->Commit());
    EXPECT_TRUE(connection->error());
    EXPECT_EQ(connection->commitAnswerLost(), c.answerLost);
    EXPECT_EQ(db.rows("SELECT v FROM t"), c.stored);
  }
}

TEST(MySqlConnectionTest, AServerThatStopsAnsweringEndsTheStatementWithAnError) {
  VT_REQUIRE_MYSQL();
  TestDatabase db;
  db.exec("CREATE TABLE t (v VARCHAR(5))");
  struct Case {
    const char* what;
    std::function<bool(MySqlConnection&)> statement;  // true when it succeeded
    int code;
    const char* message;
  };
  const Case cases[] = {
      {"waiting for the answer to a statement",
       [](MySqlConnection& c) {
         c.Execute("INSERT INTO t VALUES ('x')");
         return !c.error();
       },
       CR_SERVER_LOST, "Lost connection to server during query"},
      {"waiting for the answer to a commit", [](MySqlConnection& c) { return c.Commit(); },
       CR_SERVER_LOST, "Lost connection to server during query"},
      // Far more than the sockets between client and proxy hold while nobody reads them.
      {"sending a statement",
       [](MySqlConnection& c) {
         // 14 << 20 is 14,680,064 bytes of 'x', so the write cannot finish and the write timeout
         // ends it.
         c.Execute("SELECT LENGTH('" + std::string(14 << 20, 'x') + "')");
         return !c.error();
       },
       CR_SERVER_GONE_ERROR, "Server has gone away"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new proxy for each case, because a stalled connection stays down and the next case needs a
    // working one.
    TcpProxy proxy(db.settings().host, db.settings().port);
    auto connection = connectThrough(proxy, db);
    // The proxy stops passing traffic, so only the one-second timeouts from connectThrough end the
    // wait.
    proxy.stall();
    EXPECT_FALSE(c.statement(*connection)) << "ends after the timeout, not never";
    EXPECT_EQ(connection->errorCode(), c.code);
    EXPECT_EQ(connection->errorMessage(), c.message);
    proxy.resume();
    connection->Execute("SELECT 1");
    // After resume the proxy passes traffic again, yet the connection does not reconnect; it
    // reports the server as gone.
    EXPECT_EQ(connection->errorCode(), CR_SERVER_GONE_ERROR) << "the connection stays down";
  }
  // None of the inserts was committed, including the one whose answer was stalled.
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM t"), "0");
}

TEST(MySqlConnectionTest, NotConnectedStatementsFailWithoutCrashing) {
  // Default-constructed and never connected; this test uses no TestDatabase.
  MySqlConnection connection;
  connection.Execute("SELECT 1");
  EXPECT_TRUE(connection.error());
  EXPECT_EQ(connection.Select("SELECT 1"), nullptr);
  // With no connection LastInsertKey gives 0.
  EXPECT_EQ(connection.LastInsertKey(), 0);
  // escape works with no connection and escapes the quote with a backslash.
  EXPECT_EQ(connection.escape("a'b"), "a\\'b");
}

}  // namespace
}  // namespace vt
