#!/usr/bin/env bash
# The test command: installs what is missing, builds, starts a private MariaDB server, runs every
# test suite and stops the server again, whatever the outcome (Ctrl+C, once or more, and kill
# too); the tests' temporary folders and their own servers go with it. With CI=true the whole
# suite runs a second time in a build with AddressSanitizer and UndefinedBehaviorSanitizer.
# VELLUMTIDE_WARNINGS_AS_ERRORS=ON makes any compiler warning fail both builds.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELLUMTIDE_WARNINGS_AS_ERRORS="${VELLUMTIDE_WARNINGS_AS_ERRORS:-OFF}" >/dev/null
cmake --build build -j"$jobs"
if [ "${CI:-}" = "true" ]; then
  cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVELLUMTIDE_SANITIZE=ON \
    -DVELLUMTIDE_BUILD_BENCH=OFF -DVELLUMTIDE_WARNINGS_AS_ERRORS="${VELLUMTIDE_WARNINGS_AS_ERRORS:-OFF}" \
    >/dev/null
  cmake --build build-sanitize -j"$jobs"
fi

# The test server, the tests' runtime folder, their home and their temporary folders (with the
# servers some tests start there) live in a folder of this run, so that the cleanup finds the
# server even when the run ends while it starts, and removes whatever a test that a signal ended
# left behind.
source scripts/run-helpers.sh
work=""
cleanup() {
  end_child
  remove_run_folder "$work"
}
clean_up_at_exit cleanup
work=$(mktemp -d "${TMPDIR:-/tmp}/vt-testrun.XXXXXX")
# A socket's path holds 107 bytes at most, and the tests' servers put theirs up to 60 bytes below
# the run's folder (a test's folder in $work/tmp, a run's folder in that, a server's in that).
if [ $((${#work} + 60)) -gt 107 ]; then
  echo "test.sh: the path of the temporary folder ${TMPDIR:-/tmp} is too long for the test servers'" \
    "sockets; set TMPDIR to a shorter one" >&2
  exit 1
fi

server=$(TMPDIR="$work" tests/mysql_test_server.sh start)
eval "$server"
# Qt wants a runtime folder of the user's own (mode 0700) and warns without one.
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
# Nothing that runs under the tests writes into the user's home (each test program also makes a
# home of its own, for when it runs alone).
export HOME=$work/home
export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache XDG_DATA_HOME=$HOME/.local/share \
  XDG_STATE_HOME=$HOME/.local/state
mkdir -p "$HOME"
# The tests' temporary folders: shared as /tmp is, since some tests run programs as another user
# (nobody, when the tests run as root), who must reach the folders the tests give them.
export TMPDIR=$work/tmp
chmod 0711 "$work"
mkdir -m 1777 "$TMPDIR"

# A server that died under the tests explains every failure after it: show why.
server_alive() {
  mariadb-admin --no-defaults --socket="$VT_TEST_MYSQL_SOCKET" -u"$(id -un)" ping >/dev/null 2>&1 &&
    return 0
  echo "test.sh: the test server stopped during the run; the end of its log:" >&2
  tail -n 60 "$VT_TEST_MYSQL_DIR/error.log" >&2 || true
  return 1
}

status=0
run_child ctest --test-dir build --output-on-failure -j"$jobs" || status=$?
server_alive || exit 1
if [ "${CI:-}" = "true" ]; then
  export ASAN_OPTIONS="detect_leaks=1"
  export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  run_child ctest --test-dir build-sanitize --output-on-failure -j"$jobs" || status=$?
  server_alive || status=1
fi
exit "$status"
