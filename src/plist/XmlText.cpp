/*
 * Tests text for XML white space, and escapes the text that goes between a settings line's tags.
 */
#include "plist/XmlText.h"

#include <algorithm>

namespace vt {

bool isXmlSpaceCharacter(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isXmlSpace(std::string_view text) {
  return std::all_of(text.begin(), text.end(), isXmlSpaceCharacter);
}

std::string escapeXmlText(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    // Quotes and tabs are written as they are, since text between tags reads them back unchanged;
    // "a<b\n" becomes "a&lt;b&#10;".
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '\n':
        escaped += "&#10;";
        break;
      case '\r':
        escaped += "&#13;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

}  // namespace vt
