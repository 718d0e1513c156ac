#include "plist/XmlText.h"

#include <charconv>
#include <cstdint>
#include <optional>

namespace vt {

namespace {

bool isXmlCharacter(std::uint32_t code) {
  return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
         (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

std::string utf8(std::uint32_t code) {
  std::string bytes;
  if (code < 0x80) {
    bytes += static_cast<char>(code);
  } else if (code < 0x800) {
    bytes += static_cast<char>(0xC0 | (code >> 6));
    bytes += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    bytes += static_cast<char>(0xE0 | (code >> 12));
    bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    bytes += static_cast<char>(0xF0 | (code >> 18));
    bytes += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (code & 0x3F));
  }
  return bytes;
}

// The character of "#38" or "#x26"; a number beyond 32 bits is out of range, never wrapped.
std::optional<std::string> characterReference(std::string_view name) {
  int base = 10;
  name.remove_prefix(1);
  if (!name.empty() && name.front() == 'x') {
    base = 16;
    name.remove_prefix(1);
  }
  // Digits only: an unsigned number takes no sign, and the whole name must be read.
  std::uint32_t code = 0;
  const char* end = name.data() + name.size();
  const auto [stop, problem] = std::from_chars(name.data(), end, code, base);
  if (problem != std::errc() || stop != end || !isXmlCharacter(code)) {
    return std::nullopt;
  }
  return utf8(code);
}

}  // namespace

std::string escapeXmlText(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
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

std::optional<std::string> referenceText(std::string_view name) {
  if (name == "amp") {
    return "&";
  }
  if (name == "lt") {
    return "<";
  }
  if (name == "gt") {
    return ">";
  }
  if (name == "quot") {
    return "\"";
  }
  if (name == "apos") {
    return "'";
  }
  if (!name.empty() && name.front() == '#') {
    return characterReference(name);
  }
  return std::nullopt;
}

}  // namespace vt
