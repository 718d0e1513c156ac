// The connection step: connecting, creating a missing database or titles table, upgrading an old
// titles table and creating missing side tables, each with its statuses and messages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <set>

#include "export/SchemaStatements.h"
#include "export/ThrowawayServer.h"
#include "platform/Text.h"
#include "records/modMain.h"
#include "support/EngineFixture.h"
#include "support/ExportDatabase.h"
#include "support/Loopback.h"
#include "support/ServerAccounts.h"
#include "support/SessionMode.h"

namespace vt::test {
namespace {

using Strings = std::vector<std::string>;

// The titles table as older versions made it: without the 14 columns that an upgrade adds.
const char* const kOldTitlesTable =
    "CREATE TABLE `titles` (`ID` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,`ASIN` VARCHAR(50),"
    "`Author` VARCHAR(255),`Categories` VARCHAR(255),`Comments` VARCHAR(255),`Director`"
    " VARCHAR(255),`Features` VARCHAR(255),`UPC` VARCHAR(50),`ListPrice` VARCHAR(50),"
    "`MediumImageURL` VARCHAR(255),`SmallImageURL` VARCHAR(255),`LargeImageURL` VARCHAR(255),"
    "`NumberOfItems` VARCHAR(50),`Publisher` VARCHAR(100),`Rating` VARCHAR(50),`ReleaseDate`"
    " VARCHAR(20),`RunningTime` VARCHAR(10),`Stars` VARCHAR(255),`TheatricalReleaseDate`"
    " VARCHAR(20),`Title` VARCHAR(255),`URL` VARCHAR(255),`UUID` VARCHAR(50),`MediaType`"
    " VARCHAR(10) NOT NULL)";

// The four side-table statuses in the order the connection step reports them; they are appended
// after any database or titles status, and a schema that already holds some side tables expects
// only the missing ones.
const Strings kSideTableStatuses = {
    "Status: Shelves table created OK.", "Status: Shelftitles table created OK.",
    "Status: Borrowers table created OK.", "Status: Loans table created OK."};

// Runs the connection step through the window against a real MySQL database and checks the
// questions asked, the statuses shown and the tables that result.
class ConnectToDBTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // Each test begins with a newly made connection object in the shared slot, so modMain::mysql()
    // used by the tests refers to this test's connection.
    modMain::deliciouslibraryDB = std::make_shared<MySqlConnection>();
  }

  // Creates the titles table of the current layout and the named side tables.
  void createTables(const std::string& titles, const Strings& sideTables) {
    // An empty titles name skips the titles table, so a test can put the old-layout table there
    // itself, as the upgrade tests do with kOldTitlesTable.
    if (!titles.empty()) {
      db.exec(schema::createTitlesTable(db.name(), titles));
    }
    // Only the four known names create anything, and any other name is ignored; a name given twice
    // would run its CREATE twice.
    for (const std::string& table : sideTables) {
      if (table == "shelves")
        db.exec(schema::kCreateShelves);
      if (table == "shelftitles")
        db.exec(schema::kCreateShelfTitles);
      if (table == "borrowers")
        db.exec(schema::kCreateBorrowers);
      if (table == "loans")
        db.exec(schema::kCreateLoans);
    }
  }

  // Table names of db's database, one per row; tests compare its size (5 for the full schema) or
  // its contents.
  Strings tables() const { return db.rows("SHOW TABLES"); }

  // The per-test database; tests aim the window at it with useServer(db.name()) or build other
  // database names from its name.
  TestDatabase db;
};

TEST_F(ConnectToDBTest, AMissingDatabaseIsCreatedWithAllFiveTablesWhenTheAnswerIsYes) {
  VT_REQUIRE_MYSQL();
  // A database and table name with a backquote in them: the names are escaped, not cut short.
  const std::string newName = db.name() + "_new`q";
  // Aims the connection at a database that does not exist yet, so the step asks whether to create
  // it.
  useServer(newName);
  modMain::mysqlTable = "my`titles";
  // The single queued answer is Yes to the database question; the tables in the new database are
  // then made without a second question.
  dialogs->answers = {true};
  // Drops the created database in its destructor, so it goes even when the ASSERT below returns
  // early; the name passes through escapeName because it holds a backquote.
  struct DropAtEnd {
    const TestDatabase& db;
    std::string name;
    ~DropAtEnd() { db.exec("DROP DATABASE IF EXISTS `" + MySqlConnection::escapeName(name) + "`"); }
  } dropAtEnd{db, newName};

  ASSERT_TRUE(window->ConnectToDB());

  EXPECT_EQ(dialogs->shown,
            Strings{"question: The database does not exist. Do you want to try to create it?"});
  // Database status first, then titles, then the four side tables, in that order.
  Strings expected = {"Status:  Database created OK.", "Status: Titles table created OK."};
  expected.insert(expected.end(), kSideTableStatuses.begin(), kSideTableStatuses.end());
  EXPECT_EQ(statuses, expected);
  // A newly created database turns on both the shelf and loan exports.
  EXPECT_TRUE(modMain::blExportShelves);
  EXPECT_TRUE(modMain::blExportLoans);
  EXPECT_EQ(modMain::mysql().databaseName, newName) << "connected to the new database";

  // Builds an SQL string literal by doubling single quotes, so the name can be compared in
  // information_schema whatever it holds.
  const std::string quotedName = "'" + replaceAll(newName, "'", "''") + "'";
  // All five tables carry the marker comment, and the titles table keeps the configured name
  // my`titles whole, backquote included.
  EXPECT_EQ(db.rows("SELECT TABLE_NAME, TABLE_COMMENT FROM information_schema.TABLES WHERE"
                    " TABLE_SCHEMA = " +
                    quotedName + " ORDER BY TABLE_NAME"),
            (Strings{"borrowers|Created by Velumtide", "loans|Created by Velumtide",
                     "my`titles|Created by Velumtide", "shelftitles|Created by Velumtide",
                     "shelves|Created by Velumtide"}));
  // The database is created with utf8mb4 and its general collation.
  EXPECT_EQ(db.scalar("SELECT CONCAT(DEFAULT_CHARACTER_SET_NAME, ' ', DEFAULT_COLLATION_NAME)"
                      " FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = " +
                      quotedName),
            "utf8mb4 utf8mb4_general_ci");
  // The loans table's duedate column is created as varchar(32).
  EXPECT_EQ(db.scalar("SELECT COLUMN_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = " +
                      quotedName + " AND TABLE_NAME = 'loans' AND COLUMN_NAME = 'duedate'"),
            "varchar(32)");
}

TEST_F(ConnectToDBTest, AMissingDatabaseAnsweredNoEndsTheRunWithItsMessage) {
  VT_REQUIRE_MYSQL();
  // A database name derived from db's that nothing creates, so the create-database question is
  // asked.
  useServer(db.name() + "_absent");
  dialogs->answers = {false};
  EXPECT_FALSE(window->ConnectToDB());
  EXPECT_EQ(dialogs->shown,
            (Strings{"question: The database does not exist. Do you want to try to create it?",
                     "message: Not database will be created.  Exiting."}));
  // With No, nothing was created, so no status is shown.
  EXPECT_TRUE(statuses.empty());
  // The database must not exist afterwards: the count of matching schemas is 0.
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = '" +
                      db.name() + "_absent'"),
            "0");
}

TEST_F(ConnectToDBTest, AMissingTitlesTableIsCreatedWithTheMissingSideTablesOrTheRunEnds) {
  VT_REQUIRE_MYSQL();
  useServer(db.name());
  // First run answers No: the run ends and leaves the database empty.
  dialogs->answers = {false};
  EXPECT_FALSE(window->ConnectToDB());
  EXPECT_EQ(dialogs->shown,
            Strings{"question: The specified table does not exist. Do you want to try to "
                    "create it?"});
  EXPECT_TRUE(statuses.empty());
  EXPECT_TRUE(tables().empty());

  // An empty database, as an administrator makes it: the whole schema in one run.
  dialogs->answers = {true};
  // Second run with Yes makes the titles table and all four side tables in one go.
  EXPECT_TRUE(window->ConnectToDB());
  Strings expected = {"Status: Titles table created OK."};
  expected.insert(expected.end(), kSideTableStatuses.begin(), kSideTableStatuses.end());
  EXPECT_EQ(statuses, expected);
  EXPECT_EQ(tables().size(), 5u);

  // Beside side tables of its own, only the missing ones are made.
  db.exec("DROP TABLE `titles`, `loans`");
  statuses.clear();
  dialogs->answers = {true};
  EXPECT_TRUE(window->ConnectToDB());
  EXPECT_EQ(statuses,
            (Strings{"Status: Titles table created OK.", "Status: Loans table created OK."}));
  EXPECT_EQ(tables().size(), 5u);
}

// kOldTitlesTable has 23 columns; the upgrade adds 14, giving the 37 counted below.
TEST_F(ConnectToDBTest, AnOldTitlesTableIsUpgradedWhenTheAnswerIsYes) {
  VT_REQUIRE_MYSQL();
  useServer(db.name());
  db.exec(kOldTitlesTable);
  // Only shelves and shelftitles exist, so borrowers and loans are the side tables this run must
  // make.
  createTables("", {"shelves", "shelftitles"});
  dialogs->answers = {true};
  EXPECT_TRUE(window->ConnectToDB());
  EXPECT_EQ(dialogs->shown, Strings{"question: Your database needs to be upgraded to support the "
                                    "new version. OK to proceed?"});
  EXPECT_EQ(statuses,
            (Strings{"Status: Titles table altered OK.", "Status: Borrowers table created OK.",
                     "Status: Loans table created OK."}));
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '" +
                      db.name() + "' AND TABLE_NAME = 'titles'"),
            "37");
  EXPECT_EQ(tables().size(), 5u) << "the missing side tables are made in the same run";
}

// After No to the upgrade question the run still succeeds, makes all four side tables and leaves
// the titles table at its 23 columns.
TEST_F(ConnectToDBTest, AnUpgradeDeclinedGoesOnWithTheTableUnchanged) {
  VT_REQUIRE_MYSQL();
  useServer(db.name());
  db.exec(kOldTitlesTable);
  dialogs->answers = {false};
  EXPECT_TRUE(window->ConnectToDB());
  EXPECT_EQ(statuses, kSideTableStatuses);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '" +
                      db.name() + "' AND TABLE_NAME = 'titles'"),
            "23");
}

// Adding Description beforehand makes the upgrade's ALTER clash with a column it adds. The run
// returns false, shows the server's text after "Unable to update table:  " and makes no side
// tables.
TEST_F(ConnectToDBTest, AFailedUpgradeIsReported) {
  VT_REQUIRE_MYSQL();
  useServer(db.name());
  db.exec(kOldTitlesTable);
  db.exec("ALTER TABLE `titles` ADD `Description` TEXT NULL");
  dialogs->answers = {true};
  EXPECT_FALSE(window->ConnectToDB());
  ASSERT_EQ(dialogs->messages.size(), 1u);
  EXPECT_EQ(dialogs->messages[0], "Unable to update table:  Duplicate column name 'Description'");
  EXPECT_TRUE(statuses.empty());
}

// With the titles table and three side tables present, only shelves is made and no question is
// asked; a second run then has nothing left to do.
TEST_F(ConnectToDBTest, OnlyTheMissingSideTablesAreCreated) {
  VT_REQUIRE_MYSQL();
  useServer(db.name());
  createTables("titles", {"shelftitles", "borrowers", "loans"});
  EXPECT_TRUE(window->ConnectToDB());
  EXPECT_EQ(statuses, Strings{"Status: Shelves table created OK."});
  EXPECT_TRUE(dialogs->shown.empty());

  statuses.clear();
  EXPECT_TRUE(window->ConnectToDB());
  EXPECT_TRUE(statuses.empty()) << "a complete schema sends no CREATE and shows nothing";
  EXPECT_TRUE(dialogs->shown.empty());
}

// Parameterized over session SQL modes, because NO_BACKSLASH_ESCAPES and ANSI change how string
// literals, backslashes and quotes are read.
class TableExistsTest : public ConnectToDBTest, public testing::WithParamInterface<SessionMode> {};

TEST_P(TableExistsTest, MatchesTheNameExactlyAndSendsItAsAnEscapedValue) {
  VT_REQUIRE_MYSQL();
  useServer(db.name());
  createTables("titles", {"shelves", "shelftitles", "borrowers", "loans"});
  // Extra titles tables whose names hold LIKE wildcards, a backslash or a single quote, so a
  // lookup built as a pattern or an unescaped literal would give wrong answers.
  for (const char* name : {"ti_les", "t%", "a\\b", "o'brien"}) {
    db.exec(schema::createTitlesTable(db.name(), name));
  }
  ASSERT_TRUE(window->ConnectToDB());
  // The mode is set on the window's own connection after it connects, so every TableExists call
  // below runs under it.
  modMain::mysql().Execute(sessionModeStatement(GetParam().addedModes));
  ASSERT_FALSE(modMain::mysql().error()) << modMain::mysql().errorMessage();

  // The first six names exist. Each later one either matches an existing table when read as a LIKE
  // pattern, or is a near miss or quote-injection string, and must report false.
  const std::pair<std::string, bool> cases[] = {
      {"titles", true},
      {"shelves", true},
      {"ti_les", true},
      {"t%", true},
      {"a\\b", true},
      {"o'brien", true},
      // Names that a LIKE pattern made of them would match in another table.
      {"titl_s", false},
      {"t_", false},
      {"%", false},
      {"a_b", false},
      {"ab", false},
      {"a\\\\b", false},
      {"o'brie", false},
      {"x' OR '1'='1", false},
      // On a server that keeps table names as given, other letter case is another table.
      {"TITLES", false},
  };
  // Each lookup must also leave the connection without an error, which shows the name was sent as
  // a valid value in every mode.
  for (const auto& [name, exists] : cases) {
    EXPECT_EQ(window->TableExists(name), exists) << name;
    EXPECT_FALSE(modMain::mysql().error()) << name << ": " << modMain::mysql().errorMessage();
  }
}

// Three modes, each named by its SessionMode name in the generated test name.
INSTANTIATE_TEST_SUITE_P(SqlModes, TableExistsTest,
                         testing::Values(SessionMode{"Default", ""},
                                         SessionMode{"NoBackslashEscapes", ",NO_BACKSLASH_ESCAPES"},
                                         SessionMode{"Ansi", ",ANSI"}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// Each name gets a fresh database that already holds "titles", which a pattern made from the name
// would also match. The first run must still ask and create the table, and the second must find it
// without asking.
TEST_F(ConnectToDBTest, ATitlesTableWithPatternCharactersIsFoundByTheNextRun) {
  VT_REQUIRE_MYSQL();
  // Each beside a "titles" table, which a pattern made of the name would match as well.
  for (const std::string name : {"ti_les", "t%", "a\\b", "titl_s"}) {
    // A new database per name, so tables made for one name cannot answer the lookup for the next.
    TestDatabase fresh;
    fresh.exec(schema::createTitlesTable(fresh.name(), "titles"));
    useServer(fresh.name());
    modMain::mysqlTable = name;
    statuses.clear();
    dialogs->shown.clear();
    dialogs->answers = {true};
    ASSERT_TRUE(window->ConnectToDB()) << name;
    EXPECT_EQ(dialogs->shown, Strings{"question: The specified table does not exist. Do you want "
                                      "to try to create it?"})
        << name;
    Strings created = {"Status: Titles table created OK."};
    created.insert(created.end(), kSideTableStatuses.begin(), kSideTableStatuses.end());
    EXPECT_EQ(statuses, created) << name;

    statuses.clear();
    dialogs->shown.clear();
    EXPECT_TRUE(window->ConnectToDB()) << name;
    EXPECT_TRUE(dialogs->shown.empty()) << name << ": the table is found again";
    EXPECT_TRUE(statuses.empty()) << name;
    // Both the configured table and the pre-existing "titles" remain, beside the four side tables:
    // six in all.
    const auto present = fresh.rows("SHOW TABLES");
    EXPECT_EQ(
        std::set<std::string>(present.begin(), present.end()),
        (std::set<std::string>{"borrowers", "loans", name, "shelftitles", "shelves", "titles"}))
        << name;
  }
}

// Starts a separate server with lower_case_table_names=1, so the table created as "Titles" is
// stored in lower case.
TEST_F(ConnectToDBTest, ATableTheServerNamesInOtherLetterCaseStillCounts) {
  // A server that ignores the letter case of table names keeps them in lower case.
  ThrowawayServer server({"--lower-case-table-names=1"});
  ASSERT_TRUE(server.started()) << server.failure();
  const TestDatabase library(server.settings(), "Library");
  createExportTables(library, "Titles");
  // Stops here if createExportTables recorded any failure while building the schema.
  ASSERT_FALSE(HasFailure()) << "the database is not set up";

  useServer(server.settings(), "Library");
  modMain::mysqlTable = "Titles";
  // The configured "Titles" is found in spite of the stored lower case, so no question and no
  // status appear.
  EXPECT_TRUE(window->ConnectToDB());
  EXPECT_TRUE(dialogs->shown.empty()) << testing::PrintToString(dialogs->shown);
  EXPECT_TRUE(statuses.empty()) << testing::PrintToString(statuses);

  // Any letter case matches on this server, but the underscore in "Titl_s" is still not read as a
  // wildcard.
  const std::pair<std::string, bool> cases[] = {
      {"Titles", true}, {"TITLES", true}, {"titles", true}, {"Shelves", true}, {"Titl_s", false}};
  for (const auto& [name, exists] : cases) {
    EXPECT_EQ(window->TableExists(name), exists) << name;
  }
}

TEST_F(ConnectToDBTest, ConnectionFailuresNameTheServerLibrarysText) {
  VT_REQUIRE_MYSQL();
  struct Case {
    const char* what;
    std::function<void()> settings;
    const char* expectedText;
  };
  // A free loopback port has no listener, so the client reports "Can't connect"; a wrong password
  // yields "Access denied".
  const Case cases[] = {
      {"server not running", [] { modMain::mysqlPort = freeLoopbackPort(); }, "Can't connect"},
      {"wrong password", [] { modMain::mysqlPass = "not-the-password"; }, "Access denied"},
  };
  for (const Case& c : cases) {
    // useServer is called again before each case changes one setting.
    useServer(db.name());
    c.settings();
    dialogs->messages.clear();
    EXPECT_FALSE(window->ConnectToDB()) << c.what;
    ASSERT_EQ(dialogs->messages.size(), 1u) << c.what;
    const std::string& message = dialogs->messages[0];
    const std::string serverText = modMain::mysql().errorMessage();
    EXPECT_NE(serverText.find(c.expectedText), std::string::npos) << c.what << ": " << serverText;
    // The dialog wraps the connection's own errorMessage verbatim between "Connection failed: "
    // and ".  Please check MySQL options".
    EXPECT_EQ(message, "Connection failed: " + serverText + ".  Please check MySQL options");
    EXPECT_TRUE(statuses.empty());
  }
}

// A port of 0 becomes 3306 both in the stored setting and on the connection object, as the two
// checks below show.
TEST_F(ConnectToDBTest, PortZeroBecomes3306InTheSettingsAndTheConnection) {
  // Nothing listens on 3306 here, so the attempt fails; what it was given shows the port used.
  useServer("vellumtide");
  modMain::mysqlHostName = "127.0.0.1";
  modMain::mysqlPort = 0;
  EXPECT_FALSE(window->ConnectToDB());
  EXPECT_EQ(modMain::mysqlPort, 3306);
  EXPECT_EQ(modMain::mysql().port, 3306);
  ASSERT_EQ(dialogs->messages.size(), 1u);
  EXPECT_EQ(dialogs->messages[0].rfind("Connection failed: ", 0), 0u);

  modMain::mysqlPort = 4406;
  // The outcome of this run is not checked; only the setting matters.
  window->ConnectToDB();
  EXPECT_EQ(modMain::mysqlPort, 4406) << "only 0 is replaced";
}

TEST_F(ConnectToDBTest, FailedCreateStatementsAreReportedEvenAfterAGoodCommit) {
  VT_REQUIRE_MYSQL();
  useServer(db.name());
  createTables("titles", {});
  dialogs->answers = {false};
  // The first run makes the four side tables, which are dropped next so that each create call
  // below has a table to make.
  ASSERT_TRUE(window->ConnectToDB());
  db.exec("DROP TABLE `shelves`, `shelftitles`, `borrowers`, `loans`");
  statuses.clear();
  // A read-only session refuses every CREATE, while its commit goes through.
  modMain::mysql().Execute("SET SESSION TRANSACTION READ ONLY");
  ASSERT_FALSE(modMain::mysql().error());

  struct Step {
    std::function<bool(Window1&)> create;
    const char* message;
  };
  // Pairs each create method with the prefix its failure message must carry; std::mem_fn makes the
  // member pointer callable with a Window1&, and CreateTable("other") covers titles-table
  // creation.
  const Step steps[] = {
      {std::mem_fn(&Window1::CreateShelvesTable), "Unable to create shelves table:  "},
      {std::mem_fn(&Window1::CreateShelfTitlesTable), "Unable to create shelftitles table:  "},
      {std::mem_fn(&Window1::CreateBorrowersTable), "Unable to create borrowers table:  "},
      {std::mem_fn(&Window1::CreateLoansTable), "Unable to create loans table:  "},
      {[](Window1& w) { return w.CreateTable("other"); }, "Unable to create table:  "},
  };
  for (const Step& step : steps) {
    dialogs->messages.clear();
    EXPECT_FALSE(step.create(*window)) << step.message;
    EXPECT_EQ(dialogs->messages, Strings{std::string(step.message) +
                                         "Cannot execute statement in a READ ONLY transaction"});
  }
  EXPECT_TRUE(statuses.empty());
  // No create went through: only the titles table remains.
  EXPECT_EQ(tables(), Strings{"titles"});
}

TEST_F(ConnectToDBTest, AFailedCreateDatabaseSkipsTheSideTables) {
  VT_REQUIRE_MYSQL();
  // May read the server's own database and the one to be created, but create nothing: the
  // connection is told that the database does not exist, and then CREATE DATABASE is refused.
  const std::string missing = db.name() + "_denied";
  // A user that may only read the mysql schema and the missing database; it is told the database
  // does not exist, then is refused when it tries to create it.
  LimitedUser user(db);
  VT_REQUIRE_SERVER_OWNER(user.creation({"SELECT ON `mysql`.*", "SELECT ON `" + missing + "`.*"}));
  useServer(missing);
  // Switches the connection's credentials to the limited user after useServer has set the target
  // database.
  user.use();
  dialogs->answers = {true};
  EXPECT_FALSE(window->ConnectToDB());
  // Only the database failure is shown; no side-table creation is attempted.
  ASSERT_EQ(dialogs->messages.size(), 1u) << "no side-table messages follow";
  EXPECT_EQ(dialogs->messages[0].rfind("Unable to create database.  Access denied", 0), 0u)
      << dialogs->messages[0];
  EXPECT_TRUE(statuses.empty());
  // The export flags stay off, unlike after a successful database creation.
  EXPECT_FALSE(modMain::blExportShelves);
  EXPECT_FALSE(modMain::blExportLoans);
  // No table with the marker comment may appear in the mysql schema, which the user could read.
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA ="
                      " 'mysql' AND TABLE_COMMENT = 'Created by Velumtide'"),
            "0");
}

}  // namespace
}  // namespace vt::test
