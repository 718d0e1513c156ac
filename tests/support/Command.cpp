/*
 * Starts a program in the background with posix_spawnp, lets a test signal, poll and reap it, and
 * reads its output and errors back from files in a private temporary folder. The constructor
 * builds the argument and environment arrays, redirects the three standard streams, resets HUP,
 * INT and TERM to their defaults with no signal blocked, and can make the child lead a new process
 * group. ended() and finish() reap the child and set pid_ to -1, after which signal() and the
 * destructor do nothing. The free helpers describe wait statuses, poll conditions, and list
 * processes from /proc and a folder's entries.
 */
#include "support/Command.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <thread>

extern char** environ;

namespace vt::test {

namespace fs = std::filesystem;

Command::Command(const std::vector<std::string>& line, const CommandOptions& options)
    : output_(outputs_ / "out"),
      errors_(outputs_ / "err"),
      ownProcessGroup_(options.ownProcessGroup) {
  // The words are copied so that argv can point at writable buffers, which must stay alive until
  // the spawn call returns.
  std::vector<std::string> words = line;
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  // Inherited variables named in setting or unset are dropped, so a setting replaces rather than
  // duplicates: an inherited TMPDIR=/a with a setting of TMPDIR=/b leaves only TMPDIR=/b.
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable = *entry;
    const std::string name = variable.substr(0, variable.find('='));
    if (options.setting.count(name) == 0 &&
        std::find(options.unset.begin(), options.unset.end(), name) == options.unset.end()) {
      variables.push_back(variable);
    }
  }
  for (const auto& [name, value] : options.setting) {
    variables.push_back(name + "=" + value);
  }
  std::vector<char*> envp;
  for (std::string& variable : variables) {
    envp.push_back(variable.data());
  }
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, options.input.c_str(),
                                   O_RDONLY | O_NOCTTY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors_.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  // Resetting these to their defaults undoes any ignoring inherited from the test runner, so the
  // signal tests can end the child.
  for (const int number : {SIGHUP, SIGINT, SIGTERM}) {
    sigaddset(&defaults, number);
  }
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (ownProcessGroup_) {
    // Group 0 makes the child's pid its group id, which is what the -pid_ in signal() relies on.
    posix_spawnattr_setpgroup(&attributes, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&attributes, flags);
  const int spawned = posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns its error number instead of setting errno; with pid_ at -1, finish()
  // returns the untouched -1 status.
  if (spawned != 0) {
    pid_ = -1;
    failure_ = "cannot run " + line.front() + ": " + std::strerror(spawned);
  }
}

Command::Command(const std::vector<std::string>& line,
                 const std::map<std::string, std::string>& setting)
    : Command(line, [&] {
        CommandOptions options;
        options.setting = setting;
        return options;
      }()) {}

// A command left running (a failed assertion) is asked to end, as a user would.
Command::~Command() {
  if (pid_ > 0) {
    signal(SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

void Command::signal(int number) const {
  if (pid_ > 0) {
    ::kill(ownProcessGroup_ ? -pid_ : pid_, number);
  }
}

bool Command::ended() {
  // Reaping here stores the status, so a later finish() returns it without waiting again.
  if (pid_ > 0 && ::waitpid(pid_, &status_, WNOHANG) == pid_) {
    pid_ = -1;
  }
  return pid_ <= 0;
}

int Command::finish() {
  if (pid_ > 0) {
    ::waitpid(pid_, &status_, 0);
    pid_ = -1;
  }
  return status_;
}

std::string runToEnd(const std::vector<std::string>& line) {
  Command run(line, CommandOptions{});
  const int status = run.finish();
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    return std::string();
  }
  // Only a failed spawn leaves the status at -1, so the errors text holds the reason.
  if (status == -1) {
    return run.errors();  // why it could not run
  }
  return line.front() + " failed (" + described(status) + "):\n" + run.output() + run.errors();
}

std::string described(int status) {
  if (status == -1) {
    return "did not run";
  }
  if (WIFSIGNALED(status)) {
    return "killed by signal " + std::to_string(WTERMSIG(status));
  }
  // Anything neither -1 nor a signal is read as an exit: a status of 2 << 8 gives "exit 2".
  return "exit " + std::to_string(WEXITSTATUS(status));
}

bool eventually(const std::function<bool()>& condition, std::chrono::seconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::vector<std::string> processesOf(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    // Only numeric names under /proc are processes; entries such as self are skipped.
    if (pid.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    std::string commandLine = readFile(entry.path() / "cmdline");  // empty once it has ended
    std::replace(commandLine.begin(), commandLine.end(), '\0', ' ');
    struct stat owner {};
    // The trailing slash keeps /tmp/a from matching a command line that names /tmp/ab.
    if (commandLine.find(folder.string() + "/") != std::string::npos &&
        ::stat(entry.path().c_str(), &owner) == 0) {
      found.push_back(pid + " " + std::to_string(owner.st_uid) + " " + commandLine);
    }
  }
  return found;
}

std::vector<std::string> entriesOf(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // Sorting makes the list comparable whatever order the directory yields.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace vt::test
