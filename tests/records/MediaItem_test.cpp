/*
 * These tests check MediaItem's database methods against a MySQL test database. Save inserts a row
 * while ID is 0 and otherwise updates by ID. Load fills properties from a row found by ID, UUID or
 * ASIN. Delete removes a row by ID. Every statement goes through the connection and table name
 * held in modMain and runs inside a transaction. The test's reading helpers therefore commit it
 * before querying through the test database. The cases cover server errors reported in
 * a_errormessage, a missing table or connection, keys beyond 32 bits, and values with quotes,
 * backslashes and multibyte text kept byte for byte.
 */
#include "records/MediaItem.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/Text.h"
#include "records/modMain.h"
#include "support/TestMySql.h"
#include "support/TimeZoneGuard.h"

namespace vt {
namespace {

// The titles table exactly as the program creates it.
std::string titlesTableSql(const std::string& database, const std::string& table) {
  // The table name goes through escapeName, so a name containing a backquote, as a later test
  // uses, stays one identifier. The database name is inserted unchanged. Later tests edit this
  // text with replaceAll, so the exact column fragments matter.
  return "CREATE TABLE IF NOT EXISTS `" + database + "`.`" + MySqlConnection::escapeName(table) +
         "` ("
         "`ID` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,"
         "`ASIN` VARCHAR(50),"
         "`Author` VARCHAR(255),"
         "`Categories` VARCHAR(255),"
         "`Comments` VARCHAR(255),"
         "`Director` VARCHAR(255) ,"
         "`Features` VARCHAR(255),"
         "`UPC` VARCHAR(50),"
         "`ListPrice` VARCHAR(50) ,"
         "`MediumImageURL` VARCHAR(255),"
         "`SmallImageURL` VARCHAR(255),"
         "`LargeImageURL` VARCHAR(255) ,"
         "`NumberOfItems` VARCHAR(50) ,"
         "`Publisher` VARCHAR(100) ,"
         "`Rating` VARCHAR(50) ,"
         "`ReleaseDate` VARCHAR(20) ,"
         "`RunningTime` VARCHAR(10) ,"
         "`Stars` VARCHAR(255) ,"
         "`TheatricalReleaseDate` VARCHAR(20) ,"
         "`Title` VARCHAR(255) ,"
         "`URL` VARCHAR(255) ,"
         "`UUID` VARCHAR(50) ,"
         "`Description` TEXT ,"
         "`Platform` VARCHAR(50) ,"
         "`myInfoAssociatedURL` VARCHAR(255) ,"
         "`myInfoCondition` VARCHAR(50) ,"
         "`myInfoLocation` VARCHAR(100) ,"
         "`myInfoNotes` VARCHAR(255) ,"
         "`myInfoOwner` VARCHAR(50) ,"
         "`myInfoPlayedOrRead` VARCHAR(5) ,"
         "`myInfoPurchaseDate` VARCHAR(20) ,"
         "`myInfoPurchasePrice` VARCHAR(20) ,"
         "`myInfoRating` VARCHAR(5) ,"
         "`AmazonUserRating` VARCHAR(5) ,"
         "`CurrentPrice` VARCHAR(10) ,"
         "`systemCreated` VARCHAR(20) ,"
         "`MediaType` VARCHAR(10) NOT NULL) COMMENT =  'Created by Velumtide';";
}

// The 32 written columns in the INSERT's order, for reading a whole row back.
constexpr const char* kWrittenColumns =
    "asin,author,categories,comments,features,upc,listprice,mediumimageurl,smallimageurl,"
    "largeimageurl,numberofitems,publisher,rating,releasedate,title,url,uuid,systemCreated,"
    "description,Platform,myInfoAssociatedURL,myInfoCondition,myInfoLocation,myInfoNotes,"
    "myInfoOwner,myInfoPlayedOrRead,myInfoPurchaseDate,myInfoPurchasePrice,myInfoRating,"
    "AmazonUserRating,CurrentPrice,mediatype";

// Every one of the 32 written fields holds a different value, so a column placed wrongly in the
// INSERT shows up as a mismatch against kDuneRow.
MediaItem dune() {
  MediaItem item;
  item.ASIN = "0441013597";
  item.Author = "Frank Herbert";
  item.Categories = "Science Fiction";
  item.Comments = "first edition";
  item.Features = "Paperback";
  item.UPC = "9780441013593";
  item.ListPrice = "7.99";
  item.MediumImageURL = "http://img.example/m.jpg";
  item.SmallImageURL = "http://img.example/s.jpg";
  item.LargeImageURL = "http://img.example/l.jpg";
  item.NumberOfItems = "1";
  item.Publisher = "Ace";
  item.Rating = "Adult";
  item.ReleaseDate = "2005-08-02";
  item.Title = "Dune";
  item.URL = "http://example.com/dune";
  item.uuid = "UUID-DUNE";
  item.systemCreated = "232000000";
  item.Description = "A desert planet.";
  item.Platform = "Print";
  item.myInfoAssociatedURL = "http://example.com/mine";
  item.myInfoCondition = "Good";
  item.myInfoLocation = "Attic";
  item.myInfoNotes = "signed";
  item.myInfoOwner = "Me";
  item.myInfoPlayedOrRead = "1";
  item.myInfoPurchaseDate = "254000000";
  item.myInfoPurchasePrice = "3.50";
  item.myInfoRating = "5";
  item.AmazonUserRating = "4.5";
  item.CurrentPrice = "9.99";
  item.MediaType = "Book";
  return item;
}

// The expected row, with fields joined by '|' in kWrittenColumns order. systemCreated appears
// converted, 232000000 seconds after 2001-01-01 in UTC. myInfoPurchaseDate is not converted and
// stays as the raw count.
constexpr const char* kDuneRow =
    "0441013597|Frank Herbert|Science Fiction|first edition|Paperback|9780441013593|7.99|"
    "http://img.example/m.jpg|http://img.example/s.jpg|http://img.example/l.jpg|1|Ace|Adult|"
    "2005-08-02|Dune|http://example.com/dune|UUID-DUNE|2008-05-09 04:26:40|A desert planet.|"
    "Print|http://example.com/mine|Good|Attic|signed|Me|1|254000000|3.50|5|4.5|9.99|Book";

// Each test has its own database with a titles table and the record's connection to it, and
// converts times in UTC.
class MediaItemTest : public testing::Test {
 protected:
  // Each test gets a fresh database and titles table. The connection is stored in modMain, because
  // every MediaItem statement takes it from there.
  void SetUp() override {
    VT_REQUIRE_MYSQL();
    modMain::ResetAll();
    db_.emplace();
    db_->exec(titlesTableSql(db_->name(), "titles"));
    modMain::mysqlTable = "titles";
    modMain::deliciouslibraryDB = db_->connect();
  }

  // The record's statements are in an open transaction until committed.
  void TearDown() override { modMain::ResetAll(); }

  // Commits first so that rows the record wrote inside its still-open transaction are visible to
  // the test database's queries.
  std::vector<std::string> rows(const std::string& query) const {
    modMain::mysql().Commit();
    return db_->rows(query);
  }
  std::string scalar(const std::string& query) const {
    modMain::mysql().Commit();
    return db_->scalar(query);
  }

  // utc_ is declared before db_, so UTC is in force from setup until after the database is
  // destroyed, since members are destroyed in reverse order.
  test::TimeZoneGuard utc_{"UTC"};
  std::optional<test::TestDatabase> db_;
};

// The first save inserts and takes the server's new key 1. The second save updates that same row,
// and ID stays 1.
TEST_F(MediaItemTest, SaveInsertsANewRowThenUpdatesTheSameRow) {
  MediaItem item = dune();
  ASSERT_TRUE(item.Save()) << item.a_errormessage;
  EXPECT_EQ(item.ID, 1);
  EXPECT_EQ(item.a_errormessage, "");
  EXPECT_EQ(item.systemCreated, "2008-05-09 04:26:40") << "converted in place";
  EXPECT_EQ(rows(std::string("SELECT ") + kWrittenColumns + " FROM titles WHERE ID = 1"),
            std::vector<std::string>{kDuneRow});
  // Director, Stars, RunningTime and TheatricalReleaseDate are not in the INSERT, so they stay
  // NULL, which rows() shows as "<NULL>".
  EXPECT_EQ(rows("SELECT Director, Stars, RunningTime, TheatricalReleaseDate FROM titles"),
            std::vector<std::string>{"<NULL>|<NULL>|<NULL>|<NULL>"})
      << "the four read-only columns keep the table's default";

  item.Title = "Dune Messiah";
  // "-1" is one second before 2001-01-01 00:00:00, so it is stored as 2000-12-31 23:59:59.
  item.systemCreated = "-1";
  ASSERT_TRUE(item.Save()) << item.a_errormessage;
  EXPECT_EQ(item.ID, 1);
  EXPECT_EQ(rows("SELECT ID, title, systemCreated FROM titles"),
            std::vector<std::string>{"1|Dune Messiah|2000-12-31 23:59:59"});

  // Every save converts again, so an already converted text reads as the year alone.
  ASSERT_TRUE(item.Save());
  // "2000-12-31 23:59:59" read as a number gives 2000 seconds, which is 33 minutes 20 seconds
  // after 2001-01-01 00:00:00.
  EXPECT_EQ(item.systemCreated, "2001-01-01 00:33:20");
}

// Row 7 gives every column a different value and leaves Comments NULL, so the loaded list shows
// which column fills which property.
TEST_F(MediaItemTest, LoadByUuidFindsTheRowOrLeavesTheRecordAlone) {
  db_->exec(
      "INSERT INTO titles (ID, ASIN, Author, Categories, Comments, Director, Features, UPC,"
      " ListPrice, MediumImageURL, SmallImageURL, LargeImageURL, NumberOfItems, Publisher, Rating,"
      " ReleaseDate, RunningTime, Stars, TheatricalReleaseDate, Title, URL, UUID, Description,"
      " Platform, myInfoAssociatedURL, myInfoCondition, myInfoLocation, myInfoNotes, myInfoOwner,"
      " myInfoPlayedOrRead, myInfoPurchaseDate, myInfoPurchasePrice, myInfoRating,"
      " AmazonUserRating, CurrentPrice, systemCreated, MediaType) VALUES (7, 'asin', 'author',"
      " 'cat', NULL, 'director', 'feat', 'upc', 'list', 'med', 'small', 'large', '2', 'pub',"
      " 'PG', 'rel', '120', 'stars', 'theatre', 'Title', 'url', 'UUID-7', 'desc', 'plat',"
      " 'assoc', 'cond', 'loc', 'notes', 'owner', '1', 'bought', 'paid', '4', '3.5', 'cur',"
      " '2008-05-09 04:26:40', 'Movie')");

  MediaItem item;
  // The preset values show what loading overwrites. Comments becomes "" from the NULL column,
  // while Author and MediaType are not selected and keep their values.
  item.Comments = "stale";
  item.Author = "kept";
  item.MediaType = "Book";
  item.LoadByUUID("UUID-7");
  EXPECT_EQ(item.ID, 7);
  const std::vector<std::string> loaded = {item.ASIN,
                                           item.Categories,
                                           item.Comments,
                                           item.Director,
                                           item.Features,
                                           item.ListPrice,
                                           item.MediumImageURL,
                                           item.SmallImageURL,
                                           item.LargeImageURL,
                                           item.NumberOfItems,
                                           item.Publisher,
                                           item.Rating,
                                           item.ReleaseDate,
                                           item.RunningTime,
                                           item.Stars,
                                           item.TheatricalReleaseDate,
                                           item.Title,
                                           item.UPC,
                                           item.URL,
                                           item.Platform,
                                           item.Description,
                                           item.myInfoAssociatedURL,
                                           item.myInfoCondition,
                                           item.myInfoLocation,
                                           item.myInfoNotes,
                                           item.myInfoOwner,
                                           item.myInfoPlayedOrRead,
                                           item.myInfoPurchaseDate,
                                           item.myInfoPurchasePrice,
                                           item.myInfoRating,
                                           item.systemCreated,
                                           item.AmazonUserRating,
                                           item.CurrentPrice};
  const std::vector<std::string> expected = {"asin",
                                             "cat",
                                             "" /* NULL */,
                                             "director",
                                             "feat",
                                             "list",
                                             "med",
                                             "small",
                                             "large",
                                             "2",
                                             "pub",
                                             "PG",
                                             "rel",
                                             "120",
                                             "stars",
                                             "theatre",
                                             "Title",
                                             "upc",
                                             "url",
                                             "plat",
                                             "desc",
                                             "assoc",
                                             "cond",
                                             "loc",
                                             "notes",
                                             "owner",
                                             "1",
                                             "bought",
                                             "paid",
                                             "4",
                                             "2008-05-09 04:26:40",
                                             "3.5",
                                             "cur"};
  EXPECT_EQ(loaded, expected);
  EXPECT_EQ(item.Author, "kept") << "author, uuid and mediatype are not read";
  // uuid stays "" even though the lookup was by UUID, so the argument is not written into the
  // record.
  EXPECT_EQ(item.uuid, "");
  EXPECT_EQ(item.MediaType, "Book");

  // A found row is updated in place and keeps the columns the record never writes.
  item.uuid = "UUID-7";
  item.Title = "Changed";
  item.systemCreated = "0";
  ASSERT_TRUE(item.Save()) << item.a_errormessage;
  EXPECT_EQ(rows("SELECT ID, title, Director, Stars, RunningTime, TheatricalReleaseDate,"
                 " author, mediatype FROM titles"),
            std::vector<std::string>{"7|Changed|director|stars|120|theatre|kept|Book"});

  // LoadByASIN finds the same row and shows the title the update wrote.
  MediaItem byAsin;
  byAsin.LoadByASIN("asin");
  EXPECT_EQ(byAsin.ID, 7);
  EXPECT_EQ(byAsin.Title, "Changed");

  // A lookup that finds no row leaves ID as it was. For a fresh record that is 0.
  MediaItem fresh;
  fresh.LoadByUUID("UUID-none");
  EXPECT_EQ(fresh.ID, 0) << "so the next Save inserts";

  MediaItem known;
  known.ID = 3;
  known.Title = "mine";
  known.LoadByUUID("UUID-none");
  EXPECT_EQ(known.ID, 3) << "no row: nothing changes";
  EXPECT_EQ(known.Title, "mine");

  // With the table missing, the query fails. That resets ID to 0 but leaves every other property
  // as it was.
  modMain::mysqlTable = "missing";
  known.LoadByUUID("UUID-7");
  EXPECT_EQ(known.ID, 0) << "a failed query clears the key";
  EXPECT_EQ(known.Title, "mine");
}

// The failed INSERT leaves ID at 0 and puts the server's error text, naming the missing table,
// into a_errormessage.
TEST_F(MediaItemTest, ARejectedInsertFailsWithTheServersMessage) {
  modMain::mysqlTable = "missing";
  MediaItem item = dune();
  EXPECT_FALSE(item.Save());
  EXPECT_EQ(item.ID, 0);
  EXPECT_NE(item.a_errormessage.find("missing' doesn't exist"), std::string::npos)
      << item.a_errormessage;

  modMain::mysqlTable = "titles";
  // ID is still 0, so the retry inserts, and the first row in the real table gets key 1.
  EXPECT_TRUE(item.Save()) << "the next save inserts again";
  EXPECT_EQ(item.a_errormessage, "") << "a successful save clears the old message";
  EXPECT_EQ(item.ID, 1);
}

// A trigger makes the UPDATE fail with chosen text. Save judges failure on the trimmed text but
// stores the message untrimmed, so a message of white space alone counts as success with an empty
// message.
TEST_F(MediaItemTest, TheFailureTestTrimsOnlyToDecide) {
  struct Case {
    const char* what;
    const char* signalledText;  // as an SQL literal
    bool saved;
    std::string message;
  } cases[] = {
      {"a message with white space around it is kept whole", "'  rejected by a trigger \\n'", false,
       "  rejected by a trigger \n"},
      {"a message of white space only counts as success", "' \\t '", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MediaItem item = dune();
    // Each case gets its own uuid, cut to 40 characters so it fits the table's 50-character UUID
    // column.
    item.uuid = std::string("UUID-") + c.what;
    item.uuid.resize(40);
    ASSERT_TRUE(item.Save()) << item.a_errormessage;
    const std::int64_t key = item.ID;
    modMain::mysql().Commit();  // the trigger waits for no open transaction
    db_->exec(std::string("CREATE TRIGGER refuse BEFORE UPDATE ON titles FOR EACH ROW "
                          "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = ") +
              c.signalledText);
    item.Title = "Refused";
    item.systemCreated = "0";
    EXPECT_EQ(item.Save(), c.saved);
    EXPECT_EQ(item.a_errormessage, c.message);
    // A failed update keeps the record's key.
    EXPECT_EQ(item.ID, key);
    // The trigger fires before the row changes, so the stored title is still "Dune" in both cases.
    EXPECT_EQ(scalar("SELECT title FROM titles WHERE ID = " + std::to_string(key)), "Dune")
        << "the server changed nothing";
    // The trigger is dropped so that the next case's first Save, an INSERT, and its own trigger
    // start clean.
    db_->exec("DROP TRIGGER refuse");
  }
}

// Without AUTO_INCREMENT, the inserted row's ID is NULL and the connection reports 0 as the new
// key. Save treats any key below 1 as failure but sets no message.
TEST_F(MediaItemTest, ANewKeyBelowOneFailsWithNoMessage) {
  // A key column the server does not number: the insert succeeds and the connection reports
  // 0 as the last key.
  db_->exec("DROP TABLE titles");
  // The search text must match titlesTableSql's key definition exactly, or the table would be
  // created unchanged.
  db_->exec(replaceAll(titlesTableSql(db_->name(), "titles"),
                       "`ID` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,", "`ID` INT NULL,"));
  MediaItem item = dune();
  EXPECT_FALSE(item.Save());
  EXPECT_EQ(item.a_errormessage, "");
  EXPECT_EQ(item.ID, 0);
  EXPECT_EQ(rows("SELECT ID, title FROM titles"), std::vector<std::string>{"<NULL>|Dune"});
}

// In a table whose key was widened to BIGINT, a key beyond 32 bits is taken whole: the server's
// new key, the key found by UUID (beyond what a double holds exactly, too), and the key of the
// UPDATE, Load and Delete.
TEST_F(MediaItemTest, KeysBeyond32BitsAreTakenWhole) {
  db_->exec("ALTER TABLE titles MODIFY ID BIGINT NOT NULL AUTO_INCREMENT");
  // 3000000000 is above the 32-bit signed maximum. 9007199254740993 is 2^53 + 1, the first integer
  // a double cannot hold exactly. 9223372036854775806 is one below the 64-bit maximum, so the next
  // automatic value is still in range.
  for (const std::int64_t key : {3000000000LL, 9007199254740993LL, 9223372036854775806LL}) {
    const std::string keyText = std::to_string(key);
    SCOPED_TRACE(keyText);
    db_->exec("DELETE FROM titles");
    // With the table empty, setting AUTO_INCREMENT makes the next insert take exactly this key.
    db_->exec("ALTER TABLE titles AUTO_INCREMENT = " + keyText);
    MediaItem item = dune();
    ASSERT_TRUE(item.Save()) << item.a_errormessage;
    EXPECT_EQ(item.ID, key);
    // dbGetLastID must agree with the key Save took, without narrowing it.
    EXPECT_EQ(modMain::dbGetLastID("ID", "titles"), key);
    item.Title = "Dune Messiah";
    ASSERT_TRUE(item.Save()) << item.a_errormessage;
    EXPECT_EQ(rows("SELECT ID, title FROM titles"),
              std::vector<std::string>{keyText + "|Dune Messiah"});

    MediaItem found;
    found.LoadByUUID("UUID-DUNE");
    EXPECT_EQ(found.ID, key);
    EXPECT_EQ(found.Title, "Dune Messiah") << "loaded by its key";
    // Delete by the full key must remove the row; the count of 0 shows no other row was hit.
    EXPECT_TRUE(found.Delete());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM titles"), "0");
  }
}

TEST_F(MediaItemTest, LoadOfATableWithoutDirectorChangesNothing) {
  // The select list names Director, so the server refuses the query on a table without it and
  // the record keeps every property, as with a row that is not there.
  db_->exec("DROP TABLE titles");
  db_->exec(replaceAll(titlesTableSql(db_->name(), "titles"), "`Director` VARCHAR(255) ,", ""));
  db_->exec("INSERT INTO titles (ID, Title, UUID, MediaType) VALUES (1, 'Stored', 'U-1', 'Book')");
  MediaItem item;
  item.ID = 1;
  item.Director = "kept";
  item.Title = "mine";
  // Load by ID 1 sends a select that names Director, which the server refuses on this table.
  item.Load();
  EXPECT_EQ(item.Director, "kept");
  EXPECT_EQ(item.Title, "mine");
  EXPECT_EQ(item.ID, 1);
}

// Delete sends a DELETE by ID for a nonzero key, returns true, and leaves ID unchanged.
TEST_F(MediaItemTest, DeleteRemovesTheRowAndKeepsTheKey) {
  MediaItem item = dune();
  ASSERT_TRUE(item.Save());
  MediaItem other = dune();
  other.uuid = "UUID-OTHER";
  ASSERT_TRUE(other.Save());

  EXPECT_TRUE(item.Delete());
  EXPECT_EQ(item.ID, 1);
  EXPECT_EQ(rows("SELECT ID FROM titles"), std::vector<std::string>{"2"});

  // The DELETE fails on the missing table, yet Delete returns true and row 2 stays.
  modMain::mysqlTable = "missing";
  EXPECT_TRUE(other.Delete()) << "the outcome is not consulted";
  EXPECT_EQ(rows("SELECT ID FROM titles"), std::vector<std::string>{"2"});

  MediaItem unsaved;
  // A record with key 0 returns false without sending any statement.
  EXPECT_FALSE(unsaved.Delete());
  modMain::deliciouslibraryDB.reset();
  EXPECT_FALSE(unsaved.Delete()) << "nothing is sent for key 0, so no connection is needed";
}

// "my`titles" must be quoted as `my``titles` in every statement. The final count on titles shows
// that the plain table was never touched.
TEST_F(MediaItemTest, ATableNameWithABackquoteStaysOneName) {
  modMain::mysqlTable = "my`titles";
  db_->exec(titlesTableSql(db_->name(), modMain::mysqlTable));
  MediaItem item = dune();
  ASSERT_TRUE(item.Save()) << item.a_errormessage;
  MediaItem loaded;
  loaded.LoadByUUID("UUID-DUNE");
  EXPECT_EQ(loaded.ID, 1);
  EXPECT_EQ(loaded.Title, "Dune");
  EXPECT_TRUE(loaded.Delete());
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM `my``titles`"), "0");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM titles"), "0");
}

// The shelves table and row 100 are bystanders. A value escaping its literal could alter or remove
// them, and the checks at the end would catch that.
TEST_F(MediaItemTest, ValuesAreStoredAndReadBackByteForByte) {
  db_->exec("CREATE TABLE shelves (id INT, shelfname VARCHAR(255))");
  db_->exec("INSERT INTO shelves VALUES (1, 'Favourites')");
  db_->exec(
      "INSERT INTO titles (ID, Title, UUID, ASIN, MediaType) VALUES"
      " (100, 'Other', 'UUID-OTHER', 'B-OTHER', 'Book')");

  // Each value holds characters that an SQL literal or a text encoding could alter: a quote, a
  // backslash, line breaks, multibyte UTF-8, a statement that tries to drop shelves, double quotes
  // and backquotes.
  const std::string values[] = {
      "O'Brien",
      "C:\\Library\\",
      "line\nfeed\rreturn",
      "emoji \xF0\x9F\x93\x9A",
      "caf\xC3\xA9 cr\xC3\xA8me",
      "x'); DROP TABLE shelves; --",
      "\"quoted\" and `back`",
  };
  for (const auto& value : values) {
    SCOPED_TRACE(value);
    // Text fields that the statements double quotes in, and ones they send unchanged, on the
    // way in (INSERT) and on the way back (UPDATE).
    MediaItem item = dune();
    item.uuid = value;
    item.ASIN = value;
    item.Title = value;
    // The first save inserts uuid, ASIN and Title with the odd value. The second save updates
    // Description, myInfoNotes and URL with it.
    ASSERT_TRUE(item.Save()) << item.a_errormessage;
    item.Description = value;
    item.myInfoNotes = value;
    item.URL = value;
    item.systemCreated = "0";
    ASSERT_TRUE(item.Save()) << item.a_errormessage;

    const std::string key = std::to_string(item.ID);
    for (const char* column : {"UUID", "ASIN", "Title", "Description", "myInfoNotes", "URL"}) {
      EXPECT_EQ(scalar(std::string("SELECT ") + column + " FROM titles WHERE ID = " + key), value)
          << column;
    }
    MediaItem loaded;
    // Finding the row by the same odd value as UUID and as ASIN shows that the WHERE literals are
    // escaped to match what was stored.
    loaded.LoadByUUID(value);
    EXPECT_EQ(loaded.ID, item.ID);
    EXPECT_EQ(loaded.Title, value);
    EXPECT_EQ(loaded.Description, value);
    MediaItem byAsin;
    byAsin.LoadByASIN(value);
    EXPECT_EQ(byAsin.ID, item.ID);
  }

  EXPECT_EQ(rows("SELECT ID, Title, UUID, ASIN FROM titles WHERE ID = 100"),
            std::vector<std::string>{"100|Other|UUID-OTHER|B-OTHER"});
  // One row per value plus row 100, so no save inserted twice and nothing was deleted.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM titles"), std::to_string(1 + std::size(values)));
  EXPECT_EQ(rows("SELECT * FROM shelves"), std::vector<std::string>{"1|Favourites"});
}

// Without a connection, every method throws AbsentObjectError, both for an existing key and for
// the insert path with key 0.
TEST(MediaItemWithoutConnectionTest, EveryStatementIsUseOfAnAbsentObject) {
  modMain::ResetAll();
  modMain::mysqlTable = "titles";
  MediaItem item;
  item.ID = 4;
  EXPECT_THROW(item.Load(), AbsentObjectError);
  EXPECT_THROW(item.LoadByUUID("u"), AbsentObjectError);
  EXPECT_THROW(item.LoadByASIN("a"), AbsentObjectError);
  EXPECT_THROW(item.Delete(), AbsentObjectError);
  EXPECT_THROW(item.Save(), AbsentObjectError);
  item.ID = 0;
  EXPECT_THROW(item.Save(), AbsentObjectError);
  // The refused insert leaves the key at 0.
  EXPECT_EQ(item.ID, 0);
}

}  // namespace
}  // namespace vt
