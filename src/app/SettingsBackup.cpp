#include "app/SettingsBackup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vt {

namespace {

// More backups than anyone keeps; past this the move gives up rather than search for ever.
constexpr int kMostBackups = 1000;

std::filesystem::path backupName(const std::filesystem::path& file, int number) {
  std::string name = file.string() + ".bak";
  if (number > 1) {
    name += "." + std::to_string(number);
  }
  return name;
}

// Renames `from` to `to` unless `to` exists; 0 or an errno value (EEXIST when `to` exists).
int renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS) {
    return errno;
  }
  // A file system that cannot rename without replacing: a new link fails on an existing name
  // just the same, and the old name then goes.
  if (::link(from.c_str(), to.c_str()) != 0) {
    return errno;
  }
  if (::unlink(from.c_str()) != 0) {
    const int error = errno;
    ::unlink(to.c_str());
    return error;
  }
  return 0;
}

}  // namespace

MovedAside moveAside(const std::filesystem::path& file) {
  for (int number = 1; number <= kMostBackups; ++number) {
    const std::filesystem::path backup = backupName(file, number);
    const int error = renameWithoutReplacing(file, backup);
    if (error == 0) {
      return {backup, {}};
    }
    if (error != EEXIST) {
      return {std::nullopt, std::strerror(error)};
    }
  }
  return {std::nullopt, "every name from " + backupName(file, 1).string() + " to " +
                            backupName(file, kMostBackups).string() + " is taken"};
}

}  // namespace vt
