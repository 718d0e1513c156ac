#!/usr/bin/env bash
# A private MariaDB server for tests, the demo and benchmarks.
#
#   eval "$(tests/mysql_test_server.sh start)"   starts one and prints the VT_TEST_MYSQL_* exports
#   tests/mysql_test_server.sh stop [DIR]       stops the server of DIR (default $VT_TEST_MYSQL_DIR)
#
# Each server lives in its own temporary folder (data, socket, pid, log) on 127.0.0.1 at a free
# port, so several can run side by side. Stop kills only the server whose pid its folder holds.
#
# The server runs as the user who starts it, root or not. Besides the test user (over TCP, with
# the password printed), it has an account named after that user, who alone gets in through the
# socket without a password: `mariadb --no-defaults --socket="$VT_TEST_MYSQL_SOCKET" -u"$(id -un)"`.
#
# A start that fails, or that a signal ends, stops the server it started and removes its folder.
# No signal cuts the stopping of a server short, there or in `stop`.
set -euo pipefail

mariadbd_bin=$(command -v mariadbd || echo /usr/sbin/mariadbd)

free_port() {
  python3 - <<'PY'
import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])
s.close()
PY
}

# The folder of the server being started, for the clean-up of a start that does not finish.
starting_dir=""

# Once a stop has begun, HUP, INT and TERM wait for it: a second Ctrl+C (which reaches this
# script as well as its caller) cannot leave a server running or its folder half removed.
ignore_signals() {
  trap '' HUP INT TERM
}

# Stops the server of a start that does not finish, also one launched a moment before its pid
# was written down ($! is the last server launched: the start puts nothing else in the
# background).
abandon_start() {
  [ -n "$starting_dir" ] || return 0
  local launched=${!:-}
  if [ -n "$launched" ] && [ -d "$starting_dir" ]; then echo "$launched" >"$starting_dir/server.pid"; fi
  stop_dir "$starting_dir"
}

start() {
  local port pass user=vellumtide owner
  owner=$(id -un)
  pass=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
  trap 'ignore_signals; exit 129' HUP
  trap 'ignore_signals; exit 130' INT
  trap 'ignore_signals; exit 143' TERM
  trap 'ignore_signals; abandon_start' EXIT
  starting_dir=$(mktemp -d "${TMPDIR:-/tmp}/vt-mysql.XXXXXX")
  local dir=$starting_dir

  # --force skips the set-up's look-up of the host's name, which fails where the name does not
  # resolve (a minimal root or container without an /etc/hosts entry for it); the server skips
  # name resolution too. (--skip-name-resolve would not: the set-up looks the name up anyway.)
  # --user names the owner's account: the set-up gives it every privilege and lets that system
  # user alone in through the socket.
  if ! mariadb-install-db --no-defaults --user="$owner" --datadir="$dir/data" --force \
    --auth-root-authentication-method=socket --skip-test-db >"$dir/install.log" 2>&1; then
    cat "$dir/install.log" >&2
    exit 1
  fi

  mkdir -p "$dir/tmp"   # the server's own temporary tables, apart from other servers'
  local attempt alive=""
  for attempt in 1 2 3 4 5; do
    port=$(free_port)
    # --user only matters to root, who must name a user to run as; anyone else runs as
    # themselves, and naming themselves draws no warning.
    "$mariadbd_bin" --no-defaults --user="$owner" --datadir="$dir/data" \
      --bind-address=127.0.0.1 --port="$port" --socket="$dir/sock" \
      --pid-file="$dir/mariadbd.pid" --log-error="$dir/error.log" --tmpdir="$dir/tmp" \
      --skip-name-resolve --skip-log-bin --innodb-buffer-pool-size=128M \
      --innodb-flush-log-at-trx-commit=2 --max-connections=200 \
      >/dev/null 2>&1 &
    local server_pid=$!
    echo "$server_pid" >"$dir/server.pid"
    # The wait runs no command substitution: a signal that comes as bash begins one can make it
    # misparse its trap ("unexpected EOF") and end with status 2 instead of the signal's.
    local i
    for ((i = 0; i < 150; i++)); do
      # A ping answers once the server takes connections, even one it refuses to log in.
      if mariadb-admin --no-defaults --socket="$dir/sock" -u"$owner" ping >/dev/null 2>&1; then
        alive=yes
        break 2
      fi
      kill -0 "$server_pid" 2>/dev/null || break
      sleep 0.1
    done
    stop_dir "$dir" keep   # port taken or slow start: try again on another port
  done
  if [ -z "$alive" ]; then
    echo "mysql_test_server: the server did not start" >&2
    cat "$dir/error.log" >&2 || true
    exit 1
  fi

  if ! mariadb --no-defaults --socket="$dir/sock" -u"$owner" >"$dir/setup.log" 2>&1 <<SQL; then
CREATE USER '$user'@'%' IDENTIFIED BY '$pass';
CREATE USER '$user'@'localhost' IDENTIFIED BY '$pass';
GRANT ALL PRIVILEGES ON *.* TO '$user'@'%';
GRANT ALL PRIVILEGES ON *.* TO '$user'@'localhost';
FLUSH PRIVILEGES;
SQL
    echo "mysql_test_server: the server started, but its set-up as $owner failed:" >&2
    cat "$dir/setup.log" >&2
    exit 1
  fi

  starting_dir=""   # started: from now on the caller stops it
  cat <<OUT
export VT_TEST_MYSQL_HOST=127.0.0.1
export VT_TEST_MYSQL_PORT=$port
export VT_TEST_MYSQL_USER=$user
export VT_TEST_MYSQL_PASSWORD=$pass
export VT_TEST_MYSQL_SOCKET=$dir/sock
export VT_TEST_MYSQL_DIR=$dir
OUT
}

# Stops the server started in a folder; "keep" leaves the folder (for a retry).
stop_dir() {
  local dir=$1 keep=${2:-}
  [ -d "$dir" ] || return 0
  if [ -f "$dir/server.pid" ]; then
    local pid
    pid=$(cat "$dir/server.pid")
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null || true
      local i
      for i in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -9 "$pid" 2>/dev/null || true
    fi
    rm -f "$dir/server.pid"
  fi
  if [ -z "$keep" ]; then rm -rf "$dir"; else rm -rf "$dir/sock" "$dir/mariadbd.pid"; fi
}

case "${1:-}" in
  start) start ;;
  stop)
    ignore_signals
    dir=${2:-${VT_TEST_MYSQL_DIR:-}}
    [ -n "$dir" ] || { echo "mysql_test_server: no folder to stop" >&2; exit 1; }
    case "$dir" in "${TMPDIR:-/tmp}"/vt-mysql.*) ;; *) echo "mysql_test_server: not a server folder: $dir" >&2; exit 1 ;; esac
    stop_dir "$dir" ;;
  *) echo "usage: $0 start|stop [DIR]" >&2; exit 2 ;;
esac
