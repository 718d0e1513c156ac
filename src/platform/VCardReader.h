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

// Reads every card of a vCard 3.0 or 4.0 text, in file order.
//
// Lines end in CRLF, LF or CR; a line that starts with a blank or a tab continues the one before.
// BEGIN:VCARD and END:VCARD match in any letter case; group prefixes ("item1.EMAIL") and
// parameters ("N;CHARSET=UTF-8:") are read past. Values are decoded (\, \; \: \\ \n \N).
//
// The person's identifier is the first non-empty X-ABUID, where a Mac's address book keeps the
// identifier that a Delicious Library store names ("...-DE1D1DB52FBE:ABPerson"); without one,
// the first non-empty UID less a leading "urn:uuid:". The last and first name are the first two
// components of the first N, both empty when the card has no N.
//
// A card is skipped when it has no END (the text ends, or another BEGIN comes first) or no
// identifier: without one it cannot be a borrower.
//
// The search values are the decoded values of every property but BEGIN, END and VERSION, and but
// inline binary data (an ENCODING=b or BASE64 parameter, or a "data:" value such as a photo),
// whose letters would match texts at random.
std::vector<VCard> readVCards(std::string_view text);

}  // namespace vt
