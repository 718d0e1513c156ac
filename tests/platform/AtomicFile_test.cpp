#include "platform/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "support/FailingWrites.h"
#include "support/LockedFolder.h"
#include "support/TempDir.h"

namespace vt::test {
namespace {

namespace fs = std::filesystem;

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

}  // namespace
}  // namespace vt::test
