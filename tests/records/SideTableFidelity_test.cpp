// Every text that a shelf, a borrower or a loan stores goes through the server and back exactly,
// whatever it holds, and touches no row but its own.
#include <gtest/gtest.h>

#include "records/SideTablesFixture.h"
#include "records/borrower.h"
#include "records/shelf.h"

namespace vt::test {
namespace {

using Rows = std::vector<std::string>;

// name labels the test instance; text is stored in every text field of a shelf, a borrower and a
// loan.
struct Value {
  const char* name;
  std::string text;
};

const Value kValues[] = {
    {"Apostrophe", "O'Brien"},
    {"TrailingBackslash", "C:\\Shelf\\"},
    {"LineFeedAndCarriageReturn", "line\nfeed\rreturn"},
    {"FourByteCharacter", "Books \xF0\x9F\x93\x9A"},
    {"Latin1Accent",
     "Ren\xC3\xA9"
     "e"},
    {"InjectionShaped", "x'); DROP TABLE shelves; --"},
};

// gtest prints a parameter through PrintTo, so failures show the case name instead of the raw
// bytes.
void PrintTo(const Value& value, std::ostream* out) {
  *out << value.name;
}

class SideTableFidelityTest : public SideTablesTest, public ::testing::WithParamInterface<Value> {};

// The neighbour rows with id 100 and the keep table must come through unchanged.
TEST_P(SideTableFidelityTest, EveryFieldReadsBackByteForByteAndOtherRowsStay) {
  const std::string& v = GetParam().text;
  db().exec("INSERT INTO shelves VALUES (100, 'Neighbour', 'shelf-n')");
  db().exec("INSERT INTO shelftitles VALUES ('shelf-n', 100, 'title-n')");
  db().exec("INSERT INTO borrowers VALUES (100, 'ab-n', 'Nina', 'Neighbour')");
  db().exec("INSERT INTO loans VALUES (100, 'ab-n', 'title-n', '2009-01-01')");
  db().exec("CREATE TABLE keep (v VARCHAR(10))");
  db().exec("INSERT INTO keep VALUES ('kept')");

  shelf s;
  s.uuid = v;
  s.ShelfName = v;
  // Adding the title writes a shelftitles row whose shelfuuid and titleuuid are both the test
  // text.
  s.AddTitle(v);
  ASSERT_TRUE(s.Save()) << s.a_errormessage;
  borrower b;
  b.ABUniqueID = v;
  b.FirstName = v;
  b.LastName = v;
  loan lent;
  lent.loanMediaID = v;
  // Even the due date gets the raw text, so that column must keep arbitrary text too.
  lent.loanDueDate = v;
  b.AddLoan(lent);
  ASSERT_TRUE(b.Save()) << b.a_errormessage;

  // The next export finds both rows by the same text, reads them back and updates them.
  shelf shelfAgain;
  // The loads look up by the stored text, so the row is found only if the text came back exactly.
  shelfAgain.LoadByUUID(v);
  EXPECT_EQ(shelfAgain.ID, s.ID);
  EXPECT_EQ(shelfAgain.ShelfName, v);
  EXPECT_EQ(shelfAgain.uuid, v);
  shelfAgain.AddTitle(v);
  ASSERT_TRUE(shelfAgain.Save()) << shelfAgain.a_errormessage;
  borrower borrowerAgain;
  borrowerAgain.LoadByUUID(v);
  EXPECT_EQ(borrowerAgain.ID, b.ID);
  EXPECT_EQ(borrowerAgain.ABUniqueID, v);
  EXPECT_EQ(borrowerAgain.FirstName, v);
  EXPECT_EQ(borrowerAgain.LastName, v);
  borrowerAgain.AddLoan(lent);
  ASSERT_TRUE(borrowerAgain.Save()) << borrowerAgain.a_errormessage;
  // The connection does not autocommit, so the saves become visible to db() only after this
  // commit.
  commit();

  // Save assigned these ids; the expected rows are built from them.
  const std::string shelfID = std::to_string(s.ID);
  const std::string borrowerID = std::to_string(b.ID);
  EXPECT_EQ(db().rows("SELECT id, shelfname, uuid FROM shelves ORDER BY id"),
            Rows({"100|Neighbour|shelf-n", shelfID + "|" + v + "|" + v}));
  EXPECT_EQ(db().rows("SELECT shelfuuid, shelfid, titleuuid FROM shelftitles ORDER BY shelfid"),
            Rows({"shelf-n|100|title-n", v + "|" + shelfID + "|" + v}));
  EXPECT_EQ(db().rows("SELECT id, abuniqueid, firstname, lastname FROM borrowers ORDER BY id"),
            Rows({"100|ab-n|Nina|Neighbour", borrowerID + "|" + v + "|" + v + "|" + v}));
  EXPECT_EQ(db().rows("SELECT borrowerid, mediauuid, duedate FROM loans ORDER BY id"),
            Rows({"ab-n|title-n|2009-01-01", v + "|" + v + "|" + v}));
  // Lists every table of the test schema, so the DROP TABLE text in the injection-shaped value
  // must not have removed any.
  EXPECT_EQ(db().rows("SELECT table_name FROM information_schema.tables "
                      "WHERE table_schema = DATABASE() ORDER BY table_name"),
            Rows({"borrowers", "keep", "loans", "shelftitles", "shelves"}));
  EXPECT_EQ(db().rows("SELECT v FROM keep"), Rows({"kept"}));
}

// The instance name comes from Value.name, which is why every name is a plain identifier.
INSTANTIATE_TEST_SUITE_P(Values, SideTableFidelityTest, ::testing::ValuesIn(kValues),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
}  // namespace vt::test
