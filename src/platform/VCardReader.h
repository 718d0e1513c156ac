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
// parameters ("N;CHARSET=UTF-8:") are read past. Values are decoded (\, \; \\ \n \N). The person's
// identifier is the first UID, the last and first name the first two components of the first N.
//
// A card is skipped when it has no END (the text ends, or another BEGIN comes first), no UID or
// no N: without an identifier it cannot be a borrower, and without N it has no name to give.
//
// The search values are the decoded values of every property but BEGIN, END and VERSION, and but
// inline binary data (an ENCODING=b or BASE64 parameter, or a "data:" value such as a photo),
// whose letters would match texts at random.
std::vector<VCard> readVCards(std::string_view text);

}  // namespace vt
