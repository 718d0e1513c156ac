#include "records/TitleKeys.h"

#include <gtest/gtest.h>

#include "support/TestMySql.h"

namespace vt {
namespace {

using test::TestDatabase;

// The index may only say what the server would say: for every probe, an Absent or Known answer
// must equal the server's own answer to the lookup by UUID, under any collation of the column.
class TitleKeysTest : public testing::TestWithParam<const char*> {};

TEST_P(TitleKeysTest, AnswersOnlyWhatTheServerWouldAnswer) {
  VT_REQUIRE_MYSQL();
  TestDatabase db;
  db.exec(std::string("CREATE TABLE titles (ID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,"
                      " UUID VARCHAR(50) COLLATE ") +
          GetParam() + ") CHARACTER SET utf8mb4");
  db.exec(
      "INSERT INTO titles (UUID) VALUES ('A1B2-C3'), ('dup'), ('dup'), ('MiXeD'), ('mixed'),"
      " ('padded  '), (NULL), ('x''quote'),"
      " ('0A1B2C3D-0000-4000-8000-00000000000F'), ('0a1b2c3d-0000-4000-8000-0000000000ff'),"
      " ('12345678-1234-1234-1234-123456789012'), ('AbCdEf00-0000-4000-8000-000000000000'),"
      " ('FEDCBA98-0000-4000-8000-000000000001'), ('fedcba98-0000-4000-8000-000000000001')");
  auto connection = db.connect();
  TitleKeys keys = TitleKeys::read(*connection, "titles");
  keys.remember("NEW-1", 42);

  const char* probes[] = {
      "A1B2-C3", "a1b2-c3", "A1B2-C3 ", "dup", "DUP", "MiXeD", "mixed", "padded", "padded ",
      "missing", "", "x'quote", "NEW-1",
      // UUIDs in their usual form, in either letter case
      "0A1B2C3D-0000-4000-8000-00000000000F", "0a1b2c3d-0000-4000-8000-00000000000f",
      "0a1b2c3d-0000-4000-8000-0000000000ff", "0A1B2C3D-0000-4000-8000-0000000000FF",
      "12345678-1234-1234-1234-123456789012", "abcdef00-0000-4000-8000-000000000000",
      "FEDCBA98-0000-4000-8000-000000000001", "0A1B2C3D-0000-4000-8000-000000000000"};
  int answered = 0;
  for (const char* probe : probes) {
    TitleKeys::Lookup found = keys.find(probe);
    if (std::string(probe) == "NEW-1") {
      EXPECT_EQ(found.answer, TitleKeys::Answer::Known);
      EXPECT_EQ(found.id, 42);
      continue;
    }
    std::string server =
        db.scalar("SELECT ID FROM titles WHERE uuid = '" + connection->escape(probe) + "'");
    switch (found.answer) {
      case TitleKeys::Answer::Absent:
        EXPECT_EQ(server, "<none>") << probe;
        ++answered;
        break;
      case TitleKeys::Answer::Known:
        EXPECT_EQ(server, std::to_string(found.id)) << probe;
        ++answered;
        break;
      case TitleKeys::Answer::AskServer:
        break;
    }
  }
  // Exact UUIDs, as a library holds them, never need the server.
  EXPECT_EQ(keys.find("A1B2-C3").answer, TitleKeys::Answer::Known);
  EXPECT_EQ(keys.find("dup").answer, TitleKeys::Answer::Known);
  EXPECT_EQ(keys.find("dup").id, 2) << "the first of two rows, as a scan meets them";
  EXPECT_EQ(keys.find("missing").answer, TitleKeys::Answer::Absent);
  EXPECT_EQ(keys.find("0A1B2C3D-0000-4000-8000-00000000000F").answer, TitleKeys::Answer::Known);
  EXPECT_EQ(keys.find("0a1b2c3d-0000-4000-8000-0000000000ff").answer, TitleKeys::Answer::Known);
  EXPECT_EQ(keys.find("12345678-1234-1234-1234-123456789012").answer, TitleKeys::Answer::Known);
  EXPECT_EQ(keys.find("0A1B2C3D-0000-4000-8000-000000000000").answer, TitleKeys::Answer::Absent);
  EXPECT_GE(answered, 10);
}

INSTANTIATE_TEST_SUITE_P(Collations, TitleKeysTest,
                         testing::Values("utf8mb4_general_ci", "utf8mb4_bin",
                                         "utf8mb4_unicode_ci"));

// Where the server meets the rows of one UUID in another order than their keys', compares
// UUIDs otherwise than the index, or has triggers that may store or change rows otherwise than
// they were sent, the index leaves every answer to the server; where it answers, its answers are
// the server's. The two rows of "dup" are made so that every order but the keys' meets the
// higher key, 6, first.
TEST(TitleKeysTest, AnswersOnlyForTablesWhereTheServerFindsRowsAsItDoes) {
  VT_REQUIRE_MYSQL();
  struct Case {
    const char* what;
    const char* uuidType;
    const char* keys;
    const char* options;
    bool answers;
    const char* afterwards = nullptr;  // a statement run once the table is made
  };
  const Case cases[] = {
      {"InnoDB, keyed by ID", "VARCHAR(50)", "PRIMARY KEY (ID)", "ENGINE=InnoDB", true},
      {"with an index of the UUID alone", "VARCHAR(50)", "PRIMARY KEY (ID), INDEX (UUID)",
       "ENGINE=InnoDB", true},
      {"with an index of the UUID alone, descending", "VARCHAR(50)",
       "PRIMARY KEY (ID), INDEX (UUID DESC)", "ENGINE=InnoDB", true},
      {"in latin1_swedish_ci, old servers' default", "VARCHAR(50) COLLATE latin1_swedish_ci",
       "PRIMARY KEY (ID)", "ENGINE=InnoDB", true},
      {"MyISAM: rows in the order they lie", "VARCHAR(50)", "PRIMARY KEY (ID)", "ENGINE=MyISAM",
       false},
      {"Aria", "VARCHAR(50)", "PRIMARY KEY (ID)", "ENGINE=Aria", false},
      {"partitioned: partition by partition", "VARCHAR(50)", "PRIMARY KEY (ID)",
       "ENGINE=InnoDB PARTITION BY HASH(ID) PARTITIONS 4", false},
      {"an index of the UUID and the title", "VARCHAR(50)", "PRIMARY KEY (ID), INDEX (UUID, Title)",
       "ENGINE=InnoDB", false},
      {"an index of the title and the UUID", "VARCHAR(50)", "PRIMARY KEY (ID), INDEX (Title, UUID)",
       "ENGINE=InnoDB", false},
      {"keyed by title and ID", "VARCHAR(50)", "PRIMARY KEY (Title, ID), INDEX (ID)",
       "ENGINE=InnoDB", false},
      {"keyed by ID in descending order", "VARCHAR(50)", "PRIMARY KEY (ID DESC)", "ENGINE=InnoDB",
       false},
      {"with an insert trigger", "VARCHAR(50)", "PRIMARY KEY (ID)", "ENGINE=InnoDB", false,
       "CREATE TRIGGER stamp BEFORE INSERT ON titles FOR EACH ROW SET NEW.Title = 'stamped'"},
      {"with a trigger after deletes", "VARCHAR(50)", "PRIMARY KEY (ID)", "ENGINE=InnoDB", false,
       "CREATE TRIGGER gone AFTER DELETE ON titles FOR EACH ROW SET @gone = OLD.ID"},
      {"a collation that pads no blanks", "VARCHAR(50) COLLATE utf8mb4_nopad_bin",
       "PRIMARY KEY (ID)", "ENGINE=InnoDB", false},
      {"a collation not known to compare as the index", "VARCHAR(50) COLLATE utf8mb4_swedish_ci",
       "PRIMARY KEY (ID)", "ENGINE=InnoDB", false},
      {"bytes", "VARBINARY(50)", "PRIMARY KEY (ID)", "ENGINE=InnoDB", false},
  };
  TestDatabase db;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    db.exec("DROP TABLE IF EXISTS titles");
    db.exec(std::string("CREATE TABLE titles (ID INT NOT NULL AUTO_INCREMENT, UUID ") + c.uuidType +
            ", Title VARCHAR(50), " + c.keys + ") CHARACTER SET utf8mb4 " + c.options);
    if (c.afterwards != nullptr) {
      db.exec(c.afterwards);
    }
    db.exec(
        "INSERT INTO titles (ID, UUID, Title) VALUES (6, 'dup', 'a'), (3, 'dup', 'b'),"
        " (5, 'plain', 'c'), (7, 'padded ', 'd')");
    TitleKeys keys = TitleKeys::read(*db.connect(), "titles");

    EXPECT_EQ(keys.find("plain").answer != TitleKeys::Answer::AskServer, c.answers);
    for (const char* probe : {"dup", "plain", "PLAIN", "padded", "padded ", "plain ", "missing"}) {
      const TitleKeys::Lookup found = keys.find(probe);
      const std::string server =
          db.scalar(std::string("SELECT ID FROM titles WHERE uuid = '") + probe + "'");
      if (found.answer == TitleKeys::Answer::Known) {
        EXPECT_EQ(std::to_string(found.id), server) << probe;
      } else if (found.answer == TitleKeys::Answer::Absent) {
        EXPECT_EQ("<none>", server) << probe;
      }
    }
  }
}

// Rows rolled back on the server are forgotten: every key remembered after a mark goes, and each
// entry it changed is as before, while what was remembered before the mark stays. Once settled,
// what lies before a mark cannot be forgotten, and asked to, the index gives no answers at all.
TEST(TitleKeysTest, ForgetsTheKeysRememberedSinceAMark) {
  VT_REQUIRE_MYSQL();
  TestDatabase db;
  db.exec(
      "CREATE TABLE titles (ID INT NOT NULL AUTO_INCREMENT PRIMARY KEY, UUID VARCHAR(50))"
      " CHARACTER SET utf8mb4");
  db.exec(
      "INSERT INTO titles (ID, UUID) VALUES (1, 'TEXT-1'),"
      " (2, '0A1B2C3D-0000-4000-8000-00000000000F')");
  TitleKeys keys = TitleKeys::read(*db.connect(), "titles");
  const std::string knownUuid = "0A1B2C3D-0000-4000-8000-00000000000F";
  const std::string newUuid = "0A1B2C3D-0000-4000-8000-000000000010";
  const auto answer = [&keys](const std::string& uuid) {
    const TitleKeys::Lookup found = keys.find(uuid);
    return found.answer == TitleKeys::Answer::Known    ? std::to_string(found.id)
           : found.answer == TitleKeys::Answer::Absent ? "absent"
                                                       : "ask";
  };

  keys.remember("KEPT-1", 3);
  const TitleKeys::Mark beforeBatch = keys.mark();
  keys.remember("NEW-1", 4);
  keys.remember(newUuid, 5);
  keys.remember("text-1", 6);  // the same in other letters: ask the server
  keys.remember("0a1b2c3d-0000-4000-8000-00000000000f", 7);
  const TitleKeys::Mark beforeLast = keys.mark();
  keys.remember("LAST-1", 8);
  EXPECT_EQ(answer("NEW-1"), "4");
  EXPECT_EQ(answer("TEXT-1"), "ask");
  EXPECT_EQ(answer(knownUuid), "ask");

  keys.forgetSince(beforeLast);
  EXPECT_EQ(answer("LAST-1"), "absent");
  EXPECT_EQ(answer("NEW-1"), "4");
  keys.forgetSince(beforeBatch);
  EXPECT_EQ(answer("NEW-1"), "absent");
  EXPECT_EQ(answer(newUuid), "absent");
  EXPECT_EQ(answer("TEXT-1"), "1");
  EXPECT_EQ(answer(knownUuid), "2");
  EXPECT_EQ(answer("KEPT-1"), "3");

  keys.remember("NEW-1", 9);
  EXPECT_EQ(answer("NEW-1"), "9") << "the key its own save got";
  keys.settleBefore(keys.mark());
  keys.forgetSince(beforeBatch);
  EXPECT_EQ(answer("KEPT-1"), "ask");
}

// A run keeps its index for its later titles phases; a phase into another table or database reads
// its own.
TEST(TitleKeysTest, BelongsToTheDatabaseAndTableItWasReadFrom) {
  VT_REQUIRE_MYSQL();
  TestDatabase db;
  db.exec("CREATE TABLE titles (ID INT NOT NULL AUTO_INCREMENT PRIMARY KEY, UUID VARCHAR(50))");
  const TitleKeys keys = TitleKeys::read(*db.connect(), "titles");
  EXPECT_TRUE(keys.readFrom(db.name(), "titles"));
  EXPECT_FALSE(keys.readFrom(db.name(), "titles_b"));
  EXPECT_FALSE(keys.readFrom(db.name(), "Titles"));
  EXPECT_FALSE(keys.readFrom(db.name() + "_b", "titles"));
}

TEST(TitleKeysTest, LeavesEverythingToTheServerWhenItCannotBeSure) {
  VT_REQUIRE_MYSQL();
  TestDatabase db;
  db.exec(
      "CREATE TABLE titles (ID INT AUTO_INCREMENT PRIMARY KEY, UUID VARCHAR(50))"
      " CHARACTER SET utf8mb4");
  db.exec("INSERT INTO titles (UUID) VALUES ('plain'), ('caf\xC3\xA9')");
  auto connection = db.connect();
  TitleKeys withAccent = TitleKeys::read(*connection, "titles");
  EXPECT_EQ(withAccent.find("plain").answer, TitleKeys::Answer::AskServer)
      << "an accent-blind collation may match a plain probe";
  EXPECT_EQ(withAccent.find("cafe").answer, TitleKeys::Answer::AskServer);

  TitleKeys unreadable = TitleKeys::read(*connection, "no_such_table");
  EXPECT_EQ(unreadable.find("plain").answer, TitleKeys::Answer::AskServer);
}

}  // namespace
}  // namespace vt
