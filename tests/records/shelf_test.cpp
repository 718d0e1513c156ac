#include "records/shelf.h"

#include <gtest/gtest.h>

#include "platform/Errors.h"
#include "records/SideTablesFixture.h"

namespace vt::test {
namespace {

using Rows = std::vector<std::string>;

class ShelfTest : public SideTablesTest {
 protected:
  Rows shelves() const { return db().rows("SELECT id, shelfname, uuid FROM shelves ORDER BY id"); }
  Rows entries() const {
    return db().rows(
        "SELECT shelfuuid, shelfid, titleuuid FROM shelftitles ORDER BY shelfuuid, titleuuid");
  }
};

TEST_F(ShelfTest, SaveInsertsThenASecondExportUpdatesTheRowAndReplacesTheEntries) {
  // An entry of the same shelf under another key, and one of another shelf.
  db().exec("INSERT INTO shelftitles VALUES ('shelf-1', 999, 'stale')");
  db().exec("INSERT INTO shelftitles VALUES ('shelf-2', 5, 'kept')");

  shelf first;
  first.uuid = "shelf-1";
  first.ShelfName = "Fiction";
  first.AddTitle("t-a");
  first.AddTitle("t-b");
  ASSERT_TRUE(first.Save()) << first.a_errormessage;
  EXPECT_GT(first.ID, 0);
  EXPECT_EQ(first.a_errormessage, "");
  commit();
  const std::string id = std::to_string(first.ID);
  EXPECT_EQ(shelves(), Rows({id + "|Fiction|shelf-1"}));
  EXPECT_EQ(entries(),
            Rows({"shelf-1|" + id + "|t-a", "shelf-1|" + id + "|t-b", "shelf-2|5|kept"}));

  // The next export finds the row by UUID, renames it and puts other titles on it.
  shelf second;
  second.uuid = "shelf-1";
  second.LoadByUUID("shelf-1");
  EXPECT_EQ(second.ID, first.ID);
  EXPECT_EQ(second.ShelfName, "Fiction");
  second.ShelfName = "Science Fiction";
  second.AddTitle("t-b");
  second.AddTitle("t-c");
  ASSERT_TRUE(second.Save()) << second.a_errormessage;
  EXPECT_EQ(second.ID, first.ID);
  commit();
  EXPECT_EQ(shelves(), Rows({id + "|Science Fiction|shelf-1"}));
  EXPECT_EQ(entries(),
            Rows({"shelf-1|" + id + "|t-b", "shelf-1|" + id + "|t-c", "shelf-2|5|kept"}));

  // A shelf emptied since: its entries go, no new ones come.
  shelf emptied;
  emptied.LoadByUUID("shelf-1");
  ASSERT_TRUE(emptied.Save()) << emptied.a_errormessage;
  commit();
  EXPECT_EQ(shelves(), Rows({id + "|Science Fiction|shelf-1"}));
  EXPECT_EQ(entries(), Rows({"shelf-2|5|kept"}));
}

TEST_F(ShelfTest, LoadAndLoadByUUIDFindTheRowOrLeaveTheRecordAsItWas) {
  db().exec("INSERT INTO shelves VALUES (41, 'Poetry', 'shelf-p')");

  shelf found;
  found.LoadByUUID("shelf-p");
  EXPECT_EQ(found.ID, 41);
  EXPECT_EQ(found.ShelfName, "Poetry");
  EXPECT_EQ(found.uuid, "shelf-p");

  shelf missing;
  missing.ID = 7;
  missing.ShelfName = "kept";
  missing.LoadByUUID("no-such-shelf");
  EXPECT_EQ(missing.ID, 7) << "no row keeps the key";
  EXPECT_EQ(missing.ShelfName, "kept");

  shelf byKey;
  byKey.ID = 41;
  byKey.Load();
  EXPECT_EQ(byKey.ShelfName, "Poetry");
  EXPECT_EQ(byKey.uuid, "shelf-p");

  shelf noRow;
  noRow.ID = 99;
  noRow.ShelfName = "kept";
  noRow.Load();
  EXPECT_EQ(noRow.ShelfName, "kept");
  EXPECT_EQ(noRow.ID, 99);

  // A table without the uuid column: the queries that name it fail, and nothing is read.
  commit();
  db().exec("ALTER TABLE shelves DROP COLUMN uuid");
  shelf broken;
  broken.ID = 41;
  broken.ShelfName = "kept";
  broken.Load();
  EXPECT_EQ(broken.ShelfName, "kept");
  EXPECT_EQ(broken.ID, 41);
  broken.LoadByUUID("shelf-p");
  EXPECT_EQ(broken.ID, 0) << "a failed query clears the key, so that Save inserts";
}

// A statement that the server refuses: the message as the server gives it, blanks kept; nothing
// after it runs, not even the delete of the old entries.
TEST_F(ShelfTest, ARefusedRowStatementFailsWithTheUntrimmedMessageAndWritesNoEntries) {
  struct Case {
    const char* event;
    std::int32_t id;
  };
  for (const Case& c : {Case{"INSERT", 0}, Case{"UPDATE", 5}}) {
    SCOPED_TRACE(c.event);
    db().exec("DELETE FROM shelves");
    db().exec("DELETE FROM shelftitles");
    db().exec("INSERT INTO shelves VALUES (5, 'Old', 'shelf-r')");
    db().exec("INSERT INTO shelftitles VALUES ('shelf-r', 5, 'stale')");
    refuse("shelves", c.event, "  refused by the test\t ");

    shelf s;
    s.ID = c.id;
    s.uuid = "shelf-r";
    s.ShelfName = "New";
    s.AddTitle("t-new");
    EXPECT_FALSE(s.Save());
    EXPECT_EQ(s.a_errormessage, "  refused by the test\t ");
    EXPECT_EQ(s.ID, c.id);
    commit();
    EXPECT_EQ(shelves(), Rows({"5|Old|shelf-r"}));
    EXPECT_EQ(entries(), Rows({"shelf-r|5|stale"}));

    // The next save starts with an empty message.
    db().exec("DROP TRIGGER refuse_shelves");
    EXPECT_TRUE(s.Save());
    EXPECT_EQ(s.a_errormessage, "");
    commit();
  }
}

TEST_F(ShelfTest, ANewKeyBelowOneFailsWithAnEmptyMessageAndWritesNoEntries) {
  // Without AUTO_INCREMENT the insert succeeds and the server reports key 0.
  db().exec("DROP TABLE shelves");
  db().exec("CREATE TABLE shelves (id INT NULL, shelfname VARCHAR(255), uuid VARCHAR(50))");
  db().exec("INSERT INTO shelftitles VALUES ('shelf-z', 3, 'stale')");

  shelf s;
  s.uuid = "shelf-z";
  s.ShelfName = "Zero";
  s.AddTitle("t-1");
  EXPECT_FALSE(s.Save());
  EXPECT_EQ(s.a_errormessage, "");
  EXPECT_EQ(s.ID, 0);
  commit();
  EXPECT_EQ(entries(), Rows({"shelf-z|3|stale"}));
}

// An entry the server refuses fails the save; the entries go back to those from before it (the
// shelf's own row stays as saved).
TEST_F(ShelfTest, ARefusedEntryLeavesTheEntriesFromBefore) {
  db().exec("INSERT INTO shelves VALUES (3, 'Old', 'shelf-x')");
  db().exec("INSERT INTO shelftitles VALUES ('shelf-x', 3, 't-old')");
  shelf s;
  s.LoadByUUID("shelf-x");
  s.ShelfName = "Mixed";
  s.AddTitle("t-1");
  s.AddTitle(std::string(51, 'x'));  // longer than titleuuid's 50 characters
  s.AddTitle("t-3");
  EXPECT_FALSE(s.Save());
  EXPECT_NE(s.a_errormessage.find("titleuuid"), std::string::npos) << s.a_errormessage;
  EXPECT_EQ(s.ID, 3);
  commit();
  EXPECT_EQ(shelves(), Rows({"3|Mixed|shelf-x"}));
  EXPECT_EQ(entries(), Rows({"shelf-x|3|t-old"}));
}

TEST(ShelfWithoutConnectionTest, EveryDatabaseOperationRaisesAbsentObject) {
  modMain::ResetAll();
  shelf s;
  EXPECT_THROW(s.Load(), AbsentObjectError);
  EXPECT_THROW(s.LoadByUUID("x"), AbsentObjectError);
  EXPECT_THROW(s.Save(), AbsentObjectError);
}

}  // namespace
}  // namespace vt::test
