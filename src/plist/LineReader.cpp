/*
 * Splits a stream into lines by reading its buffer one character at a time. hasLines peeks for one
 * more character, and nextLine marks the stream at end of file once the buffer runs out.
 */
#include "plist/LineReader.h"

namespace vt {

bool LineReader::hasLines() const {
  return in_.good() && in_.peek() != std::istream::traits_type::eof();
}

std::string LineReader::nextLine() {
  std::string line;
  std::streambuf* buffer = in_.rdbuf();
  if (!in_.good() || buffer == nullptr) {
    return line;
  }
  using Traits = std::istream::traits_type;
  while (true) {
    Traits::int_type c = buffer->sbumpc();
    if (Traits::eq_int_type(c, Traits::eof())) {
      in_.setstate(std::ios::eofbit);
      return line;
    }
    if (c == '\n') {
      return line;
    }
    // A CR LF pair ends one line: "a\r\nb" gives "a", then "b", with no empty line between them.
    if (c == '\r') {
      if (Traits::eq_int_type(buffer->sgetc(), '\n')) {
        buffer->sbumpc();
      }
      return line;
    }
    line.push_back(Traits::to_char_type(c));
  }
}

}  // namespace vt
