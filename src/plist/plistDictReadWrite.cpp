// The line format of a settings file: one element per line, indented with tabs. This is a line
// reader for the lines the writer produces (plus values spread over several lines, blank
// indents and comment lines, as other property-list tools write them), not an XML parser. Keys
// and values are escaped on the way out and decoded on the way in.

#include <string_view>

#include "platform/Errors.h"
#include "plist/XmlText.h"
#include "plist/plistDict.h"

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool isContainerType(const std::string& typeName) {
  return typeName == "dict" || typeName == "array";
}

// The text of a key or tag line without its indent, which may be blanks as well as tabs.
std::string withoutIndent(const std::string& text) {
  std::size_t first = 0;
  while (first < text.size() && static_cast<unsigned char>(text[first]) <= ' ') {
    ++first;
  }
  return text.substr(first);
}

// Skips the comments that begin the line, one spread over several lines too, and gives what
// follows the last of them on its line without indent: empty when nothing does.
std::string withoutComments(vt::LineReader& in, std::string line) {
  while (startsWith(line, "<!--")) {
    std::size_t close = line.find("-->", 4);
    while (close == std::string::npos && in.hasLines()) {
      line = in.nextLine();
      close = line.find("-->");
    }
    if (close == std::string::npos) {
      return std::string();
    }
    line = withoutIndent(line.substr(close + 3));
  }
  return line;
}

// How many containers hold the node.
int nestingOf(const plistDict* node) {
  int depth = 0;
  for (; node->parent != nullptr; node = node->parent) {
    ++depth;
  }
  return depth;
}

}  // namespace

std::string plistDict::StripAll(const std::string& text) {
  std::size_t first = 0;
  while (first < text.size() && static_cast<unsigned char>(text[first]) < 32) {
    ++first;
  }
  return text.substr(first);
}

void plistDict::Load(vt::LineReader* stream, const std::string& nodeName, bool asArray,
                     plistDict* parentNode, plist* document, bool read) {
  values = vt::OrderedMap();
  types = vt::OrderedMap();
  name = nodeName;
  isArray = asArray;
  parent = parentNode;
  rootClass = document;
  indexOf = -1;
  endTagRead_ = false;
  if (!read) {
    return;
  }

  vt::LineReader& in = *vt::require(stream, "property-list stream");
  // Each level is one more call of this reader: a file of thousands of nested lines must not
  // exhaust the stack.
  if (nestingOf(this) > kMaxNesting) {
    throw vt::TooDeeplyNestedError("containers nested deeper than " + std::to_string(kMaxNesting) +
                                   " levels");
  }
  const std::string endTag = isArray ? "</array>" : "</dict>";
  std::string working;
  std::string currentKey;
  std::string currentType;
  std::string tag;
  std::string pending;
  bool multiLine = false;

  // The test sees the working text as the previous line left it: a key that equals the end tag,
  // or a value cut down to it, ends the node as well.
  while (in.hasLines() && working != endTag) {
    // A line of a value spread over several lines is data: its blanks stay and it is no comment.
    // Any other line loses its whole indent, which covers what StripAll takes.
    const std::string line = in.nextLine();
    working = multiLine ? StripAll(line) : withoutComments(in, withoutIndent(line));

    if (startsWith(working, "<key>")) {
      working.erase(0, 5);
      if (endsWith(working, "</key>")) {
        working.resize(working.size() - 6);
      }
      // The working text stays as written: only a key line that reads "</dict>" as it stands
      // ends the node, not one whose escaped key decodes to it.
      currentKey = vt::decodeXmlText(working);
      continue;
    }
    if (working == endTag) {
      continue;
    }

    if (multiLine) {
      const std::string closing = "</" + tag + ">";
      if (working != closing) {
        std::size_t cut = working.find(closing);
        if (cut != std::string::npos) {
          working.resize(cut);
          multiLine = false;
        }
        pending += vt::decodeXmlText(working);
        if (tag != "data") {
          pending += '\r';
        }
        if (!multiLine) {
          values.set(currentKey, pending);
        }
        continue;
      }
    }

    std::size_t tagEnd = working.find('>');
    if (tagEnd == std::string::npos) {
      continue;
    }
    tag = working.substr(0, tagEnd);
    if (!tag.empty() && tag.front() == '<') {
      tag.erase(0, 1);
    }

    if (tag == "false/" || tag == "true/") {
      if (isArray) {
        currentKey = std::to_string(++indexOf);
      }
      types.set(currentKey, "boolean");
      values.set(currentKey, tag == "true/" ? "true" : "false");
      currentType = "boolean";
      continue;
    }
    if (tag == "/" + currentType) {
      values.set(currentKey, pending);
      pending.clear();
      multiLine = false;
      continue;
    }

    // A new entry.
    if (isArray) {
      currentKey = std::to_string(++indexOf);
    }
    currentType = tag;
    bool selfClosing = endsWith(currentType, "/");
    if (selfClosing) {
      currentType.pop_back();
    }
    types.set(currentKey, currentType);

    if (isContainerType(currentType)) {
      plistDict& node = addChildNode(currentKey, currentKey, currentType == "array");
      node.Load(stream, currentKey, currentType == "array", this, rootClass, !selfClosing);
      continue;
    }
    working.erase(0, tagEnd + 1);
    std::size_t valueEnd = working.find("</" + currentType);
    if (selfClosing) {
      // An empty value such as "<string/>". Waiting for a closing tag that never comes would
      // swallow every later entry of the node.
      pending.clear();
      values.set(currentKey, pending);
    } else if (valueEnd != std::string::npos) {
      pending = vt::decodeXmlText(working.substr(0, valueEnd));
      values.set(currentKey, pending);
    } else {
      // The value goes on over the next lines. Text after a ">" on this first line is kept:
      // it is part of the value.
      multiLine = true;
      pending = vt::decodeXmlText(working);
      if (currentType != "data") {
        pending += '\r';
      }
    }
  }
  endTagRead_ = working == endTag;
}

void plistDict::Write(std::ostream& stream, std::int32_t level) const {
  const std::string indent(static_cast<std::size_t>(level > 0 ? level : 0), '\t');
  for (const auto& [key, typeName] : types) {
    if (!isArray) {
      stream << indent << "<key>" << vt::escapeXmlText(key) << "</key>\n";
    }
    if (isContainerType(typeName)) {
      for (std::size_t position = 0; position < childrenNames.size(); ++position) {
        if (childrenNames[position] != key) {
          continue;
        }
        const plistDict& node = *children[position];
        if (node.count() < 1) {
          stream << indent << "<" << typeName << "/>\n";
        } else {
          stream << indent << "<" << typeName << ">\n";
          node.Write(stream, level + 1);
          stream << indent << "</" << typeName << ">\n";
        }
      }
      continue;
    }
    // An entry whose value was never read (a value cut off by the end of its node or stream)
    // is written with an empty value.
    const std::string value =
        vt::escapeXmlText(values.contains(key) ? values.at(key) : std::string());
    if (typeName == "data") {
      stream << indent << "<data>\n" << indent << value << "\n" << indent << "</data>\n";
    } else if (typeName == "boolean") {
      stream << indent << (value == "true" ? "<true/>" : "<false/>") << "\n";
    } else {
      stream << indent << "<" << typeName << ">" << value << "</" << typeName << ">\n";
    }
  }
}
