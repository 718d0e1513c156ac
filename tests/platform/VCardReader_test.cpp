/*
 * Feeds vCard text to readVCards and checks the identifier, the given name and the family name of
 * each card, plus its decoded search values. peopleOf keeps only the person of each card. Each
 * named Case in kCases runs as its own parameterized test, so a failure is reported by name. The
 * cases cover line endings, folding, escapes, parameters and groups, byte-order marks, character
 * sets, quoted-printable text, the choice between X-ABUID and UID, and which cards are skipped.
 */
#include "platform/VCardReader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/Contacts.h"

namespace vt {
namespace {

using People = std::vector<Person>;
using test::macCard;
using test::utf16File;

// Everything but the person is dropped, so the parameterized cases compare only identifiers and
// names.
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

// gtest calls this to print a parameter, so a failing case shows its name instead of a dump of its
// bytes.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class VCardReaderTest : public ::testing::TestWithParam<Case> {};

TEST_P(VCardReaderTest, ReadsThePersons) {
  EXPECT_EQ(peopleOf(GetParam().text), GetParam().expected);
}

// Each expected Person lists the identifier, the given name and the family name; N gives the
// family name first, so "N:Case;Upper" yields given "Upper" and family "Case". A leading urn:uuid:
// in any letter case is cut from a UID, and only at the start. A non-empty X-ABUID wins over UID
// wherever it stands, and only the first UID and the first N count. Cards with no identifier, with
// one left empty after the cut, or with no END are dropped, as are lines outside cards, while a
// card without N keeps empty names.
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
    // A file's byte-order mark says how its text is read; a CHARSET then names the bytes of a
    // quoted-printable value only, since the plain values are read already.
    {"Utf16FileWithCharsets",
     utf16File("BEGIN:VCARD\r\nVERSION:2.1\r\nUID;CHARSET=ISO-8859-1:uid-\u00E916\r\n"
               "N;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=F6rg\r\nEND:VCARD\r\n",
               true),
     {{"uid-\u00E916", "J\u00F6rg", "M\u00FCller"}}},
    // Without a mark, a CHARSET names the bytes of any value.
    {"Latin1ValueInAFileWithoutMark",
     "BEGIN:VCARD\nUID:uid-l1\nN;CHARSET=ISO-8859-1:M\xFCller;J\xF6rg\nEND:VCARD\n",
     {{"uid-l1", "J\u00F6rg", "M\u00FCller"}}},
    // Any character set Qt's codecs know, its name in any letter case and quoted or not.
    {"QuotedPrintableInOtherCharsets",
     "BEGIN:VCARD\nVERSION:2.1\nUID:uid-koi\n"
     "N;ENCODING=QUOTED-PRINTABLE;CHARSET=KOI8-R:=F4=CF=CC=D3=D4=CF=CA;=EC=C5=D7\nEND:VCARD\n"
     "BEGIN:VCARD\nVERSION:2.1\nUID:uid-cp\n"
     "N;CHARSET=\"windows-1252\";encoding=quoted-printable:=80uro;Fran=E7ois\nEND:VCARD\n",
     {{"uid-koi", "\u041B\u0435\u0432", "\u0422\u043E\u043B\u0441\u0442\u043E\u0439"},
      {"uid-cp", "Fran\u00E7ois", "\u20ACuro"}}},
    // A soft line break joins the next line as it stands, blanks and all; a plain value that
    // ends in "=" ends there.
    {"SoftLineBreaks",
     "BEGIN:VCARD\nVERSION:2.1\nUID:uid-soft\nN;QUOTED-PRINTABLE:Smi=\nth;Mary=\n Ann=\n;;;\n"
     "END:VCARD\n"
     "BEGIN:VCARD\nUID:uid-eq=\nN:Plain;Pat\nEND:VCARD\n",
     {{"uid-soft", "Mary Ann", "Smith"}, {"uid-eq=", "Pat", "Plain"}}},
    // An "=" that starts no byte stays as written.
    {"QuotedPrintableWithoutHexDigits",
     "BEGIN:VCARD\nUID:uid-x\nN;ENCODING=QUOTED-PRINTABLE:A=3DB=ZZ=4;C=;\nEND:VCARD\n",
     {{"uid-x", "C=", "A=B=ZZ=4"}}},
    // A character set Qt does not know: the value's bytes as they are.
    {"UnknownCharset",
     "BEGIN:VCARD\nUID:uid-u\n"
     "N;CHARSET=X-NO-SUCH-SET;ENCODING=QUOTED-PRINTABLE:Lovelace;Ada =C3=9Cn=C3=AFcode\n"
     "END:VCARD\n",
     {{"uid-u", "Ada \u00DCn\u00EFcode", "Lovelace"}}},
    {"QuotedPrintableIdentifiers",
     "BEGIN:VCARD\nUID;ENCODING=QUOTED-PRINTABLE:uid=2Dqp\nN:Q;P\nEND:VCARD\n"
     "BEGIN:VCARD\nX-ABUID;QUOTED-PRINTABLE:AB-2=5C=3AABPerson\nN:R;S\nEND:VCARD\n",
     {{"uid-qp", "P", "Q"}, {"AB-2:ABPerson", "S", "R"}}},
    {"NotACard", "BEGIN:VCALENDAR\nUID:x\nN:Not;Card\nEND:VCALENDAR\n", {}},
    {"Empty", "", {}},
};

// The generator makes each Case's name its test name, so the names must stay unique and made of
// letters, digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Texts, VCardReaderTest, ::testing::ValuesIn(kCases),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// Search values hold each property's decoded value in file order, the grouped email and its label
// included. BEGIN, VERSION and END are left out, and so are the base64 photo folded over three
// lines and the data: logo, while the photo given as a web address stays.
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
  // The note's escaped comma and \n become a comma and a line break, and X-ABUID loses its
  // backslash, yet N stays "Doe;Jane": the separators of structured values are kept as text.
  EXPECT_EQ(
      cards[0].searchValues,
      std::vector<std::string>({"uid-s", "Doe;Jane", "jane@example.org", "_$!<Other>!$_",
                                "met at the, fair\nsecond line", "http://example.org/jane.jpg",
                                "5AD380FD-B2DE-4261-BA99-DE1D1DB52FBE:ABPerson"}));
}

// The folded quoted-printable ADR is joined across its soft break and decoded through its Latin-1
// charset, while the BASE64 photo, marked only by a bare parameter, is left out.
TEST(VCardReaderSearchValuesTest, AreDecodedFromQuotedPrintableAndTheirCharset) {
  auto cards = readVCards(
      "BEGIN:VCARD\r\nVERSION:2.1\r\nUID:uid-s21\r\n"
      "ADR;HOME;CHARSET=ISO-8859-1;QUOTED-PRINTABLE:;;Stra=DFe=\r\n 12;K=F6ln\r\n"
      "PHOTO;JPEG;BASE64:QUJDREVG\r\n"
      "END:VCARD\r\n");
  ASSERT_EQ(cards.size(), 1u);
  // Only two values remain, since VERSION is not counted, as in the test above.
  EXPECT_EQ(cards[0].searchValues,
            std::vector<std::string>({"uid-s21", ";;Stra\u00DFe 12;K\u00F6ln"}));
}

}  // namespace
}  // namespace vt
