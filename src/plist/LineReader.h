#pragma once

#include <istream>
#include <string>

namespace vt {

// Reads a text stream line by line. A line ends with "\n", "\r\n" or "\r", so files written on
// any platform read the same; the ending is not part of the line.
class LineReader {
 public:
  explicit LineReader(std::istream& in) : in_(in) {}

  bool hasLines() const;
  // The next line; empty text once the stream has run out.
  std::string nextLine();

 private:
  std::istream& in_;
};

}  // namespace vt
