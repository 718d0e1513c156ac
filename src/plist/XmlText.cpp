#include "plist/XmlText.h"

#include <charconv>
#include <cstdint>
#include <optional>

namespace vt {

namespace {

// "#x10FFFF" and "#1114111" are the longest references that name a character.
constexpr std::size_t kLongestReferenceName = 8;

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

// The character of "#38" or "#x26"; the name's length is bounded, so the number cannot overflow.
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

// The text of the reference "&name;", or nothing when the name is no reference.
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
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string decodeXmlText(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  std::size_t position = 0;
  while (position < text.size()) {
    if (text[position] == '&') {
      const std::size_t nameStart = position + 1;
      const std::size_t end = text.substr(nameStart, kLongestReferenceName + 1).find(';');
      if (end != std::string_view::npos) {
        if (auto replacement = referenceText(text.substr(nameStart, end))) {
          decoded += *replacement;
          position = nameStart + end + 1;
          continue;
        }
      }
    }
    decoded += text[position];
    ++position;
  }
  return decoded;
}

}  // namespace vt
