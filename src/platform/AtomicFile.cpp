#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/FileDescriptor.h"

namespace vt {

namespace {

// Removes the temporary file unless it has been renamed into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  ~TemporaryFile() {
    if (!path_.empty()) {
      ::unlink(path_.c_str());
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::string& path() const { return path_; }
  void keep() { path_.clear(); }

 private:
  std::string path_;
};

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The failure of the system call that has just failed, in the system's words.
WriteOutcome lastCallFailed() {
  return WriteOutcome::failed(std::system_category().message(errno));
}

// The mode of a new file under the process's file-creation mask.
mode_t usualMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

WriteOutcome writeFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                                 AtomicWrite how) {
  std::filesystem::path folder = file.parent_path();
  if (folder.empty()) {
    folder = ".";
  }
  std::string pattern = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');

  FileDescriptor fd(::mkostemp(name.data(), O_CLOEXEC));
  if (fd.get() < 0) {
    return lastCallFailed();
  }
  TemporaryFile temporary(name.data());
  const mode_t mode = how.ownerOnly ? (S_IRUSR | S_IWUSR) : usualMode();
  if (::fchmod(fd.get(), mode) != 0 || !writeAll(fd.get(), bytes) ||
      (how.durable && ::fsync(fd.get()) != 0) || !fd.close()) {
    return lastCallFailed();
  }
  if (std::rename(temporary.path().c_str(), file.c_str()) != 0) {
    return lastCallFailed();
  }
  temporary.keep();

  if (!how.durable) {
    return WriteOutcome::written();
  }
  // Make the rename itself durable; the file is in place already, so a failure here is no error.
  FileDescriptor folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folderFd.get() >= 0) {
    ::fsync(folderFd.get());
  }
  return WriteOutcome::written();
}

}  // namespace vt
