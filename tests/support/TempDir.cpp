/*
 * Each TempDir owns a fresh uniquely named folder under the system temporary directory and deletes
 * it with all of its contents when destroyed. Helper functions let tests write files into it and
 * read back file contents, permission bits and whole trees.
 */
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace vt::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vt-test.XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in place, so it needs a writable null-terminated buffer, not
  // pattern.c_str().
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    throw std::runtime_error("cannot create a temporary folder");
  }
  path_ = buffer.data();
}

TempDir::~TempDir() {
  // The error_code overload keeps the destructor from throwing.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::write(const std::string& relative, const std::string& bytes) const {
  std::filesystem::path file = path_ / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
  return file;
}

std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

unsigned permissions(const std::filesystem::path& file) {
  struct stat status {};
  EXPECT_EQ(::stat(file.c_str(), &status), 0);
  // Keeps the permission bits together with setuid, setgid and sticky: a mode of 0100644 gives
  // 0644. A failed stat is recorded, and the zeroed mode is returned.
  return status.st_mode & 07777;
}

std::map<std::string, std::string> everythingBelow(const std::filesystem::path& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    // Folders map to empty text, as empty files do.
    entries[std::filesystem::relative(entry.path(), folder).string()] =
        entry.is_regular_file() ? readFile(entry.path()) : "";
  }
  return entries;
}

}  // namespace vt::test
