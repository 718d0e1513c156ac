// The private server script (tests/mysql_test_server.sh) as a user who is not root, as a user
// runs the README's commands: "nobody" when the tests run as root, the tests' own user
// otherwise. Its server is started, used and stopped as that user, and nothing of it is left.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/Command.h"
#include "support/TempDir.h"
#include "support/TestMySql.h"
#include "support/UnprivilegedUser.h"

namespace vt::test {
namespace {

namespace fs = std::filesystem;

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

// Ctrl+C (SIGINT), a kill (SIGTERM) or a hang-up (SIGHUP) while the server starts: the start
// stops the server it has launched and removes its folder, since its caller does not know the
// folder yet. A signal that follows (a second Ctrl+C), sent every 10 ms until the start has
// ended, does not cut that short.
struct StartSignals {
  const char* name;
  int first;
  int then;  // 0: none
};

void PrintTo(const StartSignals& signals, std::ostream* out) {
  *out << signals.name;
}

class PrivateServerSignalTest : public PrivateServerTest,
                                public testing::WithParamInterface<StartSignals> {};

TEST_P(PrivateServerSignalTest, EndsTheStartWithoutLeavingTheServer) {
  const StartSignals& signals = GetParam();
  // The server's pid is written down as it is launched, a second or more before the start ends;
  // a start that ended before the signal came is tried again.
  bool caught = false;
  for (int attempt = 0; attempt < 3 && !caught; ++attempt) {
    Command start(asUser("bash", {script.string(), "start"}), environment());
    ASSERT_TRUE(start.running()) << start.errors();
    const bool launched = eventually([&] {
      for (const auto& entry : fs::directory_iterator(folder.path())) {
        if (!readFile(entry.path() / "server.pid").empty()) {
          return true;
        }
      }
      return false;
    });
    ASSERT_TRUE(launched) << "no server was launched";
    start.signal(signals.first);
    while (signals.then != 0 && !start.ended()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      start.signal(signals.then);
    }
    const int status = start.finish();
    if (status == 0) {
      auto exports = exportsOf(start.output());
      Command stop(asUser("bash", {script.string(), "stop", exports["VT_TEST_MYSQL_DIR"]}),
                   environment());
      stop.finish();
      continue;
    }
    caught = true;
    // Signals that come while the shell waits for a command are taken in the order of their
    // numbers once it ends, so the status may be the second signal's.
    std::vector<std::string> statuses = {"exit " + std::to_string(128 + signals.first)};
    if (signals.then != 0) {
      statuses.push_back("exit " + std::to_string(128 + signals.then));
    }
    EXPECT_THAT(described(status), testing::AnyOfArray(statuses)) << start.errors();
    EXPECT_EQ(start.output(), "") << "no settings of a server that is gone";
  }
  ASSERT_TRUE(caught) << "every start ended before its signal";
  EXPECT_EQ(processesOf(folder.path()), std::vector<std::string>{});
  EXPECT_EQ(entriesOf(folder.path()), std::vector<std::string>{script.filename().string()});
}

INSTANTIATE_TEST_SUITE_P(Signals, PrivateServerSignalTest,
                         testing::Values(StartSignals{"Interrupt", SIGINT, 0},
                                         StartSignals{"Terminate", SIGTERM, 0},
                                         StartSignals{"InterruptTwice", SIGINT, SIGINT},
                                         StartSignals{"TerminateThenInterrupt", SIGTERM, SIGINT},
                                         StartSignals{"HangUpTwice", SIGHUP, SIGHUP}),
                         [](const testing::TestParamInfo<StartSignals>& signals) {
                           return std::string(signals.param.name);
                         });

// Ctrl+C sent to the process group of a stop every 10 ms, from the moment the server has been
// told to shut down (the stop is waiting for it) to the stop's end, as a terminal sends it to a
// run that stops its server: the stop finishes, and the server and its folder are gone.
TEST_F(PrivateServerTest, AStopFinishesWhateverInterruptsIt) {
  Command start(asUser("bash", {script.string(), "start"}), environment());
  ASSERT_EQ(described(start.finish()), "exit 0") << start.errors();
  const fs::path dir = exportsOf(start.output())["VT_TEST_MYSQL_DIR"];
  ASSERT_EQ(processesOf(folder.path()).size(), 1u);

  CommandOptions asAShellRunsIt;
  asAShellRunsIt.setting = environment();
  asAShellRunsIt.ownProcessGroup = true;
  Command stop(asUser("bash", {script.string(), "stop", dir.string()}), asAShellRunsIt);
  ASSERT_TRUE(eventually([&] {
    return readFile(dir / "error.log").find("Normal shutdown") != std::string::npos;
  })) << "the server was not told to shut down";
  ASSERT_FALSE(stop.ended()) << "the stop ended before it could be interrupted";
  do {
    stop.signal(SIGINT);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (!stop.ended());

  EXPECT_EQ(described(stop.finish()), "exit 0") << stop.errors();
  EXPECT_EQ(processesOf(folder.path()), std::vector<std::string>{});
  EXPECT_EQ(entriesOf(folder.path()), std::vector<std::string>{script.filename().string()});
}

}  // namespace
}  // namespace vt::test
