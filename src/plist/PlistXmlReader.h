#pragma once

#include <QString>
#include <QXmlStreamReader>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vt {

// A settings file that is not well-formed XML, or XML that is no property list. The message
// names the line where that shows.
class MalformedPlistError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One piece of a property-list file.
struct XmlToken {
  enum class Kind { StartTag, EndTag, Text, End };

  Kind kind = Kind::End;
  std::string name;          // a tag's element name as written, a prefix included
  std::string text;          // the characters a Text stands for
  bool selfClosing = false;  // "<name/>": its EndTag follows at once
  qsizetype begin = 0;       // where a start tag stands in the reader's text
  qsizetype end = 0;
};

// Reads a property-list file with Qt's XML reader, which refuses what is not well-formed XML,
// and refuses as well what that reader leaves to its caller: bytes that are not UTF-8 or a
// declaration of another encoding (the file is written back as UTF-8), a document type that
// declares entities or that does not stand before the root element, a reference to an entity
// that nothing declares, and names that XML does not allow where Qt takes them as they stand.
// Comments, processing instructions and the document type are passed over; references are
// decoded and CDATA sections taken as written. A file that ends inside an element gives End
// (cutShort() tells), as does the end of the document, and End comes again on every later call.
class PlistXmlReader {
 public:
  explicit PlistXmlReader(std::string_view fileBytes);
  PlistXmlReader(const PlistXmlReader&) = delete;
  PlistXmlReader& operator=(const PlistXmlReader&) = delete;

  XmlToken next();
  // The text ran out inside an element.
  bool cutShort() const { return cutShort_; }
  // The file's text before the position, as the file holds it (a byte order mark included).
  std::string textBefore(qsizetype position) const;
  // Raises MalformedPlistError naming the line of the token read last.
  [[noreturn]] void fail(const std::string& what) const;

 private:
  void checkDeclaration();
  void checkDocumentType();
  XmlToken startTag();

  std::string byteOrderMark_;
  std::string refusal_;  // why the text cannot be read at all
  QString text_;
  QXmlStreamReader xml_;
  bool elementRead_ = false;
  bool documentTypeRead_ = false;
  bool ended_ = false;
  bool cutShort_ = false;
};

}  // namespace vt
