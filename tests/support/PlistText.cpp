/*
 * Text helpers for plist tests: the header a new settings file starts with, what a plistDict node
 * writes at a given level, and a flat description of a node tree. The description lets a test
 * compare two trees in a single assertion.
 */
#include "support/PlistText.h"

#include <sstream>

#include "plist/plistDict.h"

namespace vt::test {

std::string defaultPlistHeader() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n"
         "<dict>\n";
}

std::string writtenLines(const plistDict& node, std::int32_t level) {
  std::ostringstream out;
  node.Write(out, level);
  return out.str();
}

std::string describe(const plistDict& node) {
  std::string text = "{";
  // Entries follow node.types in its order, so a value whose key has no type entry never appears
  // in the text.
  for (const auto& [key, typeName] : node.types) {
    text += key + ":" + typeName;
    if (typeName == "dict" || typeName == "array") {
      const plistDict* child = node.child(key);
      text += child != nullptr ? describe(*child) : "<none>";
    } else {
      text += "=" + (node.values.contains(key) ? node.values.at(key) : std::string("<none>"));
    }
    text += ";";
  }
  return text + "}";
}

}  // namespace vt::test
