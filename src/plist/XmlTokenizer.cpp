/*
 * Turns a property-list file's text into start-tag, end-tag and text tokens, and an End token once
 * the text runs out. The constructor turns every line break into a line feed and steps over a
 * leading byte order mark, so token positions count in that normalized text. next() passes over
 * comments, processing instructions and the document type, and hands the rest to characterData,
 * startTag or endTag. open_ holds the names of the elements still open, so end tags must close
 * them in order, and rootRead_ lets only one root element stand. fail names the line of
 * tokenBegin_.
 */
#include "plist/XmlTokenizer.h"

#include <algorithm>
#include <optional>

#include "plist/XmlText.h"

namespace vt {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kCdataOpening = "<![CDATA[";
// Far longer than any reference XML knows, leading zeros of a character reference included.
constexpr std::size_t kLongestReferenceName = 32;

// Letters, "_", ":" and every byte of a character beyond ASCII may begin a name; digits, "-"
// and "." may follow.
bool isNameStart(char c) {
  // Each byte of a multi-byte UTF-8 character is 0x80 or above, so a name beyond ASCII passes
  // without being decoded.
  const auto byte = static_cast<unsigned char>(c);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || byte >= 0x80;
}

bool isNameCharacter(char c) {
  return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Carriage returns and CR LF pairs become line feeds, as an XML parser reads them.
std::string withLineFeeds(std::string_view text) {
  std::string normalized;
  normalized.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      normalized += text[i];
      continue;
    }
    // "a\r\nb\rc" becomes "a\nb\nc": a pair gives one line feed, and so does a lone carriage
    // return.
    normalized += '\n';
    if (i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
    }
  }
  return normalized;
}

bool isUtf8Name(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
  return name == "UTF-8";
}

}  // namespace

bool isXmlSpaceCharacter(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isXmlSpace(std::string_view text) {
  return std::all_of(text.begin(), text.end(), isXmlSpaceCharacter);
}

XmlTokenizer::XmlTokenizer(std::string_view fileText) : text_(withLineFeeds(fileText)) {
  // A byte order mark is stepped over only at the very start, and it stays in text_, so positions
  // still count its three bytes.
  if (ahead(kByteOrderMark)) {
    position_ = kByteOrderMark.size();
  }
}

void XmlTokenizer::fail(const std::string& what) const {
  const auto line = 1 + std::count(text_.begin(), text_.begin() + tokenBegin_, '\n');
  throw MalformedPlistError("line " + std::to_string(line) + ": " + what);
}

bool XmlTokenizer::ahead(std::string_view markup) const {
  // Markup that would run past the end of the text compares unequal, so near the end it reads as
  // absent.
  return text_.compare(position_, markup.size(), markup) == 0;
}

bool XmlTokenizer::skipSpace() {
  const std::size_t start = position_;
  while (position_ < text_.size() && isXmlSpaceCharacter(text_[position_])) {
    ++position_;
  }
  // Tells whether any space was passed; startTag requires some before each attribute.
  return position_ != start;
}

std::string XmlTokenizer::name() {
  const std::size_t start = position_;
  if (position_ < text_.size() && isNameStart(text_[position_])) {
    ++position_;
    while (position_ < text_.size() && isNameCharacter(text_[position_])) {
      ++position_;
    }
  }
  // With no name-start character at the position, the result is empty and the position stays where
  // it was.
  return text_.substr(start, position_ - start);
}

XmlToken XmlTokenizer::next() {
  while (position_ < text_.size()) {
    tokenBegin_ = position_;
    // The order matters: "<!--", "<![CDATA[" and "</" all begin with "<" and must be told apart
    // before a start tag is assumed.
    if (ahead("<!--")) {
      skipComment();
    } else if (ahead("<?")) {
      skipProcessingInstruction();
    } else if (ahead("<!DOCTYPE")) {
      if (rootRead_) {
        fail("a document type after the root element began");
      }
      skipDocumentType();
    } else if (ahead("</")) {
      return endTag();
    } else if (ahead(kCdataOpening) || text_[position_] != '<') {
      XmlToken text = characterData();
      // Inside an element, text is returned as it stands, white space only included.
      if (!open_.empty()) {
        return text;
      }
      // Between the elements of the document itself only white space stands: no reference,
      // no CDATA.
      if (!isXmlSpace(std::string_view(text_).substr(text.begin, text.end - text.begin))) {
        fail("text outside the root element");
      }
    } else {
      return startTag();
    }
  }
  // End's begin and end both stand at the end of the text; position_ stays there, so every later
  // call gives End again, whether or not elements are still open.
  tokenBegin_ = position_;
  XmlToken end;
  end.begin = end.end = position_;
  return end;
}

void XmlTokenizer::skipComment() {
  // The search starts after "<!--", so "<!-->" does not count as closed, while "<!---->" does.
  const std::size_t close = text_.find("-->", position_ + 4);
  if (close == std::string::npos) {
    fail("a comment that never ends");
  }
  position_ = close + 3;
}

// The XML declaration may name the encoding; the file is read and written as UTF-8, so a file in
// another one is no file this reader can keep as it was.
void XmlTokenizer::skipProcessingInstruction() {
  position_ += 2;
  const std::string target = name();
  if (target.empty()) {
    fail("a processing instruction without a target");
  }
  const std::size_t close = text_.find("?>", position_);
  if (close == std::string::npos) {
    fail("a processing instruction that never ends");
  }
  const std::string_view body = std::string_view(text_).substr(position_, close - position_);
  position_ = close + 2;
  // Only the XML declaration is checked; any other instruction is passed over whole.
  if (target != "xml") {
    return;
  }
  // The value is the text between the first quote after "encoding" and the next matching quote: in
  // version="1.0" encoding='UTF-8' it is UTF-8.
  const std::size_t encoding = body.find("encoding");
  if (encoding == std::string_view::npos) {
    return;
  }
  const std::size_t open = body.find_first_of("\"'", encoding);
  const std::size_t shut = open == std::string_view::npos ? open : body.find(body[open], open + 1);
  if (shut == std::string_view::npos) {
    fail("an XML declaration whose encoding has no value");
  }
  const std::string value(body.substr(open + 1, shut - open - 1));
  if (!isUtf8Name(value)) {
    fail("the encoding " + value + ", which is not UTF-8");
  }
}

// Passes over "<!DOCTYPE ... >" with its internal subset in brackets, whose declarations hold
// their own ">" and quoted texts. An entity it declares is no reference this reader knows.
void XmlTokenizer::skipDocumentType() {
  position_ += 9;
  int brackets = 0;
  while (position_ < text_.size()) {
    const char c = text_[position_];
    // A quoted text is passed over whole, so a ">" or bracket inside it does not count.
    if (c == '"' || c == '\'') {
      const std::size_t close = text_.find(c, position_ + 1);
      if (close == std::string::npos) {
        break;
      }
      position_ = close + 1;
      continue;
    }
    // A comment in the internal subset is skipped whole, so its ">" cannot end the document type.
    if (ahead("<!--")) {
      skipComment();
      continue;
    }
    ++position_;
    // A ">" ends the document type only outside brackets: in <!DOCTYPE p [<!ELEMENT a (b)>]> the
    // first ">" stands at depth 1 and is passed over.
    if (c == '[') {
      ++brackets;
    } else if (c == ']') {
      --brackets;
    } else if (c == '>' && brackets == 0) {
      return;
    }
  }
  fail("a document type that never ends");
}

std::string XmlTokenizer::reference() {
  const std::size_t semicolon = text_.find(';', position_ + 1);
  // The name is the text between "&" and the next ";"; more than 32 characters there means this
  // "&" begins no reference.
  if (semicolon == std::string::npos || semicolon - position_ - 1 > kLongestReferenceName) {
    fail("an \"&\" that begins no reference");
  }
  const std::string referenceName = text_.substr(position_ + 1, semicolon - position_ - 1);
  std::optional<std::string> characters = referenceText(referenceName);
  if (!characters) {
    fail("the reference &" + referenceName + "; that this reader does not know");
  }
  // The position moves past the ";" only once the name is known.
  position_ = semicolon + 1;
  return *characters;
}

XmlToken XmlTokenizer::characterData() {
  XmlToken token;
  token.kind = XmlToken::Kind::Text;
  token.begin = position_;
  while (position_ < text_.size()) {
    // A fault is told on its own line, not on the line where the text began.
    tokenBegin_ = position_;
    if (ahead(kCdataOpening)) {
      const std::size_t start = position_ + kCdataOpening.size();
      const std::size_t close = text_.find("]]>", start);
      if (close == std::string::npos) {
        fail("a CDATA section that never ends");
      }
      // A CDATA section's contents are kept as written, with no reference decoded.
      token.text.append(text_, start, close - start);
      position_ = close + 3;
      continue;
    }
    // "]" stops the scan only so that "]]>" can be caught; a lone "]" is kept as text below.
    const std::size_t stop = std::min(text_.find_first_of("<&]", position_), text_.size());
    token.text.append(text_, position_, stop - position_);
    position_ = stop;
    // Any "<" ends this token, a CDATA opening included, so text that runs into a CDATA section
    // comes as two Text tokens.
    if (position_ == text_.size() || text_[position_] == '<') {
      break;
    }
    // Moved so that a bad reference or a stray "]]>" is reported on its own line.
    tokenBegin_ = position_;
    if (text_[position_] == '&') {
      token.text += reference();
    } else if (ahead("]]>")) {
      fail("\"]]>\" outside a CDATA section");
    } else {
      token.text += text_[position_++];
    }
  }
  token.end = position_;
  return token;
}

XmlToken XmlTokenizer::startTag() {
  XmlToken token;
  token.kind = XmlToken::Kind::StartTag;
  token.begin = position_;
  ++position_;
  token.name = name();
  if (token.name.empty()) {
    fail("a \"<\" that begins no tag");
  }
  while (true) {
    // Space must come before each attribute: in <a b="1"c="2"> the "c" fails.
    const bool spaced = skipSpace();
    if (position_ == text_.size()) {
      fail("the tag <" + token.name + "> never ends");
    }
    if (ahead("/>")) {
      token.selfClosing = true;
      position_ += 2;
      break;
    }
    if (ahead(">")) {
      ++position_;
      break;
    }
    // An attribute: passed over, as a property list gives attributes no meaning.
    if (!spaced || name().empty()) {
      fail("the tag <" + token.name + "> holds something that is no attribute");
    }
    skipSpace();
    if (!ahead("=")) {
      fail("an attribute of <" + token.name + "> without a value");
    }
    ++position_;
    skipSpace();
    // At the end of the text no quote stands, and the value counts as unquoted.
    const char quote = position_ < text_.size() ? text_[position_] : '\0';
    const std::size_t close =
        quote == '"' || quote == '\'' ? text_.find(quote, position_ + 1) : std::string::npos;
    // A "<" before the closing quote fails too, as in <a b="x<y">.
    if (close == std::string::npos || text_.find('<', position_) < close) {
      fail("an attribute of <" + token.name + "> whose value is not quoted");
    }
    position_ = close + 1;
  }
  // A start tag with nothing open is a root, and only one is allowed; a self-closing <plist/>
  // still counts as the root.
  if (open_.empty()) {
    if (rootRead_) {
      fail("a second root element <" + token.name + ">");
    }
    rootRead_ = true;
  }
  // A self-closing tag is never pushed, since it closes itself.
  if (!token.selfClosing) {
    open_.push_back(token.name);
  }
  token.end = position_;
  return token;
}

XmlToken XmlTokenizer::endTag() {
  XmlToken token;
  token.kind = XmlToken::Kind::EndTag;
  token.begin = position_;
  position_ += 2;
  token.name = name();
  // White space may stand between the name and ">", as in "</key >".
  skipSpace();
  if (token.name.empty() || !ahead(">")) {
    fail("an end tag that is not well-formed");
  }
  ++position_;
  if (open_.empty()) {
    fail("the end tag </" + token.name + "> closes no element");
  }
  // Names are compared as written, so "</Key>" does not close "<key>".
  if (open_.back() != token.name) {
    fail("the end tag </" + token.name + "> where </" + open_.back() + "> belongs");
  }
  open_.pop_back();
  token.end = position_;
  return token;
}

}  // namespace vt
