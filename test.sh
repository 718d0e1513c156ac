#!/usr/bin/env bash
# The test command: installs what is missing, builds, starts a private MariaDB server, runs every
# test suite and stops the server again, whatever the outcome (Ctrl+C and kill too). With CI=true
# the whole suite runs a second time in a build with AddressSanitizer and UndefinedBehaviorSanitizer.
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

# The test server and the tests' runtime folder live in a folder of this run, so that the cleanup
# finds the server even when the run ends while it starts.
work=$(mktemp -d "${TMPDIR:-/tmp}/vt-testrun.XXXXXX")
source scripts/run-helpers.sh
cleanup() {
  stop_private_servers "$work"
  rm -rf "$work"
}
trap cleanup EXIT
exit_on_signals

server=$(TMPDIR="$work" tests/mysql_test_server.sh start)
eval "$server"
# Qt wants a runtime folder of the user's own (mode 0700) and warns without one.
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"

# A server that died under the tests explains every failure after it: show why.
server_alive() {
  mariadb-admin --no-defaults --socket="$VT_TEST_MYSQL_SOCKET" -u"$(id -un)" ping >/dev/null 2>&1 &&
    return 0
  echo "test.sh: the test server stopped during the run; the end of its log:" >&2
  tail -n 60 "$VT_TEST_MYSQL_DIR/error.log" >&2 || true
  return 1
}

status=0
ctest --test-dir build --output-on-failure -j"$jobs" || status=$?
server_alive || exit 1
if [ "${CI:-}" = "true" ]; then
  export ASAN_OPTIONS="detect_leaks=1"
  export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs" || status=$?
  server_alive || status=1
fi
exit "$status"
