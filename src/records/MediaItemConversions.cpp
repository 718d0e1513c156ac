#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/Date.h"
#include "platform/Text.h"
#include "records/MediaItem.h"

namespace {

constexpr std::int64_t kUnixSecondsAt2001 = 978307200;

// The HTML 4 names of U+00C0 to U+00FF, in code-point order.
constexpr std::string_view kLatin1EntityNames[64] = {
    "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig", "Ccedil",
    "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc", "Iuml",
    "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",  "times",
    "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN", "szlig",
    "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig", "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc", "iuml",
    "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",  "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn", "yuml",
};

// The RTF escapes of Mac OS Roman bytes that descriptions use, with their references.
struct RtfEscape {
  std::string_view escape;
  std::string_view reference;
};

constexpr RtfEscape kRtfEscapes[] = {
    {"\\'8a", "&#x00e4;"},  // ä
    {"\\'a7", "&#x00df;"},  // ß
    {"\\'9a", "&#x00f6;"},  // ö
    {"\\'9f", "&#x00fc;"},  // ü
    {"\\'8f", "&#x00e8;"},  // è
    {"\\'8e", "&#x00e9;"},  // é
};

// Without its last character (not byte): a UTF-8 sequence goes whole.
std::string withoutLastCharacter(std::string text) {
  if (text.empty()) {
    return text;
  }
  std::size_t start = text.size() - 1;
  while (start > 0 && text.size() - start < 4 &&
         (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
    --start;
  }
  text.erase(start);
  return text;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// Whole seconds since 1970 of a store time, as storeTimeToLocalSql counts them.
std::int64_t unixSecondsOfStoreTime(double secondsSince2001) {
  if (!std::isfinite(secondsSince2001) || std::fabs(secondsSince2001) > 3.0e11) {
    secondsSince2001 = 0.0;
  }
  return kUnixSecondsAt2001 + static_cast<std::int64_t>(std::floor(secondsSince2001));
}

}  // namespace

void MediaItem::GetHumanDate() {
  const double seconds = vt::toNumber(systemCreated);
  testDate = vt::Date::fromUnixSeconds(unixSecondsOfStoreTime(seconds));
  systemCreated = vt::storeTimeToLocalSql(seconds);
}

std::string MediaItem::TranslateSpecialChars(const std::string& text) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  std::string result = text;
  for (int i = 0; i < 64; ++i) {
    const int codePoint = 0xC0 + i;
    const std::string reference =
        std::string("&#x00") + kHexDigits[codePoint / 16] + kHexDigits[codePoint % 16] + ";";
    result = vt::replaceAll(result, reference, "&" + std::string(kLatin1EntityNames[i]) + ";");
  }
  return result;
}

void MediaItem::FixDescription() {
  std::string text = vt::replaceAll(Description, "\n", "");
  text = withoutLastCharacter(vt::trim(text));
  for (const auto& [escape, reference] : kRtfEscapes) {
    text = vt::replaceAll(text, escape, reference);
  }
  text = TranslateSpecialChars(text);

  // Each piece between backslashes is a control word and the words that follow it; the font
  // table's pieces hold nothing but font names.
  std::string words;
  for (std::string_view piece : split(text, '\\')) {
    if (piece.find("fcharset") != std::string_view::npos) {
      continue;
    }
    const auto pieceWords = split(piece, ' ');
    for (std::size_t i = 1; i < pieceWords.size(); ++i) {
      if (!pieceWords[i].empty()) {
        words += pieceWords[i];
        words += ' ';
      }
    }
  }
  words = vt::replaceAll(words, "( ", "(");
  Description = vt::replaceAll(words, " )", ")");
}

void MediaItem::FixMyNotes() {
  myInfoNotes = TranslateSpecialChars(myInfoNotes);
}
