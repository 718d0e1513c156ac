// The private server script (tests/mysql_test_server.sh) as a user who is not root, as a user
// runs the README's commands: "nobody" when the tests run as root, the tests' own user
// otherwise. Its server is started, used and stopped as that user, and nothing of it is left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"
#include "support/TestMySql.h"
#include "support/UnprivilegedUser.h"

extern char** environ;

namespace vt::test {
namespace {

namespace fs = std::filesystem;

// A command started in the background, with SIGINT and SIGTERM at their defaults whatever the
// test runner ignores, its output going to files; ended and reaped when the object goes.
class Command {
 public:
  Command(const std::vector<std::string>& line, const std::map<std::string, std::string>& setting)
      : output_(outputs_ / "out"), errors_(outputs_ / "err") {
    std::vector<std::string> words = line;
    std::vector<char*> argv;
    for (std::string& word : words) {
      argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string variable = *entry;
      if (setting.count(variable.substr(0, variable.find('='))) == 0) {
        variables.push_back(variable);
      }
    }
    for (const auto& [name, value] : setting) {
      variables.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    for (std::string& variable : variables) {
      envp.push_back(variable.data());
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    const int spawned =
        posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      pid_ = -1;
      failure_ = "cannot run " + line.front() + ": " + std::strerror(spawned);
    }
  }
  // A command left running (a failed assertion) is asked to end, as a user would.
  ~Command() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  pid_t pid() const { return pid_; }
  bool running() const { return pid_ > 0; }

  // Waits for the end; the wait status, or -1 when the command never ran.
  int finish() {
    int status = -1;
    if (pid_ > 0) {
      ::waitpid(pid_, &status, 0);
      pid_ = -1;
    }
    return status;
  }

  std::string output() const { return readFile(output_); }
  // What it wrote to standard error, or why it could not run.
  std::string errors() const { return failure_.empty() ? readFile(errors_) : failure_; }

 private:
  TempDir outputs_;
  fs::path output_;
  fs::path errors_;
  pid_t pid_ = -1;
  std::string failure_;
};

std::string described(int status) {
  if (status == -1) {
    return "did not run";
  }
  if (WIFSIGNALED(status)) {
    return "killed by signal " + std::to_string(WTERMSIG(status));
  }
  return "exit " + std::to_string(WEXITSTATUS(status));
}

// The processes, still running, whose command line names the folder (a server's data folder
// lies in it), as "pid owner-uid command".
std::vector<std::string> processesOf(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    std::string commandLine = readFile(entry.path() / "cmdline");  // empty once it has ended
    std::replace(commandLine.begin(), commandLine.end(), '\0', ' ');
    struct stat owner {};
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
  return names;
}

// The KEY=value pairs of the script's `export KEY=value` lines.
std::map<std::string, std::string> exportsOf(const std::string& text) {
  std::map<std::string, std::string> exports;
  std::istringstream lines(text);
  const std::string prefix = "export ";
  for (std::string line; std::getline(lines, line);) {
    const auto equals = line.find('=');
    if (line.rfind(prefix, 0) == 0 && equals != std::string::npos) {
      exports[line.substr(prefix.size(), equals - prefix.size())] = line.substr(equals + 1);
    }
  }
  return exports;
}

// A folder of the unprivileged user's own, standing for its temporary folder, with a copy of the
// script in it (the checkout may be closed to that user); the script's servers go there.
class PrivateServerTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(user.failure(), "");
    const passwd* account = ::getpwuid(user.uid());
    ASSERT_NE(account, nullptr) << "uid " << user.uid() << " has no name";
    userName = account->pw_name;
    fs::copy_file(fs::path(VELLUMTIDE_SOURCE_DIR) / "tests" / "mysql_test_server.sh", script);
    user.takeOver(folder.path());
  }

  // Runs the script (or a client) as the user, with the folder as its TMPDIR and HOME.
  std::vector<std::string> asUser(const std::string& program,
                                  const std::vector<std::string>& arguments) const {
    return user.command(program, arguments);
  }
  std::map<std::string, std::string> environment() const {
    return {{"TMPDIR", folder.path().string()}, {"HOME", folder.path().string()}};
  }

  const UnprivilegedUser user;
  std::string userName;
  TempDir folder;
  const fs::path script = folder / "mysql_test_server.sh";
};

TEST_F(PrivateServerTest, StartsServesAndStopsAsTheUserWhoRunsIt) {
  Command start(asUser("bash", {script.string(), "start"}), environment());
  const int started = start.finish();
  ASSERT_EQ(described(started), "exit 0") << start.errors();
  auto exports = exportsOf(start.output());
  const fs::path dir = exports["VT_TEST_MYSQL_DIR"];
  EXPECT_EQ(dir.parent_path(), folder.path());
  const std::vector<std::string> servers = processesOf(folder.path());
  ASSERT_EQ(servers.size(), 1u) << testing::PrintToString(servers);
  EXPECT_NE(servers[0].find(" " + std::to_string(user.uid()) + " "), std::string::npos)
      << "the server runs as the user: " << servers[0];

  // The test user, over TCP with its password, as the tests reach it.
  const MySqlSettings settings{exports["VT_TEST_MYSQL_HOST"],
                               std::atoi(exports["VT_TEST_MYSQL_PORT"].c_str()),
                               exports["VT_TEST_MYSQL_USER"], exports["VT_TEST_MYSQL_PASSWORD"]};
  auto connection = configuredConnection(settings, "");
  ASSERT_TRUE(connection->Connect()) << connection->errorMessage();
  EXPECT_EQ(rowsOf(*connection, "SELECT CURRENT_USER()"), std::vector<std::string>{"vellumtide@%"});
  connection->Close();

  // The owner's account, through the socket, as the scripts reach it.
  Command owner(asUser("mariadb", {"--no-defaults", "--socket=" + exports["VT_TEST_MYSQL_SOCKET"],
                                   "-u" + userName, "-N", "-e", "SELECT CURRENT_USER()"}),
                environment());
  const int queried = owner.finish();
  EXPECT_EQ(described(queried), "exit 0") << owner.errors();
  EXPECT_EQ(owner.output(), userName + "@localhost\n");

  Command stop(asUser("bash", {script.string(), "stop", dir.string()}), environment());
  const int stopped = stop.finish();
  EXPECT_EQ(described(stopped), "exit 0") << stop.errors();
  EXPECT_EQ(processesOf(folder.path()), std::vector<std::string>{});
  EXPECT_EQ(entriesOf(folder.path()), std::vector<std::string>{script.filename().string()});
}

// Ctrl+C (SIGINT) or a kill (SIGTERM) while the server starts: the start stops the server it has
// launched and removes its folder, since its caller does not know the folder yet.
class PrivateServerSignalTest : public PrivateServerTest,
                                public testing::WithParamInterface<int> {};

TEST_P(PrivateServerSignalTest, EndsTheStartWithoutLeavingTheServer) {
  // The server's pid is written down as it is launched, a second or more before the start ends;
  // a start that ended before the signal came is tried again.
  bool caught = false;
  for (int attempt = 0; attempt < 3 && !caught; ++attempt) {
    Command start(asUser("bash", {script.string(), "start"}), environment());
    ASSERT_TRUE(start.running()) << start.errors();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool launched = false;
    while (!launched && std::chrono::steady_clock::now() < deadline) {
      for (const auto& entry : fs::directory_iterator(folder.path())) {
        launched = launched || !readFile(entry.path() / "server.pid").empty();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(launched) << "no server was launched";
    ASSERT_EQ(::kill(start.pid(), GetParam()), 0);
    const int status = start.finish();
    if (status == 0) {
      auto exports = exportsOf(start.output());
      Command stop(asUser("bash", {script.string(), "stop", exports["VT_TEST_MYSQL_DIR"]}),
                   environment());
      stop.finish();
      continue;
    }
    caught = true;
    EXPECT_EQ(described(status), "exit " + std::to_string(128 + GetParam())) << start.errors();
    EXPECT_EQ(start.output(), "") << "no settings of a server that is gone";
  }
  ASSERT_TRUE(caught) << "every start ended before its signal";
  EXPECT_EQ(processesOf(folder.path()), std::vector<std::string>{});
  EXPECT_EQ(entriesOf(folder.path()), std::vector<std::string>{script.filename().string()});
}

INSTANTIATE_TEST_SUITE_P(Signals, PrivateServerSignalTest, testing::Values(SIGINT, SIGTERM),
                         [](const testing::TestParamInfo<int>& signal) {
                           return std::string(signal.param == SIGINT ? "Interrupt" : "Terminate");
                         });

}  // namespace
}  // namespace vt::test
