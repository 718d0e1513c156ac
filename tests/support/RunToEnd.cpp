/*
 * Starts a program with posix_spawnp, with standard input from /dev/null and both output streams
 * going into one file. It then waits for the program and turns its exit into an error text, empty
 * on success.
 */
#include "support/RunToEnd.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/TempDir.h"

extern char** environ;

namespace vt::test {

std::string runToEnd(const std::vector<std::string>& command, const std::filesystem::path& output) {
  // argv needs mutable char pointers, so the arguments are copied and pointed into; the copies
  // must outlive the spawn.
  std::vector<std::string> arguments = command;
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // This runs after the open, so standard error shares the freshly truncated output file.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    // posix_spawnp reports its error as its return value, not through errno.
    return "cannot run " + command.front() + ": " + std::strerror(spawned);
  }
  int status = 0;
  // Waits again only when a signal interrupted the wait.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    return std::string();
  }
  // Non-zero exit statuses and deaths by signal both end here, together with whatever the program
  // wrote.
  return command.front() + " failed:\n" + readFile(output);
}

}  // namespace vt::test
