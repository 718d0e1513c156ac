#include "plist/plist.h"

#include <algorithm>
#include <sstream>
#include <string_view>

#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "platform/RegularFile.h"
#include "plist/PlistXmlReader.h"
#include "plist/XmlText.h"

namespace {

std::filesystem::path requirePath(const std::filesystem::path& file) {
  if (file.empty()) {
    throw vt::AbsentObjectError("property-list file");
  }
  return file;
}

std::string absolutePathText(const std::filesystem::path& file) {
  std::error_code ignored;
  std::filesystem::path absolute = std::filesystem::absolute(file, ignored);
  return (absolute.empty() ? file : absolute).lexically_normal().string();
}

// Carriage returns and CR LF pairs become line feeds, as XML reads them.
std::string withLineFeeds(std::string_view text) {
  std::string normalized;
  normalized.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      normalized += text[i];
      continue;
    }
    normalized += '\n';
    if (i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
    }
  }
  return normalized;
}

// Splits the text at its line ends; a last line end ends the last line and begins none.
void appendLines(std::vector<std::string>& lines, std::string_view fileText) {
  const std::string text = withLineFeeds(fileText);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// Reads up to the start tag of the root dictionary: the document's element, or the one element
// of its <plist> element (`insidePlist` tells which). Nothing when the document has another root
// (an array, a string), is no XML at all or ends first.
std::optional<vt::XmlToken> rootDictionary(vt::PlistXmlReader& in, bool& insidePlist) {
  try {
    vt::XmlToken token = in.next();
    insidePlist = token.kind == vt::XmlToken::Kind::StartTag && token.name == "plist";
    if (insidePlist) {
      do {
        token = in.next();
      } while (token.kind == vt::XmlToken::Kind::Text && vt::isXmlSpace(token.text));
    }
    if (token.kind == vt::XmlToken::Kind::StartTag && token.name == "dict") {
      return token;
    }
  } catch (const vt::MalformedPlistError&) {
  }
  return std::nullopt;
}

// After the root dictionary only the end of <plist> may follow: another element, or text, would
// be a second root that no save keeps.
void expectNothingMore(vt::PlistXmlReader& in) {
  for (vt::XmlToken token = in.next(); token.kind != vt::XmlToken::Kind::End; token = in.next()) {
    if (token.kind == vt::XmlToken::Kind::StartTag ||
        (token.kind == vt::XmlToken::Kind::Text && !vt::isXmlSpace(token.text))) {
      in.fail("something more than one dictionary in the property list");
    }
  }
}

}  // namespace

plist::plist(const std::filesystem::path& file, const std::filesystem::path& fallback) {
  Load(file, fallback);
}

plist::plist(const std::filesystem::path& file) : plist(file, file) {}

void plist::fail(const std::string& message) {
  error = true;
  errorMessage = message;
}

void plist::appendDefaultHeaders() {
  headers.push_back(R"(<?xml version="1.0" encoding="UTF-8"?>)");
  headers.push_back(R"(<!DOCTYPE plist PUBLIC "-//Apple Computer//DTD PLIST 1.0//EN" )"
                    R"("http://www.apple.com/DTDs/PropertyList-1.0.dtd">)");
  headers.push_back(R"(<plist version="1.0">)");
  headers.push_back("<dict>");
}

// A document with the default header lines and an empty root, as for a file that is not there.
void plist::startEmpty(const std::string& message) {
  fail(message);
  appendDefaultHeaders();
  root->Load(nullptr, "root", false, nullptr, this, false);
}

// A file that is there but could not be opened: an empty root, as for a missing file, and a mark
// that keeps the file from being saved over.
void plist::startUnopened(const std::string& message, const std::string& why) {
  startEmpty(message);
  openFailure_ = why;
}

// An empty root in place of whatever was read, and a mark that keeps the file from being saved
// over.
void plist::startUnreadable(const std::string& message) {
  fail(message);
  unreadable_ = true;
  root = std::make_unique<plistDict>();
  root->Load(nullptr, "root", false, nullptr, this, false);
}

void plist::Load(const std::filesystem::path& file, const std::filesystem::path& fallback) {
  root = std::make_unique<plistDict>();
  unreadable_ = false;
  rootInsidePlist_ = true;
  openFailure_.clear();
  knownBytes_.reset();
  savePath = requirePath(file);
  std::error_code ignored;
  const std::filesystem::path toRead =
      std::filesystem::exists(file, ignored) ? file : requirePath(fallback);

  if (!std::filesystem::exists(toRead, ignored)) {
    startEmpty(absolutePathText(toRead) + " does not exist");
    return;
  }

  vt::FileRead read = vt::readRegularFile(toRead);
  if (!read.bytes) {
    startUnopened(absolutePathText(toRead) + " could not be opened", read.failure);
    return;
  }
  if (toRead == file) {
    knownBytes_ = *read.bytes;
  }
  if (read.bytes->empty()) {
    // Nothing to lose: an empty file is a document not yet written.
    startEmpty(absolutePathText(toRead) + " is empty");
    return;
  }

  vt::PlistXmlReader in(*read.bytes);
  const std::optional<vt::XmlToken> rootTag = rootDictionary(in, rootInsidePlist_);
  if (!rootTag) {
    rootInsidePlist_ = true;
    appendLines(headers, *read.bytes);
    startUnreadable("Not a plist file");
    return;
  }
  // Everything before the root's entries is written back as it stands; a root written
  // "<dict/>" is opened so that the entries can follow.
  appendLines(headers, rootTag->selfClosing ? in.textBefore(rootTag->begin) + "<dict>"
                                            : in.textBefore(rootTag->end));
  const std::string cannotBeRead = absolutePathText(toRead) + " cannot be read: ";
  try {
    root->Load(&in, "root", false, nullptr, this, true);
    if (!root->endTagRead()) {
      // Cut short: what was read is only part of the settings.
      startUnreadable(cannotBeRead + "it ends before its root dictionary is closed");
      return;
    }
    expectNothingMore(in);
    if (in.cutShort()) {
      // The dictionary is whole, but XML takes no file whose root element never closes.
      startUnreadable(cannotBeRead + "it ends before its <plist> element is closed");
    }
  } catch (const vt::TooDeeplyNestedError& tooDeep) {
    startUnreadable(cannotBeRead + tooDeep.what());
  } catch (const vt::MalformedPlistError& malformed) {
    startUnreadable(cannotBeRead + malformed.what());
  }
}

void plist::Save() {
  const std::filesystem::path& file = *vt::require(savePath, "property-list file");
  std::ostringstream text;
  for (const std::string& header : headers) {
    text << header << "\n";
  }
  vt::require(root, "property-list root")->Write(text, 1);
  // A bare root dictionary stays one: no end tag of an element that was never opened.
  text << (rootInsidePlist_ ? "</dict>\n</plist>\n" : "</dict>\n");
  std::string bytes = std::move(text).str();
  // A settings file that is a link into another folder (a dotfiles repository) stays a link.
  lastSave_ = vt::writeFileAtomically(file, bytes, {.throughLinks = true});
  if (!lastSave_) {
    // The message is the settings format's own, whatever the reason; saveFailure() tells why.
    fail("Could not open file for saving");
    return;
  }
  knownBytes_ = std::move(bytes);
}

bool plist::changedOnDisk() const {
  const std::filesystem::path& file = *vt::require(savePath, "property-list file");
  std::error_code ignored;
  if (!std::filesystem::exists(file, ignored)) {
    return knownBytes_.has_value();
  }
  const vt::FileRead now = vt::readRegularFile(file);
  return !now.bytes || now.bytes != knownBytes_;
}
