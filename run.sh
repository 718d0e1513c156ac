#!/usr/bin/env bash
# The program's main job, end to end, on a fresh Debian 12 machine:
#
#   ./run.sh            export a small sample library with `vellumtide --cmd` (no display needed)
#   ./run.sh --window   open the main window on the same setup (needs a display: DISPLAY set)
#
# Installs what is missing, builds (Release, showing the build's progress), starts a private
# MariaDB server, makes a sample library with its settings file in a temporary HOME, runs
# Vellumtide, and shows what landed in each table and the cover files written. The server is
# stopped and the temporary folder removed whatever happens, Ctrl+C (once or more) included.
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD

mode=cmd
case "${1:-}" in
  "") ;;
  --window) mode=window ;;
  *) echo "usage: $0 [--window]" >&2; exit 2 ;;
esac
if [ "$mode" = window ] && [ -z "${DISPLAY:-}" ]; then
  echo "run.sh: --window needs a display (DISPLAY is not set)" >&2
  exit 2
fi

scripts/install-deps.sh

echo "== Building (Release; a first build takes one to several minutes)"
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DVELLUMTIDE_BUILD_BENCH=OFF >/dev/null
cmake --build build-release -j"$(nproc)" --target vellumtide vellumtide_sample_library
echo "Built: build-release/bin/vellumtide"

source scripts/run-helpers.sh
demo=""
cleanup() {
  end_child
  remove_run_folder "$demo"
}
clean_up_at_exit cleanup
demo=$(mktemp -d "${TMPDIR:-/tmp}/vellumtide-demo.XXXXXX")

echo "== Starting a private MariaDB server"
server=$(TMPDIR="$demo" tests/mysql_test_server.sh start)
eval "$server"

# A user of its own: the settings file, the address book and the documents folder live here.
export HOME=$demo/home
export XDG_CONFIG_HOME=$HOME/.config
export XDG_DATA_HOME=$HOME/.local/share
export XDG_RUNTIME_DIR=$demo/runtime
mkdir -p "$HOME"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
database=deliciouslibrary

echo "== Making the sample library"
run_child build-release/bin/vellumtide_sample_library "$demo/library" "$database"
settings=$XDG_CONFIG_HOME/org.example.vellumtide.plist
echo "Settings file: $settings (the password is not shown)"
sed -e '/<key>mysqlPass<\/key>/{n;s/>[^<]*</>********</;}' "$settings" | sed -e 's/^/    /'

status=0
if [ "$mode" = window ]; then
  echo "== Opening the main window (close it to finish)"
  run_child build-release/bin/vellumtide || status=$?
else
  echo "== Running: vellumtide --cmd (no display)"
  run_child env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    build-release/bin/vellumtide --cmd </dev/null || status=$?
fi
echo "Vellumtide exited with code $status"

# The server's own account of the user who started it, through its socket.
sql() {
  mariadb --no-defaults --socket="$VT_TEST_MYSQL_SOCKET" -u"$(id -un)" --table "$database" -e "$1"
}
echo "== What landed in MySQL ($database)"
if sql "SELECT 1" >/dev/null 2>&1; then
  echo "-- titles"
  sql "SELECT ID, MediaType, Title, Author, Publisher, systemCreated FROM titles ORDER BY ID"
  echo "-- shelves"
  sql "SELECT id, shelfname, uuid FROM shelves ORDER BY id"
  echo "-- shelftitles"
  sql "SELECT shelfuuid, shelfid, titleuuid FROM shelftitles"
  echo "-- borrowers"
  sql "SELECT id, abuniqueid, firstname, lastname FROM borrowers ORDER BY id"
  echo "-- loans"
  sql "SELECT id, borrowerid, mediauuid, duedate FROM loans ORDER BY id"
else
  echo "(the database $database does not exist)"
fi

echo "== Cover files written"
covers=$demo/library/covers
if [ -n "$(find "$covers" -type f 2>/dev/null | head -1)" ]; then
  (cd "$covers" && find . -type f -printf '%P\t%s bytes\n' | sort)
else
  echo "(none)"
fi

exit "$status"
