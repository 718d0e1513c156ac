/*
 * Resolves the user's standard folders on Linux. Home comes from $HOME or the password database,
 * and the XDG configuration and data folders come from their variables, with defaults under home.
 * Documents come through Qt, and resources are found relative to the running executable. Every
 * default path is built on home(), so a missing home folder raises an AbsentObjectError from each
 * of them. Only preferences() creates its folder.
 */
#include "platform/Folders.h"

#include <pwd.h>
#include <unistd.h>

#include <QStandardPaths>
#include <cstdlib>
#include <system_error>

#include "platform/Errors.h"

namespace vt::Folders {

namespace {

// An XDG variable counts only when it holds an absolute path; otherwise the default applies.
std::filesystem::path xdgFolder(const char* variable, const std::filesystem::path& fallback) {
  // An empty value counts as unset. A relative value such as "cfg" is ignored rather than resolved
  // against the working folder.
  const char* value = std::getenv(variable);
  if (value != nullptr && *value != '\0') {
    std::filesystem::path path(value);
    if (path.is_absolute()) {
      return path;
    }
  }
  return home() / fallback;
}

}  // namespace

std::filesystem::path home() {
  const char* value = std::getenv("HOME");
  if (value != nullptr && *value != '\0') {
    return value;
  }
  // This is reached only when HOME is unset or empty; the password entry of the current user id
  // supplies the home folder instead.
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  throw AbsentObjectError("There is no home folder (HOME is not set)");
}

std::filesystem::path preferences() {
  std::filesystem::path folder = xdgFolder("XDG_CONFIG_HOME", ".config");
  std::error_code ignored;
  // Errors are swallowed, so the path is returned whether or not the folder could be made. The
  // mode is set only when create_directories reports that it made the folder, so an existing
  // folder keeps its mode, and only the last folder gets owner-only access.
  if (!std::filesystem::exists(folder, ignored) &&
      std::filesystem::create_directories(folder, ignored)) {
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ignored);
  }
  return folder;
}

std::filesystem::path applicationData() {
  return xdgFolder("XDG_DATA_HOME", ".local/share");
}

std::filesystem::path documents() {
  const QString location = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (location.isEmpty()) {
    return home() / "Documents";
  }
  return std::filesystem::path(location.toStdString());
}

std::filesystem::path resources() {
  std::error_code error;
  // /proc/self/exe names the running executable, so /opt/vt/bin/vt gives /opt/vt/Resources. When
  // the link cannot be read, the relative "Resources" resolves against the working folder.
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    return std::filesystem::path("Resources");
  }
  return executable.parent_path().parent_path() / "Resources";
}

}  // namespace vt::Folders
