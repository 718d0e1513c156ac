#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vt::test {

// Runs a program (looked up on PATH) with its arguments and waits for it to end, what it writes
// going to the output file. Empty when it ended with status 0; otherwise why not, with what it
// wrote.
std::string runToEnd(const std::vector<std::string>& command, const std::filesystem::path& output);

}  // namespace vt::test
