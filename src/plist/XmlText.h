#pragma once

#include <string>
#include <string_view>

namespace vt {

// XML white space: a blank, a tab, a line feed or a carriage return.
bool isXmlSpaceCharacter(char c);
// Whether the text is XML white space only.
bool isXmlSpace(std::string_view text);

// The text of a key or value as it stands between the tags of a settings-file line: "&", "<" and
// ">" become "&amp;", "&lt;" and "&gt;", so any text keeps the line valid XML, and a line feed or
// carriage return becomes "&#10;" or "&#13;", so the value stays on its line and reads back with
// the very break it had (XML reads a break written as it is as a line feed).
std::string escapeXmlText(std::string_view text);

}  // namespace vt
