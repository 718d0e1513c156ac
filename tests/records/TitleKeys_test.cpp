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
