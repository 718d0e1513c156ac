#pragma once

#include <string>
#include <string_view>

namespace vt {

// The text of a key or value as it stands between the tags of a settings-file line: "&", "<" and
// ">" become "&amp;", "&lt;" and "&gt;", so any text keeps the line valid XML.
std::string escapeXmlText(std::string_view text);

// The text that a line's XML stands for: the five predefined entities ("&amp;" "&lt;" "&gt;"
// "&quot;" "&apos;") and character references ("&#38;", "&#x26;") become their characters, the
// latter in UTF-8. A reference that is unknown, malformed or names no XML character stays as
// written.
std::string decodeXmlText(std::string_view text);

}  // namespace vt
