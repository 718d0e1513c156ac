#include "platform/VCardReader.h"

#include <optional>

#include "platform/Text.h"
#include "platform/TextDecoding.h"

namespace vt {

namespace {

// One content line split into its parts; the group prefix is dropped.
struct Property {
  std::string name;  // upper case
  std::vector<std::string_view> parameters;
  std::string_view value;
};

// Splits at each separator that stands outside double quotes (parameter values may be quoted).
std::size_t findOutsideQuotes(std::string_view text, char separator, std::size_t from = 0) {
  bool quoted = false;
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == '"') {
      quoted = !quoted;
    } else if (text[i] == separator && !quoted) {
      return i;
    }
  }
  return std::string_view::npos;
}

std::optional<Property> parseLine(std::string_view line) {
  const std::size_t colon = findOutsideQuotes(line, ':');
  if (colon == std::string_view::npos) {
    return std::nullopt;
  }
  Property property;
  property.value = line.substr(colon + 1);
  std::string_view head = line.substr(0, colon);
  std::size_t semicolon = findOutsideQuotes(head, ';');
  std::string_view name = head.substr(0, semicolon);
  if (auto dot = name.rfind('.'); dot != std::string_view::npos) {
    name.remove_prefix(dot + 1);
  }
  property.name = toUpper(trim(name));
  while (semicolon != std::string_view::npos) {
    const std::size_t next = findOutsideQuotes(head, ';', semicolon + 1);
    const std::size_t end = next == std::string_view::npos ? head.size() : next;
    property.parameters.push_back(head.substr(semicolon + 1, end - semicolon - 1));
    semicolon = next;
  }
  return property;
}

// The value of the parameter of that name ("CHARSET=UTF-8"), without blanks or quotes around it;
// none when the property has no such parameter.
std::optional<std::string> parameterValue(const Property& property, std::string_view name) {
  for (std::string_view parameter : property.parameters) {
    const std::size_t equals = parameter.find('=');
    if (equals != std::string_view::npos &&
        equalsIgnoreCase(trim(parameter.substr(0, equals)), name)) {
      std::string value = trim(parameter.substr(equals + 1));
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
      }
      return value;
    }
  }
  return std::nullopt;
}

// The value's encoding in upper case: its ENCODING parameter, or a vCard 2.1 parameter that
// names one alone ("N;QUOTED-PRINTABLE;CHARSET=UTF-8:"); empty when it has neither.
std::string encodingOf(const Property& property) {
  if (std::optional<std::string> encoding = parameterValue(property, "ENCODING")) {
    return toUpper(*encoding);
  }
  for (std::string_view parameter : property.parameters) {
    std::string bare = toUpper(trim(parameter));
    if (bare == "QUOTED-PRINTABLE" || bare == "BASE64") {
      return bare;
    }
  }
  return {};
}

bool isQuotedPrintable(const Property& property) {
  return encodingOf(property) == "QUOTED-PRINTABLE";
}

bool isInlineBinary(const Property& property) {
  const std::string encoding = encodingOf(property);
  return encoding == "B" || encoding == "BASE64" ||
         (property.value.size() >= 5 && equalsIgnoreCase(property.value.substr(0, 5), "data:"));
}

// A quoted-printable value whose line ends in "=" goes on at the start of the next line.
bool endsInSoftLineBreak(std::string_view line) {
  if (!line.ends_with('=')) {
    return false;
  }
  const std::optional<Property> property = parseLine(line);
  return property && isQuotedPrintable(*property);
}

// Physical lines joined back into content lines: a line that starts with a blank or a tab
// continues the one before without that character; after a soft line break the next line
// continues it whole, the "=" dropped.
std::vector<std::string> unfoldedLines(std::string_view text) {
  std::vector<std::string> lines;
  bool softLineBreak = false;
  std::size_t position = 0;
  while (position < text.size()) {
    std::size_t end = text.find_first_of("\r\n", position);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    std::string_view line = text.substr(position, end - position);
    position = end;
    if (position < text.size() && text[position] == '\r') {
      ++position;
    }
    if (position < text.size() && text[position] == '\n') {
      ++position;
    }
    if (softLineBreak) {
      lines.back().pop_back();
      lines.back().append(line);
    } else if (!line.empty() && (line.front() == ' ' || line.front() == '\t') && !lines.empty()) {
      lines.back().append(line.substr(1));
    } else if (!line.empty()) {
      lines.emplace_back(line);
    } else {
      continue;
    }
    softLineBreak = endsInSoftLineBreak(lines.back());
  }
  return lines;
}

// A value as UTF-8 text, its escapes still in it: quoted-printable decoded, and its bytes read
// in its CHARSET. A file read by its byte-order mark is text already, so there only the bytes a
// quoted-printable value gives take the CHARSET. A character set Qt does not know leaves the
// bytes as they are.
std::string valueText(const Property& property, bool fileIsText) {
  const bool quotedPrintable = isQuotedPrintable(property);
  std::string bytes =
      quotedPrintable ? decodeQuotedPrintable(property.value) : std::string(property.value);
  if (quotedPrintable || !fileIsText) {
    if (std::optional<std::string> charset = parameterValue(property, "CHARSET")) {
      if (std::optional<std::string> text = toUtf8(bytes, *charset)) {
        return std::move(*text);
      }
    }
  }
  return bytes;
}

// Resolves the escapes of a value: \\ \, \; \: and \n or \N for a line feed. Any other
// backslash stays as it is. A Mac's address book escapes the colon in X-ABUID.
std::string decode(std::string_view value) {
  std::string decoded;
  decoded.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c != '\\' || i + 1 == value.size()) {
      decoded += c;
      continue;
    }
    const char next = value[i + 1];
    if (next == '\\' || next == ',' || next == ';' || next == ':') {
      decoded += next;
      ++i;
    } else if (next == 'n' || next == 'N') {
      decoded += '\n';
      ++i;
    } else {
      decoded += c;
    }
  }
  return decoded;
}

// The components of a structured value, split at each semicolon that is not escaped.
std::vector<std::string> components(std::string_view value) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\') {
      ++i;
    } else if (value[i] == ';') {
      parts.push_back(decode(value.substr(start, i - start)));
      start = i + 1;
    }
  }
  parts.push_back(decode(value.substr(start)));
  return parts;
}

bool namesVCard(const Property& property) {
  return equalsIgnoreCase(trim(property.value), "VCARD");
}

// A vCard 4.0 UID is often a URN; the identifier is the UUID it names.
std::string withoutUuidUrn(std::string uid) {
  constexpr std::string_view kUrn = "urn:uuid:";
  if (uid.size() >= kUrn.size() &&
      equalsIgnoreCase(std::string_view(uid).substr(0, kUrn.size()), kUrn)) {
    uid.erase(0, kUrn.size());
  }
  return uid;
}

// A card being read, until its END tells whether it is complete.
struct OpenCard {
  VCard card;
  std::string abUid;  // the first non-empty X-ABUID
  std::string uid;    // the first non-empty UID
  bool hasName = false;

  // The Mac's own identifier when the card carries one, the UID otherwise.
  std::string identifier() const { return abUid.empty() ? withoutUuidUrn(uid) : abUid; }
};

}  // namespace

std::vector<VCard> readVCards(std::string_view bytes) {
  const FileText file = readByByteOrderMark(bytes);
  std::vector<VCard> cards;
  std::optional<OpenCard> open;
  for (const std::string& line : unfoldedLines(file.utf8)) {
    std::optional<Property> property = parseLine(line);
    if (!property) {
      continue;
    }
    if (property->name == "BEGIN" && namesVCard(*property)) {
      open.emplace();  // a card still open here had no END: dropped
      continue;
    }
    if (!open) {
      continue;
    }
    if (property->name == "END" && namesVCard(*property)) {
      open->card.person.uniqueId = open->identifier();
      if (!open->card.person.uniqueId.empty()) {
        cards.push_back(std::move(open->card));
      }
      open.reset();
      continue;
    }
    // Neither the card's structure nor inline binary data (a photo) is a value of the person.
    if (property->name == "VERSION" || property->name == "BEGIN" || property->name == "END" ||
        isInlineBinary(*property)) {
      continue;
    }
    const std::string text = valueText(*property, file.marked);
    if (property->name == "X-ABUID" && open->abUid.empty()) {
      open->abUid = decode(text);
    } else if (property->name == "UID" && open->uid.empty()) {
      open->uid = decode(text);
    } else if (property->name == "N" && !open->hasName) {
      std::vector<std::string> parts = components(text);
      open->card.person.lastName = parts[0];
      open->card.person.firstName = parts.size() > 1 ? parts[1] : std::string();
      open->hasName = true;
    }
    open->card.searchValues.push_back(decode(text));
  }
  return cards;
}

}  // namespace vt
