#pragma once

// Address-book cards for tests, and how a person prints in a failed check.

#include <QString>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/Person.h"

namespace vt {

// Failed comparisons show the person, not the bytes.
inline void PrintTo(const Person& person, std::ostream* out) {
  *out << "{\"" << person.uniqueId << "\", \"" << person.firstName << "\", \"" << person.lastName
       << "\"}";
}

}  // namespace vt

namespace vt::test {

// A UTF-8 text as a UTF-16 file holds it, behind its byte-order mark (FF FE or FE FF).
inline std::string utf16File(std::string_view utf8, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t unit :
       QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toStdU16String()) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

// The parts of a card that differ from one test person to the next.
struct MacPerson {
  std::optional<std::string> n{};      // the N value as written, e.g. "Hopper;Grace;;;"
  std::optional<std::string> uid{};    // a UID line, when the card has one
  std::optional<std::string> abUid{};  // the Mac's identifier, unescaped ("...:ABPerson")
  std::string email = "someone@example.org";
};

// A card shaped like those a Mac's Contacts exports: vCard 3.0, CRLF line ends, grouped
// properties with their X-ABLabel, a base64 photo folded over many lines, and the identifier in
// X-ABUID (last, as the Mac writes it) with its colon escaped.
inline std::string macCard(const MacPerson& person) {
  std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Apple Inc.//Mac OS X 10.6.8//EN\r\n";
  if (person.n) {
    card += "N:" + *person.n + "\r\n";
  }
  card += "FN:Shown Name\r\nORG:Example Works;\r\n";
  card += "item1.EMAIL;type=INTERNET;type=pref:" + person.email + "\r\n";
  card += "item1.X-ABLabel:_$!<Other>!$_\r\n";
  card += "item2.ADR;type=HOME;type=pref:;;1 Main St;Arlington;VA;22201;USA\r\n";
  card += "item2.X-ABADR:us\r\n";
  // Folded over many lines, each continuation line starting with a blank.
  card += "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD/4QBARXhpZgAATU0AKgAAAAg\r\n";
  for (int line = 0; line < 40; ++line) {
    card += " AYdpAAQAAAABAAAAGgAAAAAAAqACAAQAAAABAAAAoKADAAQAAAABAAAAoAAAAAD/2wBDAAIBAQI\r\n";
  }
  card += " BAQICAgICAgICAwUDAwMDAwYEBAMFBwYHBwcGBwcICQsJCAgKCAcHCg0KCgsMDAwMBwkODw0MDgsM\r\n";
  if (person.uid) {
    card += "UID:" + *person.uid + "\r\n";
  }
  if (person.abUid) {
    std::string escaped;
    for (char c : *person.abUid) {
      if (c == ':' || c == ',' || c == ';' || c == '\\') {
        escaped += '\\';
      }
      escaped += c;
    }
    card += "X-ABUID:" + escaped + "\r\n";
  }
  card += "END:VCARD\r\n";
  return card;
}

// Two people as a Mac's Contacts exports them (Dorothy's card also has a UID, which is not her
// identifier), and one as a vCard 4.0 tool writes him, with a URN as his UID.
inline const MacPerson kKatherineCard{.n = "Johnson;Katherine;;;",
                                      .abUid = "5AD380FD-B2DE-4261-BA99-DE1D1DB52FBE:ABPerson",
                                      .email = "katherine@example.org"};
inline const MacPerson kDorothyCard{.n = "Vaughan;Dorothy;;;",
                                    .uid = "D0D0D0D0-1111-4222-8333-444455556666",
                                    .abUid = "9C8B7A65-4321-4ABC-9DEF-0123456789AB:ABPerson",
                                    .email = "dorothy@example.org"};
inline const std::string kAlanCard =
    "BEGIN:VCARD\r\nVERSION:4.0\r\n"
    "UID:urn:uuid:4fbe8971-0bc3-424c-9c26-36c3e1eff6b1\r\n"
    "FN:Alan Turing\r\nN:Turing;Alan;Mathison;;\r\nEND:VCARD\r\n";

// The people of those cards, under the identifiers the store knows them by.
inline const Person kKatherine{"5AD380FD-B2DE-4261-BA99-DE1D1DB52FBE:ABPerson", "Katherine",
                               "Johnson"};
inline const Person kDorothy{"9C8B7A65-4321-4ABC-9DEF-0123456789AB:ABPerson", "Dorothy", "Vaughan"};
inline const Person kAlan{"4fbe8971-0bc3-424c-9c26-36c3e1eff6b1", "Alan", "Turing"};

}  // namespace vt::test
