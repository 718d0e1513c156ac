// A borrower's card as address books write it: in a UTF-16 file, or as a vCard 2.1 card with
// quoted-printable values in a named character set. Each gives the borrower's names, through a
// whole Export to DB of a store with the borrower and a loan.
#include <gtest/gtest.h>

#include <memory>

#include "export/ExportRunFixture.h"
#include "platform/AddressBook.h"
#include "support/Contacts.h"

namespace vt::test {
namespace {

using Strings = std::vector<std::string>;

// The person as the store names them, and as the Mac's address book writes that in a card.
const std::string kStoreIdentifier = "AB-1111:ABPerson";
const std::string kAbUidLine = "X-ABUID:AB-1111\\:ABPerson\r\n";

// Ada \u00DCn\u00EFcode Lovelace, as a card of each version.
const std::string kAdaCard =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lovelace;Ada \u00DCn\u00EFcode;;;\r\n" + kAbUidLine +
    "END:VCARD\r\n";
std::string version21Card(const std::string& nameLine) {
  return "BEGIN:VCARD\r\nVERSION:2.1\r\n" + nameLine + "\r\nFN:Shown Name\r\n" + kAbUidLine +
         "END:VCARD\r\n";
}

struct CardFile {
  const char* name;
  std::string bytes;
  std::string firstName;
  std::string lastName;
};

void PrintTo(const CardFile& file, std::ostream* out) {
  *out << file.name;
}

const std::string kAda = "Ada \u00DCn\u00EFcode";

const CardFile kCardFiles[] = {
    {"Utf16LittleEndian", utf16File(kAdaCard, false), kAda, "Lovelace"},
    {"Utf16BigEndian", utf16File(kAdaCard, true), kAda, "Lovelace"},
    // Lower-case names, a grouped identifier, a folded line and an escaped comma, in UTF-16.
    {"Utf16WithGroupsFoldsAndEscapes",
     utf16File("begin:vcard\r\nversion:3.0\r\nn:Lovelace\\, Countess;Ada \r\n \u00DCn\u00EFcode;;;"
               "\r\nitem1.x-abuid:AB-1111\\:ABPerson\r\nitem1.X-ABLabel:Mac\r\nend:vcard\r\n",
               true),
     kAda, "Lovelace, Countess"},
    {"QuotedPrintableUtf8",
     version21Card("N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Lovelace;Ada =C3=9Cn=C3=AFcode;;;"),
     kAda, "Lovelace"},
    // The soft line break falls inside a character: the value is joined before it is decoded.
    {"QuotedPrintableSoftLineBreak",
     version21Card("N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Lovelace;Ada =C3=9Cn=C3=\r\n"
                   "=AFcode;;;"),
     kAda, "Lovelace"},
    {"QuotedPrintableLatin1",
     version21Card("N;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=F6rg;;;"),
     "J\u00F6rg", "M\u00FCller"},
    // vCard 2.1 also names the encoding without "ENCODING=".
    {"BareQuotedPrintableParameter",
     version21Card("N;QUOTED-PRINTABLE;CHARSET=utf-8:Lovelace;Ada =C3=9Cn=C3=AFcode;;;"), kAda,
     "Lovelace"},
};

class BorrowerCardTest : public ExportRunFixture, public ::testing::WithParamInterface<CardFile> {};

TEST_P(BorrowerCardTest, GivesTheBorrowersNames) {
  VT_REQUIRE_MYSQL();
  StoreBuilder store;
  const int book = store.addTitle({.type = "Book", .title = "Lent", .uuid = "UUID-LENT"});
  store.addLoan(store.addPerson(kStoreIdentifier), book, 1.0);
  useLibrary(store.write(dir / "store.sqlite"));
  dir.write("contacts/card.vcf", GetParam().bytes);
  modMain::ABBook = std::make_shared<AddressBook>(dir / "contacts");
  checkLoans(true);

  window->DoExport();

  const CardFile& file = GetParam();
  EXPECT_EQ(listRows(), Strings({file.firstName + " " + file.lastName}));
  EXPECT_EQ(db.rows("SELECT abuniqueid, firstname, lastname FROM borrowers"),
            Strings({kStoreIdentifier + "|" + file.firstName + "|" + file.lastName}));
  EXPECT_EQ(db.rows("SELECT borrowerid, mediauuid FROM loans"),
            Strings({kStoreIdentifier + "|UUID-LENT"}));
}

INSTANTIATE_TEST_SUITE_P(Files, BorrowerCardTest, ::testing::ValuesIn(kCardFiles),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
}  // namespace vt::test
