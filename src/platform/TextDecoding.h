#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vt {

// A file's text as UTF-8.
struct FileText {
  std::string utf8;
  bool marked = false;  // read as a byte-order mark said
};

// Reads a file's bytes as their byte-order mark says (UTF-8, UTF-16 or UTF-32, big or little
// endian), the mark dropped; a sequence the encoding does not allow becomes U+FFFD. Bytes
// without a mark are returned as they are.
FileText readByByteOrderMark(std::string_view bytes);

// Bytes in the named character set (any name Qt's text codecs know, in any letter case) as
// UTF-8, each byte the set does not allow as U+FFFD; none when the name is unknown.
std::optional<std::string> toUtf8(std::string_view bytes, std::string_view charset);

// Quoted-printable decoded: each "=" and two hex digits becomes the byte they give; an "=" that
// two hex digits do not follow stays as written. Soft line breaks are the caller's, who joins
// the lines.
std::string decodeQuotedPrintable(std::string_view text);

}  // namespace vt
