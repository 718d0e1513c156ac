#include "plist/plist.h"

#include <fstream>
#include <sstream>

#include "platform/Errors.h"
#include "platform/AtomicFile.h"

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

void plist::Load(const std::filesystem::path& file, const std::filesystem::path& fallback) {
  root = std::make_unique<plistDict>();
  savePath = requirePath(file);
  std::error_code ignored;
  const std::filesystem::path toRead =
      std::filesystem::exists(file, ignored) ? file : requirePath(fallback);

  if (!std::filesystem::exists(toRead, ignored)) {
    fail(absolutePathText(toRead) + " does not exist");
    appendDefaultHeaders();
    root->Load(nullptr, "root", false, nullptr, this, false);
    return;
  }

  std::ifstream in;
  if (!std::filesystem::is_directory(toRead, ignored)) {
    in.open(toRead, std::ios::binary);
  }
  if (!in.is_open()) {
    // Treated like a missing file, so that a save still writes a file that can be read back.
    fail(absolutePathText(toRead) + " could not be opened");
    appendDefaultHeaders();
    root->Load(nullptr, "root", false, nullptr, this, false);
    return;
  }

  vt::LineReader lines(in);
  std::string line;
  while (lines.hasLines() && line != "<dict>") {
    line = lines.nextLine();
    headers.push_back(line);
  }
  if (line != "<dict>") {
    fail("Not a plist file");
    root->Load(nullptr, "root", false, nullptr, this, false);
    return;
  }
  root->Load(&lines, "root", false, nullptr, this, true);
}

void plist::Save() {
  const std::filesystem::path& file = *vt::require(savePath, "property-list file");
  std::ostringstream text;
  for (const std::string& header : headers) {
    text << header << "\n";
  }
  vt::require(root, "property-list root")->Write(text, 1);
  text << "</dict>\n</plist>\n";
  if (!vt::writeFileAtomically(file, text.str())) {
    fail("Could not open file for saving");
  }
}
