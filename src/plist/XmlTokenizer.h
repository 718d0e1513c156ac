#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

// A settings file that is not well-formed XML, or XML that is no property list. The message
// names the line.
class MalformedPlistError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One piece of a property-list file.
struct XmlToken {
  enum class Kind { StartTag, EndTag, Text, End };

  Kind kind = Kind::End;
  std::string name;          // a tag's element name
  bool selfClosing = false;  // "<name/>": no end tag follows
  std::string text;          // the characters a Text stands for
  std::size_t begin = 0;     // where the token stands in the tokenizer's text()
  std::size_t end = 0;
};

// XML white space: a blank, a tab, a line feed or a carriage return.
bool isXmlSpaceCharacter(char c);
// Whether the text is XML white space only.
bool isXmlSpace(std::string_view text);

// Splits the text of a property-list file into tags and text as an XML parser reads it. Line
// ends become "\n" (a carriage return survives only as a reference); comments, processing
// instructions, the document type and attributes are passed over; references are decoded and
// CDATA sections taken as written. Text outside the root element must be white space and is
// not given. An end tag must close the element opened last. What is not well-formed raises
// MalformedPlistError; running out of text inside an element is no error: End tells the reader,
// which knows what was left open, and End comes again on every later call.
class XmlTokenizer {
 public:
  explicit XmlTokenizer(std::string_view fileText);

  XmlToken next();
  // The file's text with its line ends made "\n".
  const std::string& text() const { return text_; }
  // Raises MalformedPlistError naming the line of the token read last.
  [[noreturn]] void fail(const std::string& what) const;

 private:
  bool ahead(std::string_view markup) const;
  // Tells whether there was any white space to pass.
  bool skipSpace();
  // The name that stands at the position (an element's or an attribute's); empty when none.
  std::string name();
  void skipComment();
  void skipProcessingInstruction();
  void skipDocumentType();
  std::string reference();
  XmlToken characterData();
  XmlToken startTag();
  XmlToken endTag();

  std::string text_;
  std::size_t position_ = 0;
  std::size_t tokenBegin_ = 0;
  std::vector<std::string> open_;  // the elements open, the last opened at the back
  bool rootRead_ = false;          // the root element has been opened
};

}  // namespace vt
