#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "support/TestMySql.h"

namespace vt::test {

// A disk that fills up: a small memory file system mounted on a folder while the object lives,
// so a write into it fails with "No space left on device" once its room is taken. Mounting needs
// root; mounted() tells whether it worked, and failure() why not.
class SmallDisk {
 public:
  SmallDisk(std::filesystem::path folder, std::size_t bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& failure() const { return failure_; }

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
  std::string failure_;
};

}  // namespace vt::test

// Stops the test with a failure when the small disk could not be mounted in CI, else skips it.
#define VT_REQUIRE_SMALL_DISK(disk)                                                   \
  do {                                                                                \
    if (!(disk).mounted()) {                                                          \
      if (::vt::test::runningInCi()) {                                                \
        FAIL() << "CI=true but no small disk could be mounted: " << (disk).failure(); \
      }                                                                               \
      GTEST_SKIP() << "A small disk needs root to mount: " << (disk).failure();       \
    }                                                                                 \
  } while (false)
