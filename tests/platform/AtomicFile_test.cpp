#include "platform/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "support/FailingWrites.h"
#include "support/LockedFolder.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"

namespace vt::test {
namespace {

namespace fs = std::filesystem;

// The names of a folder's entries, links as links, in order.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(AtomicFileTest, AWrittenFileReplacesTheOldOneWithTheAskedPermissions) {
  struct Case {
    const char* name;
    AtomicWrite how;
    unsigned mode;
  };
  const mode_t mask = ::umask(022);
  const Case cases[] = {
      {"owner only, durable", {.ownerOnly = true, .durable = true}, 0600},
      {"usual mode, not flushed", {.ownerOnly = false, .durable = false}, 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path file = dir.write("kept.txt", "old bytes");
    const WriteOutcome outcome = writeFileAtomically(file, "new bytes", c.how);
    EXPECT_TRUE(outcome.ok());
    EXPECT_EQ(outcome.reason(), "");
    EXPECT_EQ(readFile(file), "new bytes");
    EXPECT_EQ(permissions(file), c.mode);
    EXPECT_EQ(everythingBelow(dir.path()).size(), 1u) << "no temporary file stays";
  }
  ::umask(mask);
}

class AtomicFileFailureTest : public testing::TestWithParam<FailingWrite> {};

// Whatever step fails, the outcome gives the system's reason and nothing below the folder
// changes: the old file keeps its bytes and no temporary file remains.
TEST_P(AtomicFileFailureTest, SaysWhyAndLeavesEverythingAsItWas) {
  const FailingWrite& c = GetParam();
  TempDir dir;
  const fs::path file = c.target(dir);
  const auto before = everythingBelow(dir.path());
  std::optional<LockedFolder> lock = lockFor(c, file);
  if (lock) {
    ASSERT_TRUE(lock->holds()) << "the folder could not be locked";
  }

  const WriteOutcome outcome = writeFileAtomically(file, "new bytes");
  lock.reset();

  EXPECT_FALSE(outcome.ok());
  EXPECT_FALSE(static_cast<bool>(outcome));
  EXPECT_EQ(outcome.reason(), c.reason());
  EXPECT_EQ(everythingBelow(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(EveryFailingStep, AtomicFileFailureTest,
                         testing::ValuesIn(failingWrites()), failingWriteName);

// Written through symbolic links, the file where the links lead gets the new bytes, made in its
// own folder, and every link stays; otherwise the new file takes the link's place.
TEST(AtomicFileTest, ThroughLinksTheTargetIsReplacedAndTheLinksStay) {
  TempDir dir;
  const fs::path target = dir.write("dotfiles/settings/app.plist", "old bytes");
  fs::create_directories(dir / "config");
  // A relative link to an absolute one, to the file.
  fs::create_symlink(target, dir / "dotfiles/current");
  fs::create_symlink("../dotfiles/current", dir / "config/app.plist");
  const fs::path link = dir / "config/app.plist";

  const WriteOutcome outcome = writeFileAtomically(link, "new bytes", {.throughLinks = true});

  EXPECT_TRUE(outcome.ok()) << outcome.reason();
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_symlink(dir / "dotfiles/current"));
  EXPECT_EQ(readFile(target), "new bytes");
  EXPECT_EQ(permissions(target), 0600u);
  EXPECT_EQ(namesIn(dir / "dotfiles/settings"), std::vector<std::string>{"app.plist"})
      << "no temporary file stays";
  EXPECT_EQ(namesIn(dir / "config"), std::vector<std::string>{"app.plist"});

  // Not asked to, the new file takes the link's place.
  EXPECT_TRUE(writeFileAtomically(link, "in place of the link").ok());
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_EQ(readFile(link), "in place of the link");
  EXPECT_EQ(readFile(target), "new bytes");
}

TEST(AtomicFileTest, ALinkThatLeadsNowhereGetsItsTargetMadeAndALoopIsRefused) {
  TempDir dir;
  fs::create_directories(dir / "repository");
  fs::create_symlink("repository/app.plist", dir / "app.plist");
  EXPECT_TRUE(writeFileAtomically(dir / "app.plist", "first", {.throughLinks = true}).ok());
  EXPECT_TRUE(fs::is_symlink(dir / "app.plist"));
  EXPECT_EQ(readFile(dir / "repository/app.plist"), "first");

  fs::create_symlink("loop.b", dir / "loop.a");
  fs::create_symlink("loop.a", dir / "loop.b");
  const WriteOutcome outcome = writeFileAtomically(dir / "loop.a", "x", {.throughLinks = true});
  EXPECT_EQ(outcome.reason(), std::system_category().message(ELOOP));
  EXPECT_EQ(namesIn(dir.path()),
            (std::vector<std::string>{"app.plist", "loop.a", "loop.b", "repository"}));
  EXPECT_EQ(fs::read_symlink(dir / "loop.a"), "loop.b");
}

// A pipe or a device at the name is never replaced by a regular file.
TEST(AtomicFileTest, APipeOrADeviceIsNeverReplaced) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", dir / "to-null");
  for (const fs::path& file : {dir / "pipe", fs::path("/dev/full")}) {
    SCOPED_TRACE(file.string());
    const WriteOutcome outcome = writeFileAtomically(file, "new bytes");
    EXPECT_EQ(outcome.reason(), "it is not a regular file");
  }
  EXPECT_EQ(writeFileAtomically(dir / "to-null", "x", {.throughLinks = true}).reason(),
            "it is not a regular file");
  EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
  EXPECT_EQ(everythingBelow(dir.path()).size(), 2u) << "no temporary file stays";

  // Not written through, the link to the device is what the new file replaces.
  EXPECT_TRUE(writeFileAtomically(dir / "to-null", "x").ok());
  EXPECT_EQ(readFile(dir / "to-null"), "x");
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// A new version goes only when committed; until then, and when it is never committed, the old
// file stays as it was and nothing is left beside it.
TEST(AtomicFileTest, OnlyACommittedVersionTakesThePlaceOfTheOldFile) {
  TempDir dir;
  const fs::path file = dir.write("script.sql", "old bytes");
  const auto before = everythingBelow(dir.path());
  {
    AtomicFile unfinished(file, {.ownerOnly = false});
    ASSERT_TRUE(unfinished.opened().ok());
    std::ostream(&unfinished.buffer()) << std::string(200000, 'x');
    EXPECT_EQ(readFile(file), "old bytes");
  }
  EXPECT_EQ(everythingBelow(dir.path()), before);

  AtomicFile finished(file, {.ownerOnly = false});
  std::ostream(&finished.buffer()) << "new bytes";
  EXPECT_TRUE(finished.commit().ok());
  EXPECT_EQ(readFile(file), "new bytes");
  EXPECT_EQ(everythingBelow(dir.path()).size(), 1u);
}

// Bytes that do not all reach a full disk are no new version: the old file stays.
TEST(AtomicFileTest, AVersionThatDoesNotFitOnTheDiskLeavesTheOldFile) {
  TempDir dir;
  SmallDisk disk(dir / "disk", 64 * 1024);
  VT_REQUIRE_SMALL_DISK(disk);
  const fs::path file = dir.write("disk/script.sql", "old bytes");
  const auto before = everythingBelow(dir.path());
  {
    AtomicFile tooLarge(file, {.ownerOnly = false});
    ASSERT_TRUE(tooLarge.opened().ok());
    std::ostream(&tooLarge.buffer()) << std::string(200000, 'x');
    EXPECT_EQ(tooLarge.commit().reason(), std::system_category().message(ENOSPC));
  }
  EXPECT_EQ(everythingBelow(dir.path()), before);
}

}  // namespace
}  // namespace vt::test
