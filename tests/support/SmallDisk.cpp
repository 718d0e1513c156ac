/*
 * Mounts a tmpfs of the requested byte size on a folder for the object's lifetime, keeping the
 * strerror text when mounting fails and unmounting in the destructor only after a successful
 * mount.
 */
#include "support/SmallDisk.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace vt::test {

SmallDisk::SmallDisk(std::filesystem::path folder, std::size_t bytes) : folder_(std::move(folder)) {
  // Creation errors are ignored: an existing folder is fine, and any other trouble surfaces as a
  // mount failure.
  std::error_code ignored;
  std::filesystem::create_directories(folder_, ignored);
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  if (::mount("vellumtide-test", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) !=
      0) {
    failure_ = std::strerror(errno);
    return;
  }
  mounted_ = true;
}

SmallDisk::~SmallDisk() {
  if (mounted_) {
    ::umount2(folder_.c_str(), MNT_DETACH);
  }
}

}  // namespace vt::test
