#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/Errors.h"

namespace vt {

namespace {

namespace fs = std::filesystem;

// As many links as the system follows in one path before it gives up (ELOOP).
constexpr int kMostLinks = 40;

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

WriteOutcome failedWith(int error) {
  return WriteOutcome::failed(std::system_category().message(error));
}

// The failure of the system call that has just failed, in the system's words.
WriteOutcome lastCallFailed() {
  return failedWith(errno);
}

// The mode of a new file under the process's file-creation mask.
mode_t usualMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// Where a chain of symbolic links at `file` ends: the file that a write through them replaces.
// A link's relative target is relative to the link's own folder. 0 or the errno of the failure.
int followLinks(fs::path& file) {
  for (int links = 0; links <= kMostLinks; ++links) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(file, error))) {
      return 0;  // also when the name leads nowhere: the write reports why
    }
    const fs::path target = fs::read_symlink(file, error);
    if (error) {
      return error.value();
    }
    file = target.is_absolute() ? target : file.parent_path() / target;
  }
  return ELOOP;
}

// Why what stands at the name may not be replaced, before anything is written: a folder, or a
// pipe or a device whose readers expect something else. Nothing when it may: a regular file, a
// symbolic link that is not written through (the new file takes its place), or nothing at all.
std::optional<WriteOutcome> irreplaceable(const fs::path& file) {
  struct stat status {};
  if (::lstat(file.c_str(), &status) != 0 || S_ISREG(status.st_mode) || S_ISLNK(status.st_mode)) {
    return std::nullopt;
  }
  if (S_ISDIR(status.st_mode)) {
    return failedWith(EISDIR);
  }
  return WriteOutcome::failed("it is not a regular file");
}

}  // namespace

// Buffers what is written and passes it on to the file; remembers the first failure.
class AtomicFile::Buffer : public std::streambuf {
 public:
  explicit Buffer(int fd) : fd_(fd), space_(kSize) { setp(space_.data(), space_.data() + kSize); }

  // The errno of the first write that failed; 0 while every write went through.
  int failure() const { return failure_; }
  // Nothing more reaches the file, whose descriptor is about to close.
  void seal() {
    if (failure_ == 0) {
      failure_ = EBADF;
    }
  }

 protected:
  int_type overflow(int_type c) override {
    if (!flush()) {
      return traits_type::eof();
    }
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return flush() ? 0 : -1; }

 private:
  static constexpr std::size_t kSize = 64 * 1024;

  bool flush() {
    if (failure_ != 0) {
      return false;
    }
    if (!writeAll(fd_, std::string_view(pbase(), static_cast<std::size_t>(pptr() - pbase())))) {
      failure_ = errno != 0 ? errno : EIO;
      return false;
    }
    setp(space_.data(), space_.data() + kSize);
    return true;
  }

  int fd_;
  std::vector<char> space_;
  int failure_ = 0;
};

AtomicFile::AtomicFile(const fs::path& file, AtomicWrite how)
    : target_(file), how_(how), opened_(WriteOutcome::written()) {
  if (how_.throughLinks) {
    if (const int error = followLinks(target_); error != 0) {
      opened_ = failedWith(error);
      return;
    }
  }
  if (std::optional<WriteOutcome> refused = irreplaceable(target_)) {
    opened_ = std::move(*refused);
    return;
  }
  fs::path folder = target_.parent_path();
  if (folder.empty()) {
    folder = ".";
  }
  std::string pattern = (folder / ("." + target_.filename().string() + ".XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');

  fd_ = FileDescriptor(::mkostemp(name.data(), O_CLOEXEC));
  if (!fd_.valid()) {
    opened_ = lastCallFailed();
    return;
  }
  temporary_ = name.data();
  const mode_t mode = how_.ownerOnly ? (S_IRUSR | S_IWUSR) : usualMode();
  if (::fchmod(fd_.get(), mode) != 0) {
    opened_ = lastCallFailed();
    return;
  }
  buffer_ = std::make_unique<Buffer>(fd_.get());
}

AtomicFile::~AtomicFile() {
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
  }
}

std::streambuf& AtomicFile::buffer() {
  return *require(buffer_, "The new version of " + target_.string() + " is not open");
}

WriteOutcome AtomicFile::commit() {
  if (!opened_ || !buffer_) {
    return opened_;
  }
  const int bufferFailure = buffer_->pubsync() != 0 ? buffer_->failure() : 0;
  buffer_->seal();
  if (bufferFailure != 0) {
    return failedWith(bufferFailure);
  }
  if ((how_.durable && ::fsync(fd_.get()) != 0) || !fd_.close()) {
    return lastCallFailed();
  }
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    return lastCallFailed();
  }
  temporary_.clear();

  if (how_.durable) {
    // Make the rename itself durable; the file is in place already, so a failure here is no
    // error.
    fs::path folder = target_.parent_path();
    FileDescriptor folderFd(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.valid()) {
      ::fsync(folderFd.get());
    }
  }
  return WriteOutcome::written();
}

WriteOutcome writeFileAtomically(const fs::path& file, std::string_view bytes, AtomicWrite how) {
  AtomicFile replacement(file, how);
  if (!replacement.opened()) {
    return replacement.opened();
  }
  replacement.buffer().sputn(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return replacement.commit();
}

}  // namespace vt
