#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Person.h"

namespace vt {

// One card of a vCard file: the person and the decoded property values a search looks at.
struct VCard {
  Person person;
  std::vector<std::string> searchValues;
};

// Reads every card of a vCard file (2.1, 3.0 or 4.0), in file order.
//
// The file's text is read as its byte-order mark says (UTF-8, UTF-16 or UTF-32); without one,
// as UTF-8. Lines end in CRLF, LF or CR; a line that starts with a blank or a tab continues the
// one before, and so does the line after a quoted-printable value's soft line break (an "=" at
// its end). BEGIN:VCARD and END:VCARD match in any letter case; group prefixes ("item1.EMAIL")
// and parameters ("N;CHARSET=UTF-8:") are read past. Values are decoded: quoted-printable
// (ENCODING=QUOTED-PRINTABLE, or vCard 2.1's bare QUOTED-PRINTABLE), then read in their CHARSET
// (any character set Qt's codecs know; an unknown one leaves the bytes as they are), then
// unescaped (\, \; \: \\ \n \N). In a file read by its byte-order mark only the bytes of a
// quoted-printable value take their CHARSET: the rest is text already.
//
// The person's identifier is the first non-empty X-ABUID, where a Mac's address book keeps the
// identifier that a Delicious Library store names ("...-DE1D1DB52FBE:ABPerson"); without one,
// the first non-empty UID less a leading "urn:uuid:". The last and first name are the first two
// components of the first N, both empty when the card has no N.
//
// A card is skipped when it has no END (the text ends, or another BEGIN comes first) or no
// identifier: without one it cannot be a borrower.
//
// Inline binary data (an ENCODING=b or BASE64 parameter, or a "data:" value such as a photo) is
// not read. The search values are the decoded values of every other property but BEGIN, END and
// VERSION: binary data's letters would match texts at random.
std::vector<VCard> readVCards(std::string_view bytes);

}  // namespace vt
