#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/LockedFolder.h"
#include "support/TempDir.h"

namespace vt::test {

// One real way for writing a file to fail, for the tests of every writer.
struct FailingWrite {
  const char* name;
  // Prepares the temporary folder and returns the file to write.
  std::filesystem::path (*target)(const TempDir& dir);
  // The file's folder is to be locked (LockedFolder) while the write runs.
  bool lockTheFolder;
  // The errno of the step that fails.
  int error;

  // The system's text for the error, as a writer reports it.
  std::string reason() const;
};

// A missing folder, a file where the folder should be, a folder that takes no new entries, and
// a folder where the file should be (no file may take its place).
const std::vector<FailingWrite>& failingWrites();

// The case's name, as the name of a test run with it.
std::string failingWriteName(const testing::TestParamInfo<FailingWrite>& info);

// The lock on the file's folder when the case asks for one, otherwise nothing.
std::optional<LockedFolder> lockFor(const FailingWrite& c, const std::filesystem::path& file);

}  // namespace vt::test
