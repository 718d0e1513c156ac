// A settings file is read as XML and as a property list: every form that an XML reader accepts
// reads the same (elements and tags spread over lines, attributes, comments, CDATA,
// references), and the elements must stand as a property list has them. It is written one
// element per line, indented with tabs, with keys and values escaped so that each reads back
// exactly as it was held.

#include <algorithm>
#include <optional>
#include <string>

#include "platform/Errors.h"
#include "plist/PlistXmlReader.h"
#include "plist/XmlText.h"
#include "plist/plistDict.h"

namespace {

bool isContainerType(const std::string& typeName) {
  return typeName == "dict" || typeName == "array";
}

// The type name under which a node holds the value of an element; nothing for an element that
// holds no value of a property list (a key is none either). A real number is held as a double.
std::optional<std::string> valueTypeOf(const std::string& element) {
  if (element == "true" || element == "false") {
    return "boolean";
  }
  if (element == "real") {
    return "double";
  }
  for (const char* typeName : {"string", "integer", "date", "data", "dict", "array"}) {
    if (element == typeName) {
      return element;
    }
  }
  return std::nullopt;
}

// The element that holds a value of the type.
std::string elementOf(const std::string& typeName) {
  return typeName == "double" ? "real" : typeName;
}

// How many containers hold the node.
int nestingOf(const plistDict* node) {
  int depth = 0;
  for (; node->parent != nullptr; node = node->parent) {
    ++depth;
  }
  return depth;
}

// The text of the element whose start tag was read last, up to its end tag: nothing when the
// stream runs out first. A key or a scalar holds text only.
std::optional<std::string> elementText(vt::PlistXmlReader& in, const vt::XmlToken& start) {
  std::string text;
  while (true) {
    vt::XmlToken token = in.next();
    switch (token.kind) {
      case vt::XmlToken::Kind::Text:
        text += token.text;
        break;
      case vt::XmlToken::Kind::EndTag:
        return text;
      case vt::XmlToken::Kind::End:
        return std::nullopt;
      case vt::XmlToken::Kind::StartTag:
        in.fail("the element <" + token.name + "> inside <" + start.name + ">");
    }
  }
}

std::string withoutXmlSpace(std::string text) {
  text.erase(std::remove_if(text.begin(), text.end(), vt::isXmlSpaceCharacter), text.end());
  return text;
}

// The value a scalar element stands for: its text exactly, but for data, which is base64, where
// white space carries nothing (other tools break it into indented lines).
std::string valueText(const std::string& typeName, const std::string& text) {
  return typeName == "data" ? withoutXmlSpace(text) : text;
}

}  // namespace

void plistDict::Load(vt::PlistXmlReader* stream, const std::string& nodeName, bool asArray,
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

  vt::PlistXmlReader& in = *vt::require(stream, "property-list stream");
  // Each level is one more call of this reader: a file of thousands of nested elements must not
  // exhaust the stack.
  if (nestingOf(this) > kMaxNesting) {
    throw vt::TooDeeplyNestedError("containers nested deeper than " + std::to_string(kMaxNesting) +
                                   " levels");
  }
  // The key read last, waiting for its value.
  std::optional<std::string> pendingKey;
  while (true) {
    const vt::XmlToken token = in.next();
    if (token.kind == vt::XmlToken::Kind::End) {
      return;
    }
    if (token.kind == vt::XmlToken::Kind::EndTag) {
      // The stream lets only the end tag of this node's own element come here.
      if (pendingKey) {
        in.fail("the key " + *pendingKey + " without a value");
      }
      endTagRead_ = true;
      return;
    }
    if (token.kind == vt::XmlToken::Kind::Text) {
      // White space between the entries, or text that no entry holds.
      continue;
    }

    if (token.name == "key") {
      if (isArray) {
        in.fail("a key in an array");
      }
      if (pendingKey) {
        in.fail("the key " + *pendingKey + " without a value");
      }
      pendingKey = elementText(in, token);
      if (!pendingKey) {
        return;
      }
      continue;
    }
    const std::optional<std::string> typeName = valueTypeOf(token.name);
    if (!typeName) {
      in.fail("the element <" + token.name + ">, which no property list holds");
    }
    if (!isArray && !pendingKey) {
      in.fail("a value without a key");
    }
    const std::string currentKey = isArray ? std::to_string(++indexOf) : *pendingKey;
    pendingKey.reset();
    // A key that stands twice keeps its place and takes the value that comes last.
    values.erase(currentKey);
    removeChildNode(currentKey);
    types.set(currentKey, *typeName);

    if (isContainerType(*typeName)) {
      plistDict& node = addChildNode(currentKey, currentKey, *typeName == "array");
      node.Load(stream, currentKey, *typeName == "array", this, rootClass, true);
      if (!node.endTagRead()) {
        return;
      }
      continue;
    }
    // A value cut off by the end of the stream keeps its type and has no value text.
    const std::optional<std::string> text = elementText(in, token);
    if (!text) {
      return;
    }
    values.set(currentKey, *typeName == "boolean" ? token.name : valueText(*typeName, *text));
  }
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
      const std::string element = elementOf(typeName);
      stream << indent << "<" << element << ">" << value << "</" << element << ">\n";
    }
  }
}
