#include "platform/AddressBook.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "support/Contacts.h"
#include "support/TempDir.h"

namespace vt {
namespace {

using People = std::vector<Person>;

// A small contacts folder: several cards in one file, a CRLF file, a file of broken cards, a
// Mac's export, a vCard 4.0 file, and files that are not read.
class AddressBookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    contacts_.write("friends.vcf",
                    "BEGIN:VCARD\nVERSION:3.0\nUID:uid-ada\nN:Lovelace;Ada;;;\n"
                    "PHOTO;ENCODING=b;TYPE=JPEG:R3JhY2VIb3BwZXI=\nEND:VCARD\n"
                    "BEGIN:VCARD\nVERSION:3.0\nUID:uid-mary\n"
                    "N:O'Brien\\, Jr.;Ma\n ry\\;Ann;;;\n"
                    "item1.EMAIL;type=INTERNET:mary@example.org\nEND:VCARD\n"
                    "BEGIN:VCARD\nVERSION:4.0\nUID:uid-jurgen\n"
                    "N;CHARSET=UTF-8:M\xC3\xBCller;J\xC3\xBCrgen;;;\n"
                    "NOTE:lent a book to uid-ada\nEND:VCARD\n");
    contacts_.write("work.vcf",
                    "begin:vcard\r\nversion:3.0\r\nuid:uid-grace\r\nn:Hopper;Grace;;;\r\n"
                    "end:vcard\r\n");
    contacts_.write("broken.vcf",
                    "BEGIN:VCARD\nUID:uid-no-name\nFN:Nameless\nEND:VCARD\n"
                    "BEGIN:VCARD\nN:Anonymous;Ann\nEND:VCARD\n"
                    "BEGIN:VCARD\nUID:uid-cut\nN:Cut;Carl\n");
    contacts_.write("mac export.vcf",
                    test::macCard(test::kKatherineCard) + test::macCard(test::kDorothyCard));
    contacts_.write("v4.vcf", test::kAlanCard);
    contacts_.write("upper.VCF", "BEGIN:VCARD\nUID:uid-upper\nN:Upper;Una\nEND:VCARD\n");
    contacts_.write("notes.txt", "BEGIN:VCARD\nUID:uid-txt\nN:Text;Tom\nEND:VCARD\n");
    contacts_.write("old/archived.vcf", "BEGIN:VCARD\nUID:uid-old\nN:Old;Olga\nEND:VCARD\n");
  }

  test::TempDir contacts_;
};

const Person kAda{"uid-ada", "Ada", "Lovelace"};
const Person kMary{"uid-mary", "Mary;Ann", "O'Brien, Jr."};
const Person kJurgen{"uid-jurgen", "J\u00FCrgen", "M\u00FCller"};
const Person kGrace{"uid-grace", "Grace", "Hopper"};
const Person kUna{"uid-upper", "Una", "Upper"};
const Person kNameless{"uid-no-name", "", ""};
using test::kAlan;
using test::kDorothy;
using test::kKatherine;

TEST_F(AddressBookTest, ReadsEveryCompleteCardOfTheVcfFilesOnly) {
  AddressBook book(contacts_.path());
  EXPECT_EQ(book.size(), 9u);
  for (const char* skipped : {"Anonymous", "uid-cut", "uid-txt", "uid-old"}) {
    EXPECT_EQ(book.search(skipped), People()) << skipped;
  }
  // A card without N is a person without names.
  EXPECT_EQ(book.search("Nameless"), People({kNameless}));
}

TEST_F(AddressBookTest, SearchFindsTheCardsWithAValueThatContainsTheText) {
  AddressBook book(contacts_.path());
  struct Case {
    const char* text;
    People expected;
  };
  const Case cases[] = {
      // A CRLF file with lower-case BEGIN and END.
      {"uid-grace", {kGrace}},
      // Letter case is ignored, beyond ASCII too.
      {"UID-MARY", {kMary}},
      {"m\u00DCller", {kJurgen}},
      // A folded and escaped value, decoded; a grouped property with parameters.
      {"brien, jr", {kMary}},
      {"MARY@EXAMPLE", {kMary}},
      // In three of the card's values, yet one person.
      {"mary", {kMary}},
      {"uid-upper", {kUna}},
      // Found twice: once as a UID, once in another card's note.
      {"uid-ada", {kAda, kJurgen}},
      {"uid-nobody", {}},
      // A Mac's identifier, as the store names it: the unescaped X-ABUID, in any letter case.
      {"5AD380FD-B2DE-4261-BA99-DE1D1DB52FBE:ABPerson", {kKatherine}},
      {"5ad380fd-b2de-4261-ba99-de1d1db52fbe:abperson", {kKatherine}},
      {"9C8B7A65-4321-4ABC-9DEF-0123456789AB:ABPerson", {kDorothy}},
      {"5AD380FD-B2DE-4261-BA99-DE1D1DB52FBE\\:ABPerson", {}},
      // The Mac card's UID is still one of its values, though not its identifier.
      {"D0D0D0D0-1111", {kDorothy}},
      {"DOROTHY@example", {kDorothy}},
      // A vCard 4.0 UID: found with or without its URN prefix.
      {"4FBE8971-0BC3-424C-9C26-36C3E1EFF6B1", {kAlan}},
      {"urn:uuid:4fbe8971", {kAlan}},
      // The Mac's folded photo data is no value either.
      {"AYdpAAQAAAAB", {}},
      // Inline photo data, VERSION, BEGIN and END are no person's values.
      {"r3jhy2vib3bwzxi", {}},
      {"3.0", {}},
      {"vcard", {}},
      // Empty text matches nobody.
      {"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(book.search(c.text), c.expected) << c.text;
  }
}

TEST(AddressBookFolderTest, AMissingFolderOrOneWithoutCardsIsAnEmptyBook) {
  test::TempDir empty;
  empty.write("readme.txt", "no cards here");
  for (const auto& folder : {empty.path() / "missing", empty.path(), empty.path() / "readme.txt"}) {
    AddressBook book(folder);
    EXPECT_EQ(book.size(), 0u) << folder;
    EXPECT_EQ(book.search("a"), People()) << folder;
  }
}

TEST(AddressBookFolderTest, OnlyRegularFilesAreRead) {
  test::TempDir elsewhere;
  const auto linkedCard =
      elsewhere.write("linked.vcf", "BEGIN:VCARD\nUID:uid-linked\nN:Link;Lena\nEND:VCARD\n");
  const auto fifo = elsewhere / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  test::TempDir contacts;
  contacts.write("card.vcf", "BEGIN:VCARD\nUID:uid-plain\nN:Plain;Paul\nEND:VCARD\n");
  contacts.write("folder.vcf/inner.vcf", "BEGIN:VCARD\nUID:uid-inner\nN:In;Ina\nEND:VCARD\n");
  // Opening a FIFO for reading waits for a writer, and /dev/zero never ends: either would hold
  // the start-up for good if it were read.
  ASSERT_EQ(::mkfifo((contacts / "x.vcf").c_str(), 0600), 0);
  std::filesystem::create_symlink(fifo, contacts / "pipe link.vcf");
  std::filesystem::create_symlink("/dev/zero", contacts / "zero.vcf");
  std::filesystem::create_symlink(linkedCard, contacts / "linked.vcf");

  AddressBook book(contacts.path());
  EXPECT_EQ(book.size(), 2u);
  EXPECT_EQ(book.search("uid-"),
            People({{"uid-plain", "Paul", "Plain"}, {"uid-linked", "Lena", "Link"}}));
}

// The environment is the process's: each case sets what it needs and puts it back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      old_ = old;
    }
    value != nullptr ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(AddressBookUserFolderTest, IsContactsUnderXdgDataHomeOrTheDefault) {
  test::TempDir home;
  ScopedEnv homeEnv("HOME", home.path().c_str());
  {
    ScopedEnv data("XDG_DATA_HOME", (home.path() / "data").c_str());
    EXPECT_EQ(AddressBook::userFolder(), home.path() / "data" / "contacts");
    home.write("data/contacts/me.vcf", "BEGIN:VCARD\nUID:uid-me\nN:Self;Me\nEND:VCARD\n");
    auto book = AddressBook::openUserBook();
    EXPECT_EQ(book->search("uid-me"), People({{"uid-me", "Me", "Self"}}));
  }
  for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/data"}) {
    ScopedEnv data("XDG_DATA_HOME", unusable);
    EXPECT_EQ(AddressBook::userFolder(), home.path() / ".local" / "share" / "contacts");
  }
}

}  // namespace
}  // namespace vt
