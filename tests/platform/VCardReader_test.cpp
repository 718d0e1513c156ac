#include "platform/VCardReader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/Contacts.h"

namespace vt {
namespace {

using People = std::vector<Person>;
using test::macCard;

People peopleOf(std::string_view text) {
  People people;
  for (const VCard& card : readVCards(text)) {
    people.push_back(card.person);
  }
  return people;
}

struct Case {
  const char* name;
  std::string text;
  People expected;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class VCardReaderTest : public ::testing::TestWithParam<Case> {};

TEST_P(VCardReaderTest, ReadsThePersons) {
  EXPECT_EQ(peopleOf(GetParam().text), GetParam().expected);
}

const Case kCases[] = {
    {"Version3WithLf",
     "BEGIN:VCARD\nVERSION:3.0\nUID:uid-1\nN:Lovelace;Ada;;Lady;\nFN:Ada Lovelace\nEND:VCARD\n",
     {{"uid-1", "Ada", "Lovelace"}}},
    {"Version4WithCrlfAndUrnUid",
     "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:4fbe8971-0bc3-424c-9c26-36c3e1eff6b1\r\n"
     "N:Hopper;Grace;Brewster;;\r\nEND:VCARD\r\n",
     {{"4fbe8971-0bc3-424c-9c26-36c3e1eff6b1", "Grace", "Hopper"}}},
    {"UrnPrefixInAnyLetterCase",
     "BEGIN:VCARD\nVERSION:4.0\nUID:URN:UUID:ABC-1\nN:Case;Upper\nEND:VCARD\n",
     {{"ABC-1", "Upper", "Case"}}},
    {"OtherUrisAreKeptWhole",
     "BEGIN:VCARD\nVERSION:4.0\nUID:urn:isbn:0-395-36341-1\nN:Book;A\nEND:VCARD\n"
     "BEGIN:VCARD\nVERSION:4.0\nUID:https://example.org/urn:uuid:1\nN:Web;B\nEND:VCARD\n",
     {{"urn:isbn:0-395-36341-1", "A", "Book"}, {"https://example.org/urn:uuid:1", "B", "Web"}}},
    {"MacExportWithAbuidOnly",
     macCard({.n = "Lovelace;Ada;;;", .abUid = "5AD380FD-B2DE-4261-BA99-DE1D1DB52FBE:ABPerson"}),
     {{"5AD380FD-B2DE-4261-BA99-DE1D1DB52FBE:ABPerson", "Ada", "Lovelace"}}},
    {"MacExportAbuidWinsOverUid",
     macCard({.n = "Hopper;Grace;;;",
              .uid = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0",
              .abUid = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0:ABPerson"}),
     {{"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0:ABPerson", "Grace", "Hopper"}}},
    {"AbuidBeforeTheUidWinsToo",
     "BEGIN:VCARD\nX-ABUID:AB-1\\:ABPerson\nUID:urn:uuid:u-1\nN:Order;Any\nEND:VCARD\n",
     {{"AB-1:ABPerson", "Any", "Order"}}},
    {"EmptyAbuidFallsBackToTheUid",
     "BEGIN:VCARD\nX-ABUID:\nUID:urn:uuid:u-2\nN:Back;Fall\nX-ABUID:AB-2\\:ABPerson\n"
     "END:VCARD\n",
     {{"AB-2:ABPerson", "Fall", "Back"}}},
    {"MacCompanyCardWithoutN",
     macCard({.abUid = "C0FFEE00-0000-4000-8000-000000000001:ABPerson"}),
     {{"C0FFEE00-0000-4000-8000-000000000001:ABPerson", "", ""}}},
    {"OldMacLineEndings",
     "BEGIN:VCARD\rUID:uid-cr\rN:Cr;Carl\rEND:VCARD\r",
     {{"uid-cr", "Carl", "Cr"}}},
    {"BeginAndEndInAnyCase",
     "begin:vcard\nUID:uid-lc\nN:Low;Lena\nEnd:VCard\n",
     {{"uid-lc", "Lena", "Low"}}},
    {"FoldedAndEscapedName",
     "BEGIN:VCARD\nUID:uid-f\nN:O'Brien\\, Jr.;Ma\n ry\\;\n\tAnn\\\\;;;\nEND:VCARD\n",
     {{"uid-f", "Mary;Ann\\", "O'Brien, Jr."}}},
    {"LineFeedEscapes",
     "BEGIN:VCARD\nUID:uid-\\n1\nN:Two\\NLines;First\\nName\nEND:VCARD\n",
     {{"uid-\n1", "First\nName", "Two\nLines"}}},
    {"ParametersAndGroups",
     "BEGIN:VCARD\nitem1.UID;VALUE=text:uid-p\n"
     "item2.N;CHARSET=UTF-8;SORT-AS=\"M\xC3\xBCller:J\":M\xC3\xBCller;J\xC3\xBCrgen\n"
     "END:VCARD\n",
     {{"uid-p", "J\xC3\xBCrgen", "M\xC3\xBCller"}}},
    {"OnlyTheFamilyName", "BEGIN:VCARD\nUID:uid-o\nN:Plato\nEND:VCARD\n", {{"uid-o", "", "Plato"}}},
    {"FirstUidAndFirstNameCount",
     "BEGIN:VCARD\nN:First;One\nUID:uid-a\nUID:uid-b\nN:Second;Two\nEND:VCARD\n",
     {{"uid-a", "One", "First"}}},
    {"ByteOrderMarkAndBlankLines",
     "\xEF\xBB\xBF"
     "BEGIN:VCARD\n\nUID:uid-bom\nN:Mark;Byte\nEND:VCARD\n\n",
     {{"uid-bom", "Byte", "Mark"}}},
    {"SeveralCardsAndThoseWithoutIdentifierOrEndSkipped",
     "BEGIN:VCARD\nUID:uid-1\nN:One;A\nEND:VCARD\n"
     "BEGIN:VCARD\nN:NoUid;B\nEND:VCARD\n"
     "BEGIN:VCARD\nUID:uid-no-n\nFN:No N\nEND:VCARD\n"
     "BEGIN:VCARD\nUID:\nN:EmptyUid;C\nEND:VCARD\n"
     "BEGIN:VCARD\nUID:urn:uuid:\nX-ABUID:\nN:OnlyTheUrn;G\nEND:VCARD\n"
     "BEGIN:VCARD\nUID:uid-no-end\nN:NoEnd;D\n"
     "BEGIN:VCARD\nUID:uid-2\nN:Two;E\nEND:VCARD\n"
     "END:VCARD\n"
     "a line outside any card\n"
     "BEGIN:VCARD\nUID:uid-at-eof\nN:AtEof;F\n",
     {{"uid-1", "A", "One"}, {"uid-no-n", "", ""}, {"uid-2", "E", "Two"}}},
    {"NotACard", "BEGIN:VCALENDAR\nUID:x\nN:Not;Card\nEND:VCALENDAR\n", {}},
    {"Empty", "", {}},
};

INSTANTIATE_TEST_SUITE_P(Texts, VCardReaderTest, ::testing::ValuesIn(kCases),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(VCardReaderSearchValuesTest, HoldTheDecodedValuesButNotStructureOrInlineData) {
  auto cards = readVCards(
      "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:uid-s\r\nN:Doe;Jane\r\n"
      "item1.EMAIL;type=INTERNET:jane@example.org\r\n"
      "item1.X-ABLabel:_$!<Other>!$_\r\n"
      "NOTE:met at the\\, fair\\nsecond line\r\n"
      "PHOTO;ENCODING=b;TYPE=JPEG:QUJDREVG\r\n R0g9QUJD\r\n REVGR0g=\r\n"
      "LOGO:data:image/png;base64,iVBORw0KGgo=\r\n"
      "PHOTO:http://example.org/jane.jpg\r\n"
      "X-ABUID:5AD380FD-B2DE-4261-BA99-DE1D1DB52FBE\\:ABPerson\r\n"
      "END:VCARD\r\n");
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(
      cards[0].searchValues,
      std::vector<std::string>({"uid-s", "Doe;Jane", "jane@example.org", "_$!<Other>!$_",
                                "met at the, fair\nsecond line", "http://example.org/jane.jpg",
                                "5AD380FD-B2DE-4261-BA99-DE1D1DB52FBE:ABPerson"}));
}

}  // namespace
}  // namespace vt
