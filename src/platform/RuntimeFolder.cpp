#include "platform/RuntimeFolder.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace vt {

RuntimeFolder::RuntimeFolder() {
  const char* named = std::getenv("XDG_RUNTIME_DIR");
  if (named != nullptr && *named != '\0') {
    return;
  }
  const char* temporary = std::getenv("TMPDIR");
  std::string pattern = (temporary != nullptr && *temporary != '\0' ? temporary : "/tmp");
  pattern += "/vellumtide-runtime-XXXXXX";
  // mkdtemp makes the folder with mode 0700, as the toolkit requires of a runtime folder.
  if (::mkdtemp(pattern.data()) == nullptr) {
    return;
  }
  made_ = pattern;
  ::setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
}

RuntimeFolder::~RuntimeFolder() {
  if (made_) {
    std::error_code ignored;
    std::filesystem::remove_all(*made_, ignored);
    ::unsetenv("XDG_RUNTIME_DIR");
  }
}

}  // namespace vt
