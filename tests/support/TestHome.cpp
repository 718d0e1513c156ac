/*
 * Points HOME and the four XDG folder variables at a home below the object's temporary folder,
 * replacing any values already set.
 */
#include "support/TestHome.h"

#include <cstdlib>
#include <filesystem>

namespace vt::test {

TestHome::TestHome() {
  const std::filesystem::path home = dir_ / "home";
  const std::pair<const char*, std::filesystem::path> variables[] = {
      {"HOME", home},
      {"XDG_CONFIG_HOME", home / ".config"},
      {"XDG_DATA_HOME", home / ".local/share"},
      {"XDG_CACHE_HOME", home / ".cache"},
      {"XDG_STATE_HOME", home / ".local/state"},
  };
  // Only the home itself is created here; the XDG folders below it are left to whatever writes
  // there first.
  std::filesystem::create_directories(home);
  for (const auto& [name, value] : variables) {
    ::setenv(name, value.c_str(), 1);
  }
}

}  // namespace vt::test
