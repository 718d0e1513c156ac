// The cleanup that run.sh, test.sh and bench/run.sh share (scripts/run-helpers.sh), run by a
// small script that does what they do: it makes its run's folder, starts a private server there
// and runs a long command. The command stands for a test run: it starts a server of its own in a
// folder below, as a test does, and keeps writing into the run's folder. Signals go to the
// script's process group, as a terminal sends Ctrl+C. As a user who is not root, as in the
// server script's tests.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/Command.h"
#include "support/TempDir.h"
#include "support/UnprivilegedUser.h"

namespace vt::test {
namespace {

namespace fs = std::filesystem;

// run.sh's way with its folder, with a long command that writes "ready" once it runs, or one
// that ends at once ("ends": the script then ends by itself).
constexpr const char* kRun = R"script(
set -euo pipefail
repo=$1
source "$repo/scripts/run-helpers.sh"
work=""
cleanup() {
  end_child
  remove_run_folder "$work"
}
clean_up_at_exit cleanup
work=$(mktemp -d "$TMPDIR/vt-run.XXXXXX")
eval "$(TMPDIR="$work" "$repo/tests/mysql_test_server.sh" start)"
if [ "$2" = ends ]; then
  run_child true
  exit 0
fi
run_child bash -c '
  mkdir "$1/tmp"
  eval "$(TMPDIR="$1/tmp" "$2/tests/mysql_test_server.sh" start)"
  (while :; do date >>"$1/tmp/written"; sleep 0.01; done) &
  echo ready
  wait
' command "$work" "$repo"
)script";

class RunFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(user.failure(), "");
    const fs::path source = VELLUMTIDE_SOURCE_DIR;
    for (const char* file : {"scripts/run-helpers.sh", "tests/mysql_test_server.sh"}) {
      fs::create_directories((repo / file).parent_path());
      fs::copy_file(source / file, repo / file);
    }
    user.takeOver(folder.path());
  }

  // The script, as the user, in a process group of its own, with the folder as its TMPDIR.
  std::unique_ptr<Command> run(const std::string& how) const {
    CommandOptions options;
    options.setting = {{"TMPDIR", folder.path().string()}, {"HOME", folder.path().string()}};
    options.ownProcessGroup = true;
    return std::make_unique<Command>(user.command("bash", {"-c", kRun, "run", repo.string(), how}),
                                     options);
  }

  // Nothing of the run is left: no process, nothing in the folder but the scripts.
  void expectNothingLeft() const {
    EXPECT_EQ(processesOf(folder.path()), std::vector<std::string>{});
    EXPECT_EQ(entriesOf(folder.path()), std::vector<std::string>{"repo"});
  }

  const UnprivilegedUser user;
  TempDir folder;
  const fs::path repo = folder / "repo";
};

// A first signal while the long command runs, then another every 10 ms until the script has
// ended: the second comes 10 ms after the first, and the others while the cleanup ends the
// command and its server and stops the run's own.
struct Interruption {
  const char* name;
  int first;
  int then;
};

void PrintTo(const Interruption& interruption, std::ostream* out) {
  *out << interruption.name;
}

class RunFolderSignalTest : public RunFolderTest,
                            public testing::WithParamInterface<Interruption> {};

TEST_P(RunFolderSignalTest, EndsTheRunWithNothingLeft) {
  const Interruption& interruption = GetParam();
  auto script = run("waits");
  ASSERT_TRUE(eventually([&] { return script->output() == "ready\n" || script->ended(); }))
      << "the long command did not start";
  ASSERT_FALSE(script->ended()) << script->errors();

  script->signal(interruption.first);
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    script->signal(interruption.then);
  } while (!script->ended());

  // Signals that come while the shell waits for a command are taken in the order of their
  // numbers once it ends, so the status may be the second signal's.
  EXPECT_THAT(described(script->finish()),
              testing::AnyOf("exit " + std::to_string(128 + interruption.first),
                             "exit " + std::to_string(128 + interruption.then)))
      << script->errors();
  expectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Signals, RunFolderSignalTest,
                         testing::Values(Interruption{"InterruptTwice", SIGINT, SIGINT},
                                         Interruption{"TerminateThenInterrupt", SIGTERM, SIGINT},
                                         Interruption{"HangUpTwice", SIGHUP, SIGHUP}),
                         [](const testing::TestParamInfo<Interruption>& interruption) {
                           return std::string(interruption.param.name);
                         });

// A run that ended by itself and is stopping its server when Ctrl+C comes, again and again: the
// cleanup finishes, and the run keeps its own exit status.
TEST_F(RunFolderTest, ACleanupUnderWayFinishesWhateverInterruptsIt) {
  auto script = run("ends");
  const auto stopping = [&] {
    for (const std::string& process : processesOf(folder.path())) {
      if (process.find("mysql_test_server.sh stop") != std::string::npos) {
        return true;
      }
    }
    return false;
  };
  ASSERT_TRUE(eventually([&] { return stopping() || script->ended(); }));
  ASSERT_FALSE(script->ended()) << "the run ended before its cleanup could be interrupted\n"
                                << script->errors();
  do {
    script->signal(SIGINT);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (!script->ended());

  EXPECT_EQ(described(script->finish()), "exit 0") << script->errors();
  expectNothingLeft();
}

}  // namespace
}  // namespace vt::test
