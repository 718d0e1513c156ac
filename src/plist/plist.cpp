#include "plist/plist.h"

#include <sstream>

#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "platform/RegularFile.h"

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

  std::istringstream in(std::move(*read.bytes));
  vt::LineReader lines(in);
  std::string line;
  while (lines.hasLines() && line != "<dict>") {
    line = lines.nextLine();
    headers.push_back(line);
  }
  if (line != "<dict>") {
    startUnreadable("Not a plist file");
    return;
  }
  try {
    root->Load(&lines, "root", false, nullptr, this, true);
  } catch (const vt::TooDeeplyNestedError& tooDeep) {
    startUnreadable(absolutePathText(toRead) + " cannot be read: " + tooDeep.what());
    return;
  }
  if (!root->endTagRead()) {
    // Cut short: what was read is only part of the settings.
    startUnreadable(absolutePathText(toRead) +
                    " cannot be read: it ends before its root dictionary is closed");
  }
}

void plist::Save() {
  const std::filesystem::path& file = *vt::require(savePath, "property-list file");
  std::ostringstream text;
  for (const std::string& header : headers) {
    text << header << "\n";
  }
  vt::require(root, "property-list root")->Write(text, 1);
  text << "</dict>\n</plist>\n";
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
