#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "support/TempDir.h"

namespace vt::test {

// Files exchanged with a property-list implementation that no one here wrote: Python's plistlib.

// Runs the Python script, written into the folder, with the arguments; gives what it printed,
// error output included.
std::string runPython(const TempDir& dir, const std::string& script,
                      std::initializer_list<std::filesystem::path> arguments);

// What plistlib reads from the file, printed as JSON: data as "<data>" and its base64, a date as
// "<date>" and its text, a real as a number. When plistlib cannot read the file, its error.
std::string plistlibJson(const TempDir& dir, const std::filesystem::path& file);

// What plistlib makes of a file read as an XML property list (the format named, since plistlib
// would tell it by the first bytes alone): the value, printed as plistlibJson prints it, or why it
// refuses the file.
struct PlistlibReading {
  bool refused = false;
  std::string why;  // when refused
  QJsonValue value;
};
PlistlibReading plistlibReading(const TempDir& dir, const std::filesystem::path& file);

// The JSON object that the text holds; a text that holds none fails the test.
QJsonObject jsonObject(const std::string& text);

}  // namespace vt::test
