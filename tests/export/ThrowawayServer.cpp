#include "export/ThrowawayServer.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <errmsg.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "records/MySqlConnection.h"
#include "support/Command.h"
#include "support/Loopback.h"

extern char** environ;

namespace vt::test {

namespace {

constexpr int kAttempts = 5;
// How long a start or a stop may take before it counts as failed: far above the second or two
// either takes, and only reached when something is wrong.
constexpr auto kPatience = std::chrono::seconds(30);
constexpr auto kPollInterval = std::chrono::milliseconds(50);

std::string serverProgram() {
  for (const char* candidate : {"/usr/sbin/mariadbd", "/usr/bin/mariadbd", "/usr/sbin/mysqld"}) {
    if (::access(candidate, X_OK) == 0) {
      return candidate;
    }
  }
  return "mariadbd";  // looked up on PATH
}

// The server runs as whoever runs the tests. Root must name a user to run as; anyone else runs as
// themselves, and naming themselves draws no warning.
std::string runAsOption() {
  const passwd* account = ::getpwuid(::geteuid());
  return "--user=" + std::string(account != nullptr ? account->pw_name : "root");
}

// Whether a server takes connections at the port: one that refuses the login answers too (it may
// require what the client cannot give).
bool answers(const MySqlSettings& account) {
  MySqlConnection connection;
  connection.port = account.port;
  connection.host = account.host;
  connection.userName = account.user;
  connection.password = account.password;
  if (connection.Connect()) {
    return true;
  }
  const int code = connection.errorCode();
  return code < CR_MIN_ERROR || code > CR_MAX_ERROR;  // not the client library's own error
}

}  // namespace

ThrowawayServer::ThrowawayServer(const std::vector<std::string>& options, Logins logins) {
  std::filesystem::create_directories(dir_ / "data");
  std::filesystem::create_directories(dir_ / "tmp");
  std::vector<std::string> serverOptions = options;
  if (logins == Logins::Anyone) {
    serverOptions.push_back("--skip-grant-tables");
  } else if (!setUpAccounts(serverOptions)) {
    return;
  }
  for (int attempt = 0; attempt < kAttempts && !started(); ++attempt) {
    startOn(freeLoopbackPort(), serverOptions);
  }
}

bool ThrowawayServer::setUpAccounts(std::vector<std::string>& options) {
  // --force skips the set-up's look-up of the host's name, which fails where it does not
  // resolve; the server matches accounts by address for the same reason.
  failure_ = runToEnd({"mariadb-install-db", "--no-defaults", runAsOption(),
                       "--datadir=" + (dir_ / "data").string(), "--force", "--skip-test-db",
                       "--auth-root-authentication-method=socket"});
  if (!failure_.empty()) {
    return false;
  }
  password_ = "throwaway-secret";
  const std::filesystem::path accounts = dir_.write(
      "accounts.sql", "CREATE OR REPLACE USER 'vellumtide'@'%' IDENTIFIED BY '" + password_ +
                          "';\nGRANT ALL PRIVILEGES ON *.* TO 'vellumtide'@'%';\n");
  options.push_back("--init-file=" + accounts.string());
  options.push_back("--skip-name-resolve");
  return true;
}

ThrowawayServer::~ThrowawayServer() {
  stop();
}

void ThrowawayServer::startOn(int port, const std::vector<std::string>& options) {
  // setpriv asks the kernel to kill the server when the test process ends before its destructor
  // could stop it (Ctrl+C), then runs the server in its own place. KILL, since a server that
  // gets TERM while it starts may hang; its data is thrown away anyway.
  std::vector<std::string> arguments = {"setpriv",
                                        "--pdeathsig",
                                        "KILL",
                                        "--",
                                        serverProgram(),
                                        "--no-defaults",
                                        runAsOption(),
                                        "--datadir=" + (dir_ / "data").string(),
                                        "--socket=" + (dir_ / "sock").string(),
                                        "--pid-file=" + (dir_ / "server.pid").string(),
                                        "--log-error=" + (dir_ / "error.log").string(),
                                        "--tmpdir=" + (dir_ / "tmp").string(),
                                        "--bind-address=127.0.0.1",
                                        "--port=" + std::to_string(port),
                                        "--skip-log-bin",
                                        "--innodb-buffer-pool-size=32M"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const std::string startLog = (dir_ / "start.log").string();  // what setpriv says, if anything
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, startLog.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    failure_ = "cannot run " + arguments[0] + ": " + std::strerror(spawned);
    return;
  }

  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      failure_ = "the server ended at start-up:\n" + readFile(dir_ / "start.log") +
                 readFile(dir_ / "error.log");
      return;  // the port may have been taken meanwhile: the caller tries another
    }
    MySqlSettings account = settings();
    account.port = port;
    if (answers(account)) {
      pid_ = pid;
      port_ = port;
      return;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  pid_ = pid;
  stop();
  failure_ = "the server did not answer in time";
}

void ThrowawayServer::stop() {
  if (pid_ <= 0) {
    return;
  }
  ::kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  int status = 0;
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  pid_ = -1;
}

}  // namespace vt::test
