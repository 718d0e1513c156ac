# Shell functions that run.sh, test.sh and bench/run.sh share, for the processes they start and
# the private servers they leave in a folder of their own. Sourced, not run.

vt_repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Runs the cleanup (a function) at every end of the script: its own end, an error, or HUP, INT
# or TERM, which end it with the shell's usual status (129, 130, 143). From the first of these
# signals on, and all through the cleanup, further ones are ignored: a second Ctrl+C cannot cut
# the cleanup short, nor can one that comes while it runs. The commands it runs inherit that
# (the server script's stop as well, which the same Ctrl+C reaches).
clean_up_at_exit() {
  trap "ignore_signals; $1" EXIT
  trap 'ignore_signals; exit 129' HUP
  trap 'ignore_signals; exit 130' INT
  trap 'ignore_signals; exit 143' TERM
}
ignore_signals() {
  trap '' HUP INT TERM
}

# Ends a background process (given by its pid; nothing when empty) and waits for it.
end_process() {
  if [ -n "$1" ]; then
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
  fi
}

# Runs a command in the background, in a session and process group of its own, and waits for
# it: a signal reaches the traps at once (also while a window is open), and the cleanup ends the
# command with every process it started (end_child), such as the servers of a test. Whatever
# the command leaves running when it ends is ended too. The command reads the caller's standard
# input, which a command put in the background would not.
child_pid=""
run_child() {
  setsid "$@" <&0 &
  child_pid=$!
  local status=0
  wait "$child_pid" || status=$?
  end_group "$child_pid"
  child_pid=""
  return "$status"
}

# Ends the command that run_child runs, if any, with its whole process group. Its pid is signalled
# too: it leads its group only once setsid has run.
end_child() {
  if [ -n "$child_pid" ]; then
    kill -TERM -- "$child_pid" "-$child_pid" 2>/dev/null || true
    end_group "$child_pid"
    wait "$child_pid" 2>/dev/null || true
    child_pid=""
  fi
}

# Ends the processes of a process group (given by its leader's pid) and returns once none is
# left: TERM, then KILL for what is still there after 30 s.
end_group() {
  local group=$1 tries=0
  while kill -0 -- "-$group" 2>/dev/null; do
    case $tries in
      0) kill -TERM -- "-$group" 2>/dev/null || true ;;
      600) kill -KILL -- "-$group" 2>/dev/null || true ;;
      700) echo "run-helpers: the processes of group $group do not end" >&2; return 0 ;;
    esac
    tries=$((tries + 1))
    sleep 0.05
  done
}

# Stops every private server started with TMPDIR set to the folder. A server lives in the folder
# of the run that started it, so it is found even when the run ends while the server starts.
stop_private_servers() {
  local folder=$1 dir
  for dir in "$folder"/vt-mysql.*; do
    if [ -d "$dir" ]; then TMPDIR="$folder" "$vt_repo/tests/mysql_test_server.sh" stop "$dir" || true; fi
  done
}

# Stops the private servers in the run's folder and removes the folder (nothing when empty),
# with any file system still mounted in it: the tests of a full disk, run as root, mount one, and
# a test that a signal ends leaves it there.
remove_run_folder() {
  if [ -n "$1" ]; then
    stop_private_servers "$1"
    local device mountpoint rest
    while read -r device mountpoint rest; do
      case "$mountpoint" in "$1"/*) umount -l "$mountpoint" 2>/dev/null || true ;; esac
    done </proc/self/mounts
    rm -rf "$1"
  fi
}
