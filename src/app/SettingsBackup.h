#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vt {

// Where moveAside put a file, or why it could not.
struct MovedAside {
  std::optional<std::filesystem::path> backup;  // set when the file was moved
  std::string failure;                          // the reason when it was not
};

// Moves a file out of the way, into the same folder: to "<file>.bak", or "<file>.bak.2",
// "<file>.bak.3", ... when that name is taken. An existing file is never replaced, even when
// another process takes a name at the same moment.
MovedAside moveAside(const std::filesystem::path& file);

}  // namespace vt
