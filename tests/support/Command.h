#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace vt::test {

// How a Command starts: the variables it gets besides the test's own (and those it does not),
// what it reads, and whether it leads a process group of its own, as a command a shell starts
// does (the group then takes signals as a terminal sends them).
struct CommandOptions {
  std::map<std::string, std::string> setting;
  std::vector<std::string> unset;
  std::filesystem::path input = "/dev/null";
  bool ownProcessGroup = false;
};

// A command started in the background, with HUP, INT and TERM at their defaults whatever the
// test runner ignores, its output going to files; ended (TERM, to its group when it leads one)
// and reaped when the object goes.
class Command {
 public:
  Command(const std::vector<std::string>& line, const CommandOptions& options);
  Command(const std::vector<std::string>& line, const std::map<std::string, std::string>& setting);
  ~Command();
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  pid_t pid() const { return pid_; }
  bool running() const { return pid_ > 0; }

  // Sends a signal to the command, or to its whole group when it leads one.
  void signal(int number) const;

  // Whether it has ended (reaping it); its status is then what finish() gives.
  bool ended();
  // Waits for the end; the wait status, or -1 when the command never ran.
  int finish();

  std::string output() const { return readFile(output_); }
  // What it wrote to standard error, or why it could not run.
  std::string errors() const { return failure_.empty() ? readFile(errors_) : failure_; }

 private:
  TempDir outputs_;
  std::filesystem::path output_;
  std::filesystem::path errors_;
  bool ownProcessGroup_ = false;
  pid_t pid_ = -1;
  int status_ = -1;
  std::string failure_;
};

// Runs a program (looked up on PATH) with its arguments and waits for it to end. Empty when it
// ended with status 0; otherwise why not, with what it wrote.
std::string runToEnd(const std::vector<std::string>& line);

// A wait status as a person reads it: "exit 1", "killed by signal 15", "did not run".
std::string described(int status);

// Checks the condition every 5 ms until it holds; false when it still does not after a minute
// (something went wrong, and the test says what).
bool eventually(const std::function<bool()>& condition,
                std::chrono::seconds patience = std::chrono::seconds(60));

// The processes, still running, whose command line names the folder (a server's data folder lies
// in it, a script was given it), as "pid owner-uid command".
std::vector<std::string> processesOf(const std::filesystem::path& folder);

// The names of the folder's entries.
std::vector<std::string> entriesOf(const std::filesystem::path& folder);

}  // namespace vt::test
