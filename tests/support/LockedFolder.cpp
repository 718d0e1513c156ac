#include "support/LockedFolder.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace vt::test {

namespace {

// Sets or clears the folder's immutable flag; false when the file system or the caller cannot.
bool setImmutable(const std::filesystem::path& folder, bool immutable) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    // Only the immutable bit changes; every other flag read from the folder is written back as it
    // was.
    flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
}

}  // namespace

LockedFolder::LockedFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
  namespace fs = std::filesystem;
  fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec,
                  fs::perm_options::replace);
  if (::geteuid() == 0) {
    // The result is not checked here; holds() shows whether the lock took effect.
    setImmutable(folder_, true);
  }
  locked_ = true;
}

LockedFolder::~LockedFolder() {
  unlock();
}

bool LockedFolder::holds() const {
  const std::filesystem::path probe = folder_ / ".probe";
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    // A failure to create the probe counts as holding, whatever its errno.
    return true;
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return false;
}

int LockedFolder::creationError() {
  return ::geteuid() == 0 ? EPERM : EACCES;
}

void LockedFolder::unlock() {
  if (!locked_) {
    return;
  }
  // The flag goes first, because while it is set even root cannot change the folder's permissions.
  if (::geteuid() == 0) {
    setImmutable(folder_, false);
  }
  // The owner gets read, write and execute back, whatever mode the folder had before it was
  // locked.
  std::filesystem::permissions(folder_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  locked_ = false;
}

}  // namespace vt::test
