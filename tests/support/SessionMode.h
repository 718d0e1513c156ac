#pragma once

#include <ostream>
#include <string>

namespace vt::test {

// A session mode of a connection to the server: what is added to the server's default sql_mode.
struct SessionMode {
  const char* name;
  std::string addedModes;
};

// Names the mode in gtest's messages.
inline void PrintTo(const SessionMode& mode, std::ostream* out) {
  *out << mode.name;
}

// The statement that puts a session into the server's default sql_mode plus the added modes.
inline std::string sessionModeStatement(const std::string& addedModes) {
  return "SET SESSION sql_mode=CONCAT(@@sql_mode, '" + addedModes + "')";
}

}  // namespace vt::test
