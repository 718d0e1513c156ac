#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string_view>

#include "platform/Errors.h"
#include "records/MediaItem.h"
#include "records/modMain.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kCoverImageStatement =
    "SELECT ZCOMPRESSEDIMAGEDATA FROM ZLAZYCOVERIMAGEDATA WHERE ZCOVERIMAGE=?";

// A child of a folder must stay in that folder: a name that is empty, "." or "..", or that holds
// a slash or NUL names no child (it comes from the store or the record, not from the user).
fs::path childOf(const fs::path& folder, std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    throw vt::AbsentObjectError("No file or folder can be named \"" + std::string(name) + "\" in " +
                                folder.string());
  }
  return folder / std::string(name);
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { close(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  int get() const { return fd_; }
  bool close() {
    if (fd_ < 0) {
      return true;
    }
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return closed;
  }

 private:
  int fd_;
};

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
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

// Replaces the file with exactly these bytes, or leaves it as it was. The bytes go to a new file
// beside it that then takes its place, so no reader ever sees a mix of old and new bytes and a
// failed write keeps the old image. A target that cannot be written is skipped quietly.
void replaceFile(const fs::path& file, std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  fs::path temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 8; ++attempt) {
    temporary = file.parent_path() / ("." + file.filename().string() + ".part-" +
                                      std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) {
      break;
    }
  }
  FileDescriptor out(fd);
  if (!out.isOpen()) {
    return;
  }
  const bool written = writeAll(out.get(), bytes);
  if (!out.close() || !written || ::rename(temporary.c_str(), file.c_str()) != 0) {
    ::unlink(temporary.c_str());
  }
}

}  // namespace

void MediaItem::CopyImage() {
  copyCoverImageTo(std::to_string(ID) + ".jpg");
}

void MediaItem::CopyImageUUID() {
  copyCoverImageTo(uuid + ".jpg");
}

void MediaItem::copyCoverImageTo(const std::string& fileName) const {
  vt::StoreConnection& store =
      *vt::require(modMain::deliciousSQLLiteDB, "There is no library store connection");
  auto result = store.Select(kCoverImageStatement, {CoverImage});
  if (!result || result->rowCount() == 0) {
    return;
  }
  const std::string bytes = result->text("ZCOMPRESSEDIMAGEDATA");
  if (bytes.empty()) {
    return;
  }

  const fs::path& imageFolder =
      vt::require(modMain::ImageExportDir, "No image folder is set").value();
  const fs::path typeFolder = childOf(imageFolder, MediaType);
  std::error_code ignored;
  if (!fs::exists(typeFolder, ignored)) {
    fs::create_directory(typeFolder, ignored);
  }
  replaceFile(childOf(typeFolder, fileName), bytes);
}
