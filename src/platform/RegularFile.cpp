/*
 * Reads a whole regular file through POSIX calls and returns either the bytes or the system's
 * message for the call that failed. The file's kind is checked twice, once by stat on the path and
 * again by fstat on the descriptor that FileDescriptor holds.
 */
#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/FileDescriptor.h"

namespace vt {

namespace {

constexpr const char* kNotARegularFile = "not a regular file";

FileRead failedWith(std::string failure) {
  return {std::nullopt, std::move(failure)};
}

// This must run right after the failing call, before anything else can overwrite errno.
FileRead lastCallFailed() {
  return failedWith(std::system_category().message(errno));
}

}  // namespace

FileRead readRegularFile(const std::filesystem::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) {
    return lastCallFailed();
  }
  if (!S_ISREG(status.st_mode)) {
    return failedWith(kNotARegularFile);
  }
  // O_NONBLOCK keeps open from waiting if a FIFO replaced the file after stat, and O_NOCTTY keeps
  // a terminal from becoming the controlling one.
  FileDescriptor in(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!in.valid() || ::fstat(in.get(), &status) != 0) {
    return lastCallFailed();
  }
  if (!S_ISREG(status.st_mode)) {
    return failedWith(kNotARegularFile);
  }
  std::string bytes;
  char buffer[64 * 1024];
  // Reads in 64 KiB chunks until read returns 0 at end of file, retrying a read cut short by a
  // signal (EINTR). An empty file gives an empty string, not a failure.
  for (;;) {
    const ssize_t count = ::read(in.get(), buffer, sizeof buffer);
    if (count == 0) {
      return {std::move(bytes), {}};
    }
    if (count > 0) {
      bytes.append(buffer, static_cast<std::size_t>(count));
    } else if (errno != EINTR) {
      return lastCallFailed();
    }
  }
}

}  // namespace vt
