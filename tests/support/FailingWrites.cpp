/*
 * Lists four ways a file write fails on a real file system. Each case prepares its folder through
 * TempDir and carries the errno of its failing step. Parameterized tests run once per case, named
 * by failingWriteName, and take the case's folder lock from lockFor while the write runs.
 */
#include "support/FailingWrites.h"

#include <cerrno>
#include <system_error>

namespace vt::test {

std::string FailingWrite::reason() const {
  return std::system_category().message(error);
}

const std::vector<FailingWrite>& failingWrites() {
  // A function-local static, so the list is built on the first call and then shared by every
  // caller.
  static const std::vector<FailingWrite> cases = {
      {"MissingFolder", [](const TempDir& dir) { return dir / "missing" / "written.txt"; }, false,
       ENOENT},
      // Nothing can be created below a regular file, not even by root.
      {"FileWhereTheFolderShouldBe",
       [](const TempDir& dir) { return dir.write("plain", "just a file") / "written.txt"; }, false,
       ENOTDIR},
      {"ReadOnlyFolder",
       [](const TempDir& dir) { return dir.write("locked/written.txt", "old bytes"); }, true,
       LockedFolder::creationError()},
      {"FolderWhereTheFileShouldBe",
       [](const TempDir& dir) { return dir.write("written.txt/inside", "kept").parent_path(); },
       false, EISDIR},
  };
  return cases;
}

std::string failingWriteName(const testing::TestParamInfo<FailingWrite>& info) {
  return info.param.name;
}

std::optional<LockedFolder> lockFor(const FailingWrite& c, const std::filesystem::path& file) {
  if (!c.lockTheFolder) {
    return std::nullopt;
  }
  // The lock is built in place inside the optional, because LockedFolder can be neither copied nor
  // moved.
  return std::optional<LockedFolder>(std::in_place, file.parent_path());
}

}  // namespace vt::test
