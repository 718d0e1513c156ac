#include "plist/PlistXmlReader.h"

#include <QStringDecoder>
#include <QXmlStreamAttribute>
#include <algorithm>
#include <iterator>
#include <utility>

namespace vt {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

using CodeRange = std::pair<char32_t, char32_t>;

// The characters that may begin an XML name, and those that may only follow.
constexpr CodeRange kNameStart[] = {
    {':', ':'},       {'A', 'Z'},       {'_', '_'},       {'a', 'z'},
    {0xC0, 0xD6},     {0xD8, 0xF6},     {0xF8, 0x2FF},    {0x370, 0x37D},
    {0x37F, 0x1FFF},  {0x200C, 0x200D}, {0x2070, 0x218F}, {0x2C00, 0x2FEF},
    {0x3001, 0xD7FF}, {0xF900, 0xFDCF}, {0xFDF0, 0xFFFD}, {0x10000, 0xEFFFF}};
constexpr CodeRange kNameRest[] = {
    {'-', '.'}, {'0', '9'}, {0xB7, 0xB7}, {0x300, 0x36F}, {0x203F, 0x2040}};

template <std::size_t N>
bool inRanges(char32_t code, const CodeRange (&ranges)[N]) {
  return std::any_of(std::begin(ranges), std::end(ranges), [code](const CodeRange& range) {
    return code >= range.first && code <= range.second;
  });
}

// Qt checks the names of elements; the names of attributes and declarations it takes as they
// stand once their first character is no ASCII one that XML forbids there.
bool isXmlName(QStringView name) {
  const QList<uint> codes = name.toUcs4();
  return !codes.isEmpty() && inRanges(codes.front(), kNameStart) &&
         std::all_of(codes.begin() + 1, codes.end(), [](char32_t code) {
           return inRanges(code, kNameStart) || inRanges(code, kNameRest);
         });
}

// The text of the file after its byte order mark. What XML cannot read leaves the text empty
// and says why: a byte sequence that is no UTF-8 (an overlong form, a surrogate, a code beyond
// U+10FFFF, a sequence cut off), or a second byte order mark, which Qt would pass over as the
// first although it is a character before the document.
QString utf8Text(std::string_view bytes, std::string& refusal) {
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (decoder.hasError()) {
    refusal = "bytes that are not UTF-8";
  } else if (text.startsWith(QChar::ByteOrderMark)) {
    refusal = "a second byte order mark";
  }
  return refusal.empty() ? text : QString();
}

std::string utf8(QStringView text) {
  return text.toString().toStdString();
}

XmlToken tokenOf(XmlToken::Kind kind, std::string name, std::string text = std::string()) {
  XmlToken token;
  token.kind = kind;
  token.name = std::move(name);
  token.text = std::move(text);
  return token;
}

}  // namespace

PlistXmlReader::PlistXmlReader(std::string_view fileBytes)
    : byteOrderMark_(fileBytes.starts_with(kByteOrderMark) ? kByteOrderMark : std::string_view()),
      text_(utf8Text(fileBytes.substr(byteOrderMark_.size()), refusal_)),
      xml_(text_) {
  // As XML 1.0 reads names: a prefix is part of the name, bound or not.
  xml_.setNamespaceProcessing(false);
}

void PlistXmlReader::fail(const std::string& what) const {
  throw MalformedPlistError("line " + std::to_string(xml_.lineNumber()) + ": " + what);
}

std::string PlistXmlReader::textBefore(qsizetype position) const {
  return byteOrderMark_ + text_.left(position).toStdString();
}

XmlToken PlistXmlReader::next() {
  if (!refusal_.empty()) {
    throw MalformedPlistError(refusal_);
  }
  while (!ended_) {
    switch (xml_.readNext()) {
      case QXmlStreamReader::StartDocument:
        checkDeclaration();
        break;
      case QXmlStreamReader::DTD:
        checkDocumentType();
        break;
      case QXmlStreamReader::EntityReference:
        // An entity of an external document type, which no reader here loads.
        fail("the reference &" + utf8(xml_.name()) + "; to an entity that nothing declares");
      case QXmlStreamReader::StartElement:
        return startTag();
      case QXmlStreamReader::EndElement:
        return tokenOf(XmlToken::Kind::EndTag, utf8(xml_.qualifiedName()));
      case QXmlStreamReader::Characters:
        return tokenOf(XmlToken::Kind::Text, std::string(), utf8(xml_.text()));
      case QXmlStreamReader::EndDocument:
        ended_ = true;
        break;
      case QXmlStreamReader::Invalid:
        if (xml_.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
          fail(xml_.errorString().toStdString());
        }
        ended_ = true;
        cutShort_ = true;
        break;
      default:
        // Comments and processing instructions.
        break;
    }
  }
  return XmlToken{};
}

// The file is read, and written back, as UTF-8.
void PlistXmlReader::checkDeclaration() {
  const QStringView encoding = xml_.documentEncoding();
  if (!encoding.isEmpty() && encoding.compare(u"UTF-8", Qt::CaseInsensitive) != 0) {
    fail("the encoding " + utf8(encoding) + ", which is not UTF-8");
  }
}

// Qt takes a document type anywhere, and more than one; it expands the entities one declares,
// which a property list has no use for (and which may name any file).
void PlistXmlReader::checkDocumentType() {
  if (elementRead_ || documentTypeRead_) {
    fail("a document type that is not the one before the root element");
  }
  documentTypeRead_ = true;
  if (!xml_.entityDeclarations().isEmpty()) {
    fail("a document type that declares entities");
  }
  if (!isXmlName(xml_.dtdName())) {
    fail("the document type name " + utf8(xml_.dtdName()) + ", which XML does not allow");
  }
  for (const QXmlStreamNotationDeclaration& notation : xml_.notationDeclarations()) {
    if (!isXmlName(notation.name())) {
      fail("the notation name " + utf8(notation.name()) + ", which XML does not allow");
    }
  }
}

XmlToken PlistXmlReader::startTag() {
  elementRead_ = true;
  for (const QXmlStreamAttribute& attribute : xml_.attributes()) {
    if (!isXmlName(attribute.qualifiedName())) {
      fail("the attribute name " + utf8(attribute.qualifiedName()) + ", which XML does not allow");
    }
  }
  XmlToken token = tokenOf(XmlToken::Kind::StartTag, utf8(xml_.qualifiedName()));
  // The reader stands right after the tag's ">"; no "<" stands inside a tag.
  token.end = xml_.characterOffset();
  token.begin = text_.lastIndexOf(u'<', token.end - 1);
  token.selfClosing = token.end >= 2 && text_[token.end - 2] == u'/';
  return token;
}

}  // namespace vt
