# Shell functions that run.sh, test.sh and bench/run.sh share, for the processes they start and
# the private servers they leave in a folder of their own. Sourced, not run.

vt_repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Ends a background process (given by its pid; nothing when empty) and waits for it.
end_process() {
  if [ -n "$1" ]; then
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
  fi
}

# Stops every private server started with TMPDIR set to the folder. A server lives in the folder
# of the run that started it, so it is found even when the run ends while the server starts.
stop_private_servers() {
  local folder=$1 dir
  for dir in "$folder"/vt-mysql.*; do
    if [ -d "$dir" ]; then TMPDIR="$folder" "$vt_repo/tests/mysql_test_server.sh" stop "$dir" || true; fi
  done
}

# A signal ends the script with the shell's usual status, through its EXIT trap.
exit_on_signals() {
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

# Runs a command in the background and waits for it, so that a signal reaches the traps at once
# (also while a window is open) and the cleanup can end the command (end_process "$child_pid").
# The command reads the caller's standard input, which a command put in the background would not.
child_pid=""
run_child() {
  "$@" <&0 &
  child_pid=$!
  local status=0
  wait "$child_pid" || status=$?
  child_pid=""
  return "$status"
}
