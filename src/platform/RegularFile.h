#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vt {

// A whole file as read, or why it could not be read.
struct FileRead {
  std::optional<std::string> bytes;
  // In the system's words ("Permission denied"), or "not a regular file".
  std::string failure;
};

// Reads a regular file (or one a symbolic link leads to) whole. Nothing else is read: a pipe
// would wait for a writer, and a device is no file of bytes. The kind is checked before the file
// is opened, and again on the open file, which is opened without waiting in case a pipe took its
// place in between.
FileRead readRegularFile(const std::filesystem::path& file);

}  // namespace vt
