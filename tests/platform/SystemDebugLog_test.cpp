/*
 * Checks that the debug log copies a line to standard error only while the predicate given at
 * construction returns true, and that the text passes through unformatted.
 */
#include "platform/SystemDebugLog.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SystemDebugLogTest, CopiesEachLineToStandardErrorOnlyWhileAskedTo) {
  bool commandLineMode = false;
  vt::SystemDebugLog log([&commandLineMode] { return commandLineMode; });

  testing::internal::CaptureStderr();
  log.write("Vellumtide: quiet");
  // Flipping the captured flag between writes shows that the predicate is asked again on each
  // write, not once.
  commandLineMode = true;
  log.write("Vellumtide: Running in command line mode");
  log.write("Vellumtide: Done.");
  const std::string err = testing::internal::GetCapturedStderr();

  EXPECT_EQ(err, "Vellumtide: Running in command line mode\nVellumtide: Done.\n");
}

TEST(SystemDebugLogTest, ALineWithPercentSignsIsWrittenAsItIs) {
  vt::SystemDebugLog log([] { return true; });
  testing::internal::CaptureStderr();
  log.write("Vellumtide: 100% %s %n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Vellumtide: 100% %s %n\n");
}

}  // namespace
