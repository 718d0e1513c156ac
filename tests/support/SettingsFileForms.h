#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace vt::test {

// Settings files in many forms, valid and not, each with what a property-list reader that no one
// here wrote (Python's plistlib) makes of it: the settings-file reader must read the same
// dictionary or refuse the same file, but for the few files that it refuses on purpose.
struct SettingsFileForm {
  enum class Verdict {
    Reads,    // plistlib reads a dictionary: the program reads the same values
    Refused,  // plistlib refuses the file, or reads no dictionary: the program moves it aside
    RefusedThoughPlistlibReads,  // the program refuses it on purpose (README lists these)
  };

  std::string name;   // a test name: letters and digits only
  std::string bytes;  // the whole file
  Verdict verdict;
};

// A form by its name in test output.
inline void PrintTo(const SettingsFileForm& form, std::ostream* out) {
  *out << form.name;
}

const std::vector<SettingsFileForm>& settingsFileForms();

// The forms that the program must move aside.
std::vector<SettingsFileForm> unreadableSettingsFileForms();

}  // namespace vt::test
