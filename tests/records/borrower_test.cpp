#include "records/borrower.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "platform/AddressBook.h"
#include "platform/Errors.h"
#include "records/SideTablesFixture.h"
#include "support/Contacts.h"
#include "support/TempDir.h"

namespace vt::test {
namespace {

using Rows = std::vector<std::string>;

loan makeLoan(const std::string& mediaID, const std::string& dueDate) {
  loan lent;
  lent.loanMediaID = mediaID;
  lent.loanDueDate = dueDate;
  return lent;
}

class BorrowerTest : public SideTablesTest {
 protected:
  Rows borrowers() const {
    return db().rows("SELECT id, abuniqueid, firstname, lastname FROM borrowers ORDER BY id");
  }
  Rows loans() const {
    return db().rows("SELECT borrowerid, mediauuid, duedate FROM loans ORDER BY borrowerid, id");
  }
};

TEST_F(BorrowerTest, SaveInsertsThenASecondExportUpdatesTheRowAndReplacesTheLoans) {
  // A loan of the same person written under another borrower row, and one of another person.
  db().exec("INSERT INTO loans (borrowerid, mediauuid, duedate) VALUES ('ab-1', 'stale', 'd0')");
  db().exec("INSERT INTO loans (borrowerid, mediauuid, duedate) VALUES ('ab-2', 'kept', 'd9')");

  borrower first;
  first.ABUniqueID = "ab-1";
  first.FirstName = "Ada";
  first.LastName = "Lovelace";
  first.AddLoan(makeLoan("t-a", "2009-03-01 12:00:00 +0100"));
  first.AddLoan(makeLoan("t-b", "2009-04-01 12:00:00 +0200"));
  ASSERT_TRUE(first.Save()) << first.a_errormessage;
  EXPECT_GT(first.ID, 0);
  commit();
  const std::string id = std::to_string(first.ID);
  EXPECT_EQ(borrowers(), Rows({id + "|ab-1|Ada|Lovelace"}));
  EXPECT_EQ(loans(), Rows({"ab-1|t-a|2009-03-01 12:00:00 +0100",
                           "ab-1|t-b|2009-04-01 12:00:00 +0200", "ab-2|kept|d9"}));

  // The next export finds the row by the identifier; Load brings the stored names.
  borrower second;
  second.ABUniqueID = "ab-1";
  second.FirstName = second.LastName = "Not found";
  second.LoadByUUID("ab-1");
  EXPECT_EQ(second.ID, first.ID);
  EXPECT_EQ(second.FullName(), "Ada Lovelace");
  second.LastName = "King";
  second.AddLoan(makeLoan("t-c", "2010-01-01"));
  ASSERT_TRUE(second.Save()) << second.a_errormessage;
  commit();
  EXPECT_EQ(borrowers(), Rows({id + "|ab-1|Ada|King"}));
  EXPECT_EQ(loans(), Rows({"ab-1|t-c|2010-01-01", "ab-2|kept|d9"}));

  // Everything returned since: the loans go, the row stays.
  borrower returned;
  returned.LoadByUUID("ab-1");
  ASSERT_TRUE(returned.Save()) << returned.a_errormessage;
  commit();
  EXPECT_EQ(borrowers(), Rows({id + "|ab-1|Ada|King"}));
  EXPECT_EQ(loans(), Rows({"ab-2|kept|d9"}));
}

TEST_F(BorrowerTest, LoadAndLoadByUUIDFindTheRowOrLeaveTheRecordAsItWas) {
  db().exec("INSERT INTO borrowers VALUES (12, 'ab-x', 'Grace', 'Hopper')");

  borrower found;
  found.LoadByUUID("ab-x");
  EXPECT_EQ(found.ID, 12);
  EXPECT_EQ(found.ABUniqueID, "ab-x");
  EXPECT_EQ(found.FullName(), "Grace Hopper");

  borrower missing;
  missing.ID = 7;
  missing.FirstName = "kept";
  missing.LoadByUUID("no-such-person");
  EXPECT_EQ(missing.ID, 7);
  EXPECT_EQ(missing.FirstName, "kept");

  borrower noRow;
  noRow.ID = 99;
  noRow.LastName = "kept";
  noRow.Load();
  EXPECT_EQ(noRow.LastName, "kept");

  // A table without the lastname column: the queries that name it fail, and nothing is read.
  commit();
  db().exec("ALTER TABLE borrowers DROP COLUMN lastname");
  borrower broken;
  broken.ID = 12;
  broken.FirstName = "kept";
  broken.Load();
  EXPECT_EQ(broken.FirstName, "kept");
  broken.LoadByUUID("ab-x");
  EXPECT_EQ(broken.ID, 12) << "the key query does not name lastname and still finds the row";
  EXPECT_EQ(broken.FirstName, "kept");

  commit();
  db().exec("DROP TABLE borrowers");
  broken.LoadByUUID("ab-x");
  EXPECT_EQ(broken.ID, 0) << "a failed query clears the key, so that Save inserts";
}

TEST_F(BorrowerTest, ARefusedRowStatementFailsWithTheUntrimmedMessageAndWritesNoLoans) {
  struct Case {
    const char* event;
    std::int32_t id;
  };
  for (const Case& c : {Case{"INSERT", 0}, Case{"UPDATE", 5}}) {
    SCOPED_TRACE(c.event);
    db().exec("DELETE FROM borrowers");
    db().exec("DELETE FROM loans");
    db().exec("INSERT INTO borrowers VALUES (5, 'ab-r', 'Old', 'Name')");
    db().exec("INSERT INTO loans (borrowerid, mediauuid, duedate) VALUES ('ab-r', 'stale', 'd')");
    refuse("borrowers", c.event, "\n refused by the test  ");

    borrower b;
    b.ID = c.id;
    b.ABUniqueID = "ab-r";
    b.FirstName = "New";
    b.LastName = "Name";
    b.AddLoan(makeLoan("t-new", "d2"));
    EXPECT_FALSE(b.Save());
    EXPECT_EQ(b.a_errormessage, "\n refused by the test  ");
    EXPECT_EQ(b.ID, c.id);
    commit();
    EXPECT_EQ(borrowers(), Rows({"5|ab-r|Old|Name"}));
    EXPECT_EQ(loans(), Rows({"ab-r|stale|d"}));

    db().exec("DROP TRIGGER refuse_borrowers");
    EXPECT_TRUE(b.Save());
    EXPECT_EQ(b.a_errormessage, "");
    commit();
  }
}

TEST_F(BorrowerTest, ANewKeyBelowOneFailsWithAnEmptyMessageAndWritesNoLoans) {
  db().exec("DROP TABLE borrowers");
  db().exec(
      "CREATE TABLE borrowers (id INT NULL, abuniqueid VARCHAR(100), firstname VARCHAR(100), "
      "lastname VARCHAR(100))");
  db().exec("INSERT INTO loans (borrowerid, mediauuid, duedate) VALUES ('ab-z', 'stale', 'd')");

  borrower b;
  b.ABUniqueID = "ab-z";
  b.FirstName = "Zero";
  b.LastName = "Key";
  b.AddLoan(makeLoan("t-1", "d1"));
  EXPECT_FALSE(b.Save());
  EXPECT_EQ(b.a_errormessage, "");
  EXPECT_EQ(b.ID, 0);
  commit();
  EXPECT_EQ(loans(), Rows({"ab-z|stale|d"}));
}

// A loan the server refuses fails the save; the loans go back to those from before it (the
// borrower's own row stays as saved).
TEST_F(BorrowerTest, ARefusedLoanLeavesTheLoansFromBefore) {
  db().exec("INSERT INTO borrowers VALUES (4, 'ab-m', 'Old', 'Name')");
  db().exec("INSERT INTO loans (borrowerid, mediauuid, duedate) VALUES ('ab-m', 't-old', 'd0')");
  borrower b;
  b.LoadByUUID("ab-m");
  b.FirstName = "Many";
  b.LastName = "Loans";
  b.AddLoan(makeLoan("t-1", "2009-01-01 10:00:00 +0100"));
  b.AddLoan(makeLoan("t-2", std::string(33, '9')));  // longer than duedate's 32 characters
  b.AddLoan(makeLoan("t-3", "2009-01-03 10:00:00 +0100"));
  EXPECT_FALSE(b.Save());
  EXPECT_NE(b.a_errormessage.find("duedate"), std::string::npos) << b.a_errormessage;
  commit();
  EXPECT_EQ(borrowers(), Rows({"4|ab-m|Many|Loans"}));
  EXPECT_EQ(loans(), Rows({"ab-m|t-old|d0"}));
}

TEST(BorrowerFullNameTest, JoinsTheNamesWithOneBlankAndTrimsNothing) {
  struct Case {
    const char* first;
    const char* last;
    const char* full;
  };
  const Case cases[] = {
      {"Ada", "Lovelace", "Ada Lovelace"},
      {"", "Solo", " Solo"},
      {"Solo", "", "Solo "},
      {"", "", " "},
      {" Ada ", "Lovelace\t", " Ada  Lovelace\t"},
      {"Not found", "Not found", "Not found Not found"},
  };
  for (const Case& c : cases) {
    borrower b;
    b.FirstName = c.first;
    b.LastName = c.last;
    EXPECT_EQ(b.FullName(), c.full) << '"' << c.first << "\" + \"" << c.last << '"';
  }
}

TEST(BorrowerWithoutConnectionTest, EveryDatabaseOperationRaisesAbsentObject) {
  modMain::ResetAll();
  borrower b;
  EXPECT_THROW(b.Load(), AbsentObjectError);
  EXPECT_THROW(b.LoadByUUID("x"), AbsentObjectError);
  EXPECT_THROW(b.Save(), AbsentObjectError);
}

// A contacts folder as a user fills it: a few hand-written cards, the cards a Mac's Contacts
// exported (the identifier in X-ABUID, with or without a UID, one card without N) and a vCard
// 4.0 card with a URN as its UID.
void writeContacts(const TempDir& contacts) {
  contacts.write("friends.vcf",
                 "BEGIN:VCARD\nVERSION:3.0\nUID:uid-ada\nN:Lovelace;Ada;;;\nEND:VCARD\n"
                 "BEGIN:VCARD\nVERSION:3.0\nUID:uid-twin-1\nN:One;Twin;;;\nEND:VCARD\n"
                 "BEGIN:VCARD\nVERSION:3.0\nUID:uid-other\nN:Two;Twin;;;\n"
                 "NOTE:knows uid-twin-1\nEND:VCARD\n");
  contacts.write("Exported from Contacts.vcf",
                 macCard(kKatherineCard) + macCard(kDorothyCard) +
                     macCard({.n = "Solo;;;;",
                              .abUid = "11111111-2222-4333-8444-555555555555:ABPerson",
                              .email = "han@example.org"}) +
                     macCard({.n = ";Solo;;;",
                              .abUid = "66666666-7777-4888-9999-AAAAAAAAAAAA:ABPerson",
                              .email = "first@example.org"}) +
                     macCard({.abUid = "C0FFEE00-0000-4000-8000-000000000001:ABPerson",
                              .email = "office@example.org"}));
  contacts.write("alan.vcf", kAlanCard);
}

// A person as the store names it and as the lookup should name it.
struct Found {
  std::string storeId;
  std::string uniqueId;
  std::string first;
  std::string last;
  std::string full;
};

// A person that the store names by the identifier of the person's card.
Found byCardId(const Person& person, const char* full) {
  return {person.uniqueId, person.uniqueId, person.firstName, person.lastName, full};
}

// Store identifiers of persons whose cards a Mac's Contacts or a vCard 4.0 tool wrote.
const Found kMacAndVersion4People[] = {
    byCardId(kKatherine, "Katherine Johnson"),
    byCardId(kDorothy, "Dorothy Vaughan"),
    {"11111111-2222-4333-8444-555555555555:ABPerson",
     "11111111-2222-4333-8444-555555555555:ABPerson", "", "Solo", " Solo"},
    {"66666666-7777-4888-9999-AAAAAAAAAAAA:ABPerson",
     "66666666-7777-4888-9999-AAAAAAAAAAAA:ABPerson", "Solo", "", "Solo "},
    {"C0FFEE00-0000-4000-8000-000000000001:ABPerson",
     "C0FFEE00-0000-4000-8000-000000000001:ABPerson", "", "", " "},
    byCardId(kAlan, "Alan Turing"),
};

// The lookup of the names through the address book that the application took at start-up.
class BorrowerGetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    modMain::ResetAll();
    writeContacts(contacts_);
    modMain::ABBook = std::make_shared<AddressBook>(contacts_.path());
  }
  void TearDown() override { modMain::ResetAll(); }

  TempDir contacts_;
};

TEST_F(BorrowerGetTest, APersonOfAMacOrVersion4CardIsFoundByTheStoresIdentifier) {
  std::vector<Found> cases(std::begin(kMacAndVersion4People), std::end(kMacAndVersion4People));
  // The Mac's identifier in another letter case, as the search ignores it; and the bare UUID of
  // a vCard 4.0 UID with its URN prefix still finds the card.
  Found katherine = byCardId(kKatherine, "Katherine Johnson");
  katherine.storeId = "5ad380fd-b2de-4261-ba99-de1d1db52fbe:abperson";
  Found alan = byCardId(kAlan, "Alan Turing");
  alan.storeId = "urn:uuid:4fbe8971-0bc3-424c-9c26-36c3e1eff6b1";
  cases.push_back(katherine);
  cases.push_back(alan);
  for (const Found& c : cases) {
    SCOPED_TRACE(c.storeId);
    borrower b;
    b.Get(c.storeId);
    EXPECT_EQ(b.ABRecord.size(), 1u);
    EXPECT_EQ(b.ABUniqueID, c.uniqueId);
    EXPECT_EQ(b.FirstName, c.first);
    EXPECT_EQ(b.LastName, c.last);
    EXPECT_EQ(b.FullName(), c.full);
  }
}

TEST_F(BorrowerGetTest, OneMatchGivesTheCardsIdentifierAndNames) {
  borrower b;
  b.Get("UID-ADA");
  EXPECT_EQ(b.ABUniqueID, "uid-ada") << "the card's own identifier, not the text searched for";
  EXPECT_EQ(b.FirstName, "Ada");
  EXPECT_EQ(b.LastName, "Lovelace");
  EXPECT_EQ(b.FullName(), "Ada Lovelace");
  ASSERT_EQ(b.ABRecord.size(), 1u);
  EXPECT_EQ(b.ABRecord.front().uniqueId, "uid-ada");
}

TEST_F(BorrowerGetTest, NoMatchOrTwoMatchesGiveTheArgumentAndNotFound) {
  struct Case {
    const char* id;
    std::size_t matches;
  };
  for (const Case& c : {Case{"uid-nobody", 0}, Case{"uid-twin-1", 2}}) {
    SCOPED_TRACE(c.id);
    borrower b;
    b.Get(c.id);
    EXPECT_EQ(b.ABUniqueID, c.id);
    EXPECT_EQ(b.FirstName, "Not found");
    EXPECT_EQ(b.LastName, "Not found");
    EXPECT_EQ(b.FullName(), "Not found Not found");
    EXPECT_EQ(b.ABRecord.size(), c.matches);
  }
}

TEST_F(BorrowerGetTest, NoAddressBookGivesNotFoundAndKeepsTheFormerMatches) {
  borrower b;
  b.Get("uid-ada");
  modMain::ABBook.reset();
  b.Get("uid-someone");
  EXPECT_EQ(b.ABUniqueID, "uid-someone");
  EXPECT_EQ(b.FullName(), "Not found Not found");
  ASSERT_EQ(b.ABRecord.size(), 1u);
  EXPECT_EQ(b.ABRecord.front().uniqueId, "uid-ada");
}

// Borrowers whose cards came from a Mac, exported twice through the direct export's calling order.
class BorrowerFromAddressBookTest : public BorrowerTest {
 protected:
  void SetUp() override {
    BorrowerTest::SetUp();
    writeContacts(contacts_);
    modMain::ABBook = std::make_shared<AddressBook>(contacts_.path());
  }

  // One export of every person: the names shown in the list, and each person's saved key.
  std::vector<std::int32_t> exportAll(const std::string& dueDate) {
    std::vector<std::int32_t> keys;
    for (std::size_t i = 0; i < std::size(kMacAndVersion4People); ++i) {
      const Found& person = kMacAndVersion4People[i];
      SCOPED_TRACE(person.storeId);
      borrower b;
      b.Get(person.storeId);
      b.LoadByUUID(person.storeId);
      EXPECT_EQ(b.FullName(), person.full);
      b.AddLoan(makeLoan("t-" + std::to_string(i), dueDate));
      EXPECT_TRUE(b.Save()) << b.a_errormessage;
      keys.push_back(b.ID);
    }
    commit();
    return keys;
  }

  Rows expectedBorrowers(const std::vector<std::int32_t>& keys) const {
    Rows rows;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const Found& person = kMacAndVersion4People[i];
      rows.push_back(std::to_string(keys[i]) + "|" + person.storeId + "|" + person.first + "|" +
                     person.last);
    }
    return rows;
  }

  Rows expectedLoans(const std::string& dueDate) const {
    Rows rows;
    for (std::size_t i = 0; i < std::size(kMacAndVersion4People); ++i) {
      rows.push_back(std::string(kMacAndVersion4People[i].storeId) + "|t-" + std::to_string(i) +
                     "|" + dueDate);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  // In byte order, as the expected rows are sorted (the column's collation ignores letter case).
  Rows loans() const {
    return db().rows(
        "SELECT borrowerid, mediauuid, duedate FROM loans ORDER BY CAST(borrowerid AS BINARY)");
  }

  TempDir contacts_;
};

TEST_F(BorrowerFromAddressBookTest, IsSavedUnderTheStoresIdentifierAndUpdatedByTheNextExport) {
  const std::vector<std::int32_t> first = exportAll("2009-03-01 12:00:00 +0100");
  EXPECT_EQ(borrowers(), expectedBorrowers(first));
  EXPECT_EQ(loans(), expectedLoans("2009-03-01 12:00:00 +0100"));

  // The second export finds each row by the identifier: same keys, no second row, new loans.
  EXPECT_EQ(exportAll("2010-04-02 12:00:00 +0200"), first);
  EXPECT_EQ(borrowers(), expectedBorrowers(first));
  EXPECT_EQ(loans(), expectedLoans("2010-04-02 12:00:00 +0200"));
}

// Rows that an earlier export stored, found again in the direct export's calling order: a person
// whose card the book holds takes the card's names; one without a card, or with two, keeps the
// names of the row.
TEST_F(BorrowerFromAddressBookTest, AStoredRowTakesTheCardsNamesOrKeepsItsOwn) {
  db().exec("INSERT INTO borrowers VALUES (21, '" + kKatherine.uniqueId +
            "', 'Not found', 'Not found'), (22, 'uid-gone', 'Grace', 'Hopper'),"
            " (23, 'uid-twin-1', 'Twin', 'Kept')");
  struct Case {
    std::string storeId;
    std::string full;
    std::string row;
  };
  const Case cases[] = {
      {kKatherine.uniqueId, "Katherine Johnson",
       "21|" + kKatherine.uniqueId + "|Katherine|Johnson"},
      {"uid-gone", "Grace Hopper", "22|uid-gone|Grace|Hopper"},
      {"uid-twin-1", "Twin Kept", "23|uid-twin-1|Twin|Kept"},
  };
  Rows expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.storeId);
    borrower b;
    b.Get(c.storeId);
    b.LoadByUUID(c.storeId);
    EXPECT_EQ(b.FullName(), c.full);
    EXPECT_TRUE(b.Save()) << b.a_errormessage;
    expected.push_back(c.row);
  }
  commit();
  EXPECT_EQ(borrowers(), expected);
}

}  // namespace
}  // namespace vt::test
