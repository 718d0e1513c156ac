// A settings file is read as XML: every form of the property list that an XML parser accepts
// reads the same (elements and tags spread over lines, attributes, comments, CDATA, references).
// It is written one element per line, indented with tabs, with keys and values escaped so that
// each reads back exactly as it was held.

#include <algorithm>
#include <optional>
#include <string>

#include "platform/Errors.h"
#include "plist/XmlText.h"
#include "plist/XmlTokenizer.h"
#include "plist/plistDict.h"

namespace {

bool isContainerType(const std::string& typeName) {
  return typeName == "dict" || typeName == "array";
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
std::optional<std::string> elementText(vt::XmlTokenizer& in, const vt::XmlToken& start) {
  std::string text;
  if (start.selfClosing) {
    return text;
  }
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

void plistDict::Load(vt::XmlTokenizer* stream, const std::string& nodeName, bool asArray,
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

  vt::XmlTokenizer& in = *vt::require(stream, "property-list stream");
  // Each level is one more call of this reader: a file of thousands of nested elements must not
  // exhaust the stack.
  if (nestingOf(this) > kMaxNesting) {
    throw vt::TooDeeplyNestedError("containers nested deeper than " + std::to_string(kMaxNesting) +
                                   " levels");
  }
  std::string currentKey;
  while (true) {
    const vt::XmlToken token = in.next();
    if (token.kind == vt::XmlToken::Kind::End) {
      return;
    }
    if (token.kind == vt::XmlToken::Kind::EndTag) {
      // The stream lets only the end tag of this node's own element come here.
      endTagRead_ = true;
      return;
    }
    if (token.kind == vt::XmlToken::Kind::Text) {
      // White space between the entries, or text that no entry holds.
      continue;
    }

    if (token.name == "key") {
      const std::optional<std::string> key = elementText(in, token);
      if (!key) {
        return;
      }
      // In an array node the next entry takes its own key.
      currentKey = *key;
      continue;
    }
    if (isArray) {
      currentKey = std::to_string(++indexOf);
    }
    const bool isBoolean = token.name == "true" || token.name == "false";
    const std::string typeName = isBoolean ? "boolean" : token.name;
    types.set(currentKey, typeName);

    if (isContainerType(typeName)) {
      plistDict& node = addChildNode(currentKey, currentKey, typeName == "array");
      node.Load(stream, currentKey, typeName == "array", this, rootClass, !token.selfClosing);
      continue;
    }
    // A value cut off by the end of the stream keeps its type and has no value text.
    const std::optional<std::string> text = elementText(in, token);
    if (!text) {
      return;
    }
    values.set(currentKey, isBoolean ? token.name : valueText(typeName, *text));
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
      stream << indent << "<" << typeName << ">" << value << "</" << typeName << ">\n";
    }
  }
}
