#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace vt::test {

// A fresh temporary folder, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& child) const { return path_ / child; }

  // Writes a file below the folder (creating its parents) and returns its path.
  std::filesystem::path write(const std::string& relative, const std::string& bytes) const;

 private:
  std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& file);

// The file's permission bits (as 0644); a file that cannot be read fails the test.
unsigned permissions(const std::filesystem::path& file);

// Every entry below the folder, by its path relative to the folder, with the bytes of each file
// (a folder's read as empty): two listings compare equal when nothing below it changed.
std::map<std::string, std::string> everythingBelow(const std::filesystem::path& folder);

}  // namespace vt::test
