#pragma once

#include <string>

namespace vt::test {

// Settings files that the program cannot read: each exists and holds bytes, but has no line
// that opens the root dictionary or nests deeper than the reader follows.

// plistlib.dumps({'a': 1}, fmt=plistlib.FMT_BINARY): a binary property list.
inline const std::string kBinaryPropertyList(
    "\x62\x70\x6c\x69\x73\x74\x30\x30\xd1\x01\x02\x51\x61\x10\x01\x08\x0b\x0d\x00\x00\x00\x00\x00"
    "\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x0f",
    50);

// A settings file cut off before the line that opens its dictionary.
inline const std::string kCutBeforeTheDictionary =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";

// Twenty thousand lines that each open a dict: nested far deeper than any settings file.
inline const std::string kNestedTooDeep = [] {
  std::string text = "<dict>\n";
  for (int i = 0; i < 20000; ++i) {
    text += "dict>\n";
  }
  return text;
}();

// Another program's settings.
inline const std::string kForeignText = "[client]\nuser=librarian\npassword=s3cret\n";

}  // namespace vt::test
