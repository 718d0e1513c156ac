#!/usr/bin/env bash
# Benchmark of the two exports: bench/run.sh [N [REMOTE_N [WINDOW_N]]]
#   N         titles in the store (default 10000)
#   REMOTE_N  titles for the remote runs (default N; 0 leaves them out)
#   WINDOW_N  titles for the window runs (default 50000; 0 leaves them out)
#
# Builds the tools in a release build (build-bench/), starts a private MariaDB server, writes a
# synthetic store of N titles (and one of 2N), and times
#   (a) a first Export to DB into an empty database,
#   (b) a second Export to DB of the same store,
#   (c) Make Script,
#   (d) the mariadb client replaying that script into an empty database,
#   the floor: the mariadb client sending all titles of that script as one multi-row INSERT into
#       an empty titles table (the same rows the export writes);
# then, as against a server across a network, (a) and (d) once more on a store of REMOTE_N titles
# through a proxy (vt_bench_delay_proxy) that delays every chunk by 1 ms in each direction;
# then (a) on a store of WINDOW_N titles with the window hidden, as `vellumtide --cmd` runs, and
# with the window shown on a virtual screen (Xvfb), at WINDOW_N and 2 WINDOW_N titles.
# Each figure is the median of three runs after an untimed warm-up export; the peak memory of (a)
# is taken at N and 2N. It prints the times, the table of figures and goals, and where (a), (b),
# (c), the remote (a) and the shown window's (a) spend their time, with the check of the store
# that every run makes before its first section timed alone on each store.
#
# How long it takes (8 cores): 5 to 7 minutes at the defaults, as busy as the machine is: 2.5 to 3
# in the remote runs, mostly the client replaying the script through the proxy (50 to 65 s a
# run), and 2 to 2.5 in the window runs (writing their two stores takes 50 s);
# `bench/run.sh 10000 2000 0` under 2 minutes.
#
# The server, the proxy, Xvfb, any run still going and the temporary folder go at the end,
# whatever ends the script, Ctrl+C once or more included (short of SIGKILL, after which the proxy
# still ends with the script).
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: bench/run.sh [N [REMOTE_N [WINDOW_N]]]" >&2; exit 2; }
[ $# -le 3 ] || usage
n=${1:-10000}
remote_n=${2:-$n}
window_n=${3:-50000}
case "$n" in '' | *[!0-9]* | 0) usage ;; esac
case "$remote_n" in '' | *[!0-9]*) usage ;; esac
case "$window_n" in '' | *[!0-9]*) usage ;; esac
build="build-bench"
began=$SECONDS

source scripts/run-helpers.sh
work=""
proxy_pid=""
xvfb_pid=""
cleanup() {
  end_child
  end_process "$proxy_pid"
  end_process "$xvfb_pid"
  remove_run_folder "$work"
}
clean_up_at_exit cleanup
work=$(mktemp -d "${TMPDIR:-/tmp}/vt-bench.XXXXXX")

# Prints what a command reads from a background process's output (its port, its display) once
# there is something, waiting up to 5 s while the process lives; prints nothing otherwise.
await_output() {
  local pid=$1 value=""; shift
  for _ in $(seq 1 100); do
    value=$("$@")
    [ -z "$value" ] || break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  printf '%s' "$value"
}

scripts/install-deps.sh
if ! { cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELLUMTIDE_BUILD_TESTS=ON \
         -DVELLUMTIDE_BUILD_BENCH=ON -DVELLUMTIDE_SANITIZE=OFF &&
       cmake --build "$build" -j"$(nproc)" \
         --target vt_bench_store vt_bench_driver vt_bench_delay_proxy; } \
     >"$work/build.log" 2>&1; then
  cat "$work/build.log" >&2; exit 1
fi
store="$build/bench/vt_bench_store"
driver="$build/bench/vt_bench_driver"
proxy="$build/bench/vt_bench_delay_proxy"

server=$(TMPDIR="$work" tests/mysql_test_server.sh start)
eval "$server"
# Qt wants a runtime folder of the user's own (mode 0700); without one it makes one in /tmp and
# leaves it there.
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
# The client reads the password from a private option file, not from its command line.
umask 077
client_options() {
  printf '[client]\nprotocol=TCP\nhost=%s\nport=%s\nuser=%s\npassword=%s\n' \
    "$VT_TEST_MYSQL_HOST" "$1" "$VT_TEST_MYSQL_USER" "$VT_TEST_MYSQL_PASSWORD"
}
client_options "$VT_TEST_MYSQL_PORT" >"$work/client.cnf"
client=(mariadb --defaults-file="$work/client.cnf")

"$store" "$work/library.sqlite" "$n" >/dev/null
"$store" "$work/library2.sqlite" "$((2 * n))" >/dev/null

# Runs the driver against the server at a port; its summary line goes to $work/<name>.out, its
# messages to <name>.err.
run_driver() {
  local port=$1 name=$2; shift 2
  if ! run_child env VT_TEST_MYSQL_PORT="$port" "$driver" "$@" >"$work/$name.out" \
       2>"$work/$name.err"; then
    echo "bench: $name failed:" >&2; cat "$work/$name.err" >&2; exit 1
  fi
  if grep -q '^message: ' "$work/$name.err"; then
    echo "bench: $name showed messages:" >&2; grep '^message: ' "$work/$name.err" | head -5 >&2
  fi
}
field() { sed -n "s/.*$2=\([^ ]*\).*/\1/p" "$work/$1.out"; }

# Runs a client on a file of statements; its wall time, in seconds, goes to $elapsed.
elapsed=""
replay() {
  local file=$1; shift
  local start end
  start=$(date +%s.%N)
  if ! run_child "$@" <"$file" >/dev/null 2>"$work/client.err"; then
    echo "bench: the mariadb client failed on $file:" >&2; cat "$work/client.err" >&2; exit 1
  fi
  end=$(date +%s.%N)
  elapsed=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')
}
count_titles() { "${client[@]}" -N -e "SELECT COUNT(*) FROM \`$1\`.titles"; }
median() { printf '%s\n' "$@" | sort -g | sed -n 2p; }

# The check of a store that both exports make before their first section, timed alone: the
# median of three, in seconds, goes to $checked.
checked=""
time_check() {
  local file=$1 name=$2 rep times=()
  for rep in 1 2 3; do
    run_driver "$VT_TEST_MYSQL_PORT" "$name$rep" check --store "$file"
    times+=("$(field "$name$rep" seconds)")
  done
  checked=$(median "${times[@]}")
}
store_mib() { awk -v s="$(stat -c %s "$1")" 'BEGIN { printf "%.0f", s / 1048576 }'; }

time_check "$work/library.sqlite" check-n
check_n=$checked
time_check "$work/library2.sqlite" check-2n
check_2n=$checked

# A fresh server pays for its first writes (tablespaces, buffer pool); an untimed export first
# gives every timed run the same warm server.
run_driver "$VT_TEST_MYSQL_PORT" warm export --store "$work/library.sqlite" --db bench_warm
"${client[@]}" -e "DROP DATABASE bench_warm"

# Each run three times; the median counts, since a shared machine's timings vary.
as=(); bs=(); cs=(); ds=()
for rep in 1 2 3; do
  mkdir -p "$work/images-a$rep" "$work/images-c$rep"
  run_driver "$VT_TEST_MYSQL_PORT" "a$rep" export --store "$work/library.sqlite" \
    --db "bench_a$rep" --images "$work/images-a$rep"
  run_driver "$VT_TEST_MYSQL_PORT" "b$rep" export --store "$work/library.sqlite" \
    --db "bench_a$rep" --images "$work/images-a$rep"
  run_driver "$VT_TEST_MYSQL_PORT" "c$rep" script --store "$work/library.sqlite" --db bench_d \
    --images "$work/images-c$rep" --script "$work/script.sql"
  "${client[@]}" -e "DROP DATABASE IF EXISTS bench_d"
  replay "$work/script.sql" "${client[@]}"
  as+=("$(field "a$rep" seconds)"); bs+=("$(field "b$rep" seconds)")
  cs+=("$(field "c$rep" seconds)"); ds+=("$elapsed")
done
titles_a=$(count_titles bench_a1)
titles_d=$(count_titles bench_d)
mkdir -p "$work/images-a2"
run_driver "$VT_TEST_MYSQL_PORT" a2 export --store "$work/library2.sqlite" --db bench_a2 \
  --images "$work/images-a2"

# The floor: the script's session settings, its database and titles table (renamed to
# bench_floor), and all its titles rows as one INSERT.
floor_script() {
  awk '
    tolower($0) ~ /^insert into `titles` / {
      at = index(tolower($0), ") values (")
      row = substr($0, at + 9)
      sub(/;[ \t\r]*$/, "", row)
      if (rows++ == 0) printf "%s\n%s", substr($0, 1, at + 8), row
      else printf ",\n%s", row
      next
    }
    rows == 0 && /^(SET |USE |CREATE DATABASE |CREATE TABLE [^(]*`titles`)/ {
      gsub(/`bench_d`/, "`bench_floor`")
      print
    }
    END { if (rows == 0) exit 1; print ";" }
  ' "$1"
}
if ! floor_script "$work/script.sql" >"$work/floor.sql"; then
  echo "bench: no titles rows found in the script for the floor" >&2; exit 1
fi
# One statement of all titles is larger than the server's default packet limit: raise it for the
# floor runs alone, so that every export runs with the server's default.
packet=$("${client[@]}" -N -e "SELECT @@global.max_allowed_packet")
"${client[@]}" -e "SET GLOBAL max_allowed_packet = 1073741824"
floors=()
for rep in 1 2 3; do
  "${client[@]}" -e "DROP DATABASE IF EXISTS bench_floor"
  replay "$work/floor.sql" "${client[@]}" --max-allowed-packet=1G
  floors+=("$elapsed")
done
"${client[@]}" -e "SET GLOBAL max_allowed_packet = $packet"
titles_floor=$(count_titles bench_floor)

# The remote runs: (a) and (d) through the delay proxy.
ras=(); rds=(); rtt=""
if [ "$remote_n" -gt 0 ]; then
  remote_store="$work/library.sqlite"; remote_script="$work/script.sql"
  if [ "$remote_n" -ne "$n" ]; then
    remote_store="$work/remote.sqlite"; remote_script="$work/remote.sql"
    "$store" "$remote_store" "$remote_n" >/dev/null
    mkdir -p "$work/images-rc"
    run_driver "$VT_TEST_MYSQL_PORT" rc script --store "$remote_store" --db bench_d \
      --images "$work/images-rc" --script "$remote_script"
  fi

  "$proxy" "$VT_TEST_MYSQL_PORT" 1 >"$work/proxy.out" 2>"$work/proxy.log" &
  proxy_pid=$!
  proxy_port=$(await_output "$proxy_pid" sed -n 's/^port=//p' "$work/proxy.out")
  if [ -z "$proxy_port" ]; then
    echo "bench: the delay proxy did not start:" >&2; cat "$work/proxy.log" >&2; exit 1
  fi
  client_options "$proxy_port" >"$work/client-remote.cnf"
  remote_client=(mariadb --defaults-file="$work/client-remote.cnf")
  # A run that does not connect through the proxy is not a remote run.
  connections() { grep -c '^accepted ' "$work/proxy.log" || true; }
  through_proxy() {
    local before=$1 name=$2
    if [ "$(connections)" -le "$before" ]; then
      echo "bench: $name did not connect through the delay proxy" >&2; exit 1
    fi
  }

  # What one round trip costs through the proxy, and without it: 500 queries of the client.
  for _ in $(seq 1 500); do echo "SELECT 1;"; done >"$work/select.sql"
  replay "$work/select.sql" "${client[@]}"
  rtt_local=$elapsed
  replay "$work/select.sql" "${remote_client[@]}"
  rtt=$elapsed

  for rep in 1 2 3; do
    mkdir -p "$work/images-r$rep"
    before=$(connections)
    run_driver "$proxy_port" "ra$rep" export --store "$remote_store" --db "bench_r$rep" \
      --images "$work/images-r$rep"
    through_proxy "$before" "remote (a)"
    "${client[@]}" -e "DROP DATABASE IF EXISTS bench_d"
    before=$(connections)
    replay "$remote_script" "${remote_client[@]}"
    through_proxy "$before" "remote (d)"
    ras+=("$(field "ra$rep" seconds)"); rds+=("$elapsed")
  done
  titles_ra=$(count_titles bench_r1)
  titles_rd=$(count_titles bench_d)

  kill "$proxy_pid" 2>/dev/null || true
  wait "$proxy_pid" || true
  proxy_pid=""
fi

# The window runs: (a) with the window hidden, and shown on a virtual screen of its own.
hs=(); ws=(); w2s=()
if [ "$window_n" -gt 0 ]; then
  "$store" "$work/window.sqlite" "$window_n" >/dev/null
  "$store" "$work/window2.sqlite" "$((2 * window_n))" >/dev/null
  time_check "$work/window.sqlite" check-w
  check_w=$checked
  time_check "$work/window2.sqlite" check-w2
  check_w2=$checked

  # Xvfb picks a free display and writes its number once it takes connections.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/xvfb.display" \
    >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  display=$(await_output "$xvfb_pid" cat "$work/xvfb.display")
  if [ -z "$display" ]; then
    echo "bench: Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1
  fi
  export DISPLAY=":$display"

  # One run of (a) on a store; its images go once it is timed.
  window_run() {
    local name=$1 store_file=$2; shift 2
    mkdir -p "$work/images-$name"
    "${client[@]}" -e "DROP DATABASE IF EXISTS bench_w"
    run_driver "$VT_TEST_MYSQL_PORT" "$name" export --store "$store_file" --db bench_w \
      --images "$work/images-$name" "$@"
    rm -rf "$work/images-$name"
  }
  for rep in 1 2 3; do
    window_run "h$rep" "$work/window.sqlite"
    hs+=("$(field "h$rep" seconds)")
    window_run "w$rep" "$work/window.sqlite" --window shown
    ws+=("$(field "w$rep" seconds)")
    titles_w=$(count_titles bench_w)
    window_run "ww$rep" "$work/window2.sqlite" --window shown
    w2s+=("$(field "ww$rep" seconds)")
    titles_w2=$(count_titles bench_w)
  done
  "${client[@]}" -e "DROP DATABASE bench_w"

  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" || true
  xvfb_pid=""
fi

a=$(median "${as[@]}"); b=$(median "${bs[@]}"); c=$(median "${cs[@]}"); d=$(median "${ds[@]}")
floor=$(median "${floors[@]}")
mem_n=$(field a1 peak_kib); mem_2n=$(field a2 peak_kib)
script_mib=$(awk -v s="$(stat -c %s "$work/script.sql")" 'BEGIN { printf "%.1f", s / 1048576 }')

awk -v n="$n" -v a="$a" -v b="$b" -v c="$c" -v d="$d" -v f="$floor" -v sm="$script_mib" \
  -v ta="$titles_a" -v td="$titles_d" -v tf="$titles_floor" 'BEGIN {
  printf "Vellumtide benchmark, N = %d titles (rows in titles: export %d, replayed script %d, floor %d)\n", n, ta, td, tf
  printf "(median of three runs each, after an untimed warm-up export)\n"
  printf "(a) first Export to DB          %8.3f s\n", a
  printf "(b) second Export to DB         %8.3f s\n", b
  printf "(c) Make Script                 %8.3f s   (%s MiB script)\n", c, sm
  printf "(d) mariadb replays the script  %8.3f s\n", d
  printf "floor: mariadb, one INSERT      %8.3f s   (all titles of the script in one statement)\n", f
}'
awk -v n="$n" -v c1="$check_n" -v c2="$check_2n" -v m1="$(store_mib "$work/library.sqlite")" \
  -v m2="$(store_mib "$work/library2.sqlite")" 'BEGIN {
  printf "store check before the first section, alone: %.3f s at %d titles (%d MiB), %.3f s at %d (%d MiB)\n", c1, n, m1, c2, 2 * n, m2
}'
if [ "$remote_n" -gt 0 ]; then
  ra=$(median "${ras[@]}"); rd=$(median "${rds[@]}")
  awk -v rn="$remote_n" -v ra="$ra" -v rd="$rd" -v rt="$rtt" -v rl="$rtt_local" \
    -v ta="$titles_ra" -v td="$titles_rd" 'BEGIN {
  printf "remote, through a proxy that delays each chunk by 1 ms each way: %d titles (rows: export %d, replayed %d)\n", rn, ta, td
  printf "(one round trip of the client: %.2f ms through the proxy, %.2f ms without)\n", rt * 2, rl * 2
  printf "(a) first Export to DB          %8.3f s\n", ra
  printf "(d) mariadb replays the script  %8.3f s\n", rd
}'
else
  ra=""; rd=""
fi
if [ "$window_n" -gt 0 ]; then
  hidden=$(median "${hs[@]}"); shown=$(median "${ws[@]}"); shown2=$(median "${w2s[@]}")
  awk -v wn="$window_n" -v h="$hidden" -v w="$shown" -v w2="$shown2" -v tw="$titles_w" \
    -v tw2="$titles_w2" 'BEGIN {
  printf "window: (a) with the window hidden (as with --cmd) and shown on Xvfb (rows: %d, %d)\n", tw, tw2
  printf "(a) hidden window, %6d titles  %8.3f s\n", wn, h
  printf "(a) shown window,  %6d titles  %8.3f s\n", wn, w
  printf "(a) shown window,  %6d titles  %8.3f s\n", 2 * wn, w2
}'
  awk -v wn="$window_n" -v c1="$check_w" -v c2="$check_w2" \
    -v m1="$(store_mib "$work/window.sqlite")" -v m2="$(store_mib "$work/window2.sqlite")" 'BEGIN {
  printf "store check before the first section, alone: %.3f s at %d titles (%d MiB), %.3f s at %d (%d MiB)\n", c1, wn, m1, c2, 2 * wn, m2
}'
else
  hidden=""; shown=""; shown2=""
fi

echo
awk -v n="$n" -v rn="$remote_n" -v a="$a" -v b="$b" -v d="$d" -v f="$floor" -v ra="$ra" \
  -v rd="$rd" -v m1="$mem_n" -v m2="$mem_2n" -v wn="$window_n" -v h="$hidden" -v w="$shown" \
  -v w2="$shown2" '
  function row(figure, value, goal, met) {
    printf "| %s | %s | %s | %s |\n", figure, value, goal, met
  }
  function ratio(x, y) { return sprintf("%.2f", x / y) }
  function met(ok) { return ok ? "yes" : "no" }
  BEGIN {
    printf "| figure (%d titles, median of three) | value | goal | met |\n", n
    printf "|---|---|---|---|\n"
    row("local a/d (first Export to DB / client replay)", ratio(a, d), "<= 0.5", met(a / d <= 0.5))
    row("local b/d (second Export to DB / client replay)", ratio(b, d), "<= 0.6", met(b / d <= 0.6))
    if (rn > 0) {
      row(sprintf("remote a/d, 1 ms each way (%d titles)", rn), ratio(ra, rd), "<= 0.2",
          met(ra / rd <= 0.2))
    } else {
      row("remote a/d, 1 ms each way", "not run", "<= 0.2", "-")
    }
    growth = (m2 - m1) * 100 / m1
    row("peak memory of (a)", sprintf("%.1f MiB; %.1f MiB at 2N (%+.1f%%)", m1 / 1024, m2 / 1024, growth),
        "< 100 MiB, < +10% when N doubles", met(m1 < 100 * 1024 && m2 < 100 * 1024 && growth < 10))
    row("local a/floor (first Export to DB / one multi-row INSERT)", ratio(a, f), "none", "-")
    if (wn > 0) {
      row(sprintf("shown window / hidden (--cmd path), (a) at %d titles", wn), ratio(w, h), "<= 1.5",
          met(w / h <= 1.5))
      row(sprintf("shown window, (a) at %d / %d titles", 2 * wn, wn), ratio(w2, w), "<= 2.2",
          met(w2 / w <= 2.2))
    } else {
      row("shown window / hidden (--cmd path)", "not run", "<= 1.5", "-")
      row("shown window, (a) at 2 WINDOW_N / WINDOW_N titles", "not run", "<= 2.2", "-")
    }
  }'
echo

# Where each run spends its time: before the first section (the check of the store, whose time
# alone on that store is given, and for Export to DB the connection step), then the sections,
# from their announcement to their closing caption.
sections() {
  awk -v check="$2" '
    / Status: Processing [^.]*\.\.\.$/ { start = $1; if (first == "") first = $1 }
    /complete!$/ {
      if ($0 ~ /orrower/) b += $1 - start; else if ($0 ~ /helf/) s += $1 - start; else t += $1 - start
    }
    END {
      printf "before the first section %.3f s (the store check alone %.3f s),", first, check
      printf " borrowers and loans %.3f s, shelves %.3f s, titles %.3f s\n", b, s, t
    }
  ' "$work/$1.err"
}
echo "sections of (a): $(sections a1 "$check_n")"
echo "sections of (b): $(sections b1 "$check_n")"
echo "sections of (c): $(sections c1 "$check_n")"
if [ "$remote_n" -gt 0 ]; then
  checked=$check_n
  if [ "$remote_n" -ne "$n" ]; then
    time_check "$remote_store" check-r
  fi
  echo "sections of remote (a): $(sections ra1 "$checked")"
  echo "delay proxy: $(sed -n 's/^vt_bench_delay_proxy: //p' "$work/proxy.log")"
fi
if [ "$window_n" -gt 0 ]; then
  echo "sections of (a), hidden window: $(sections h1 "$check_w")"
  echo "sections of (a), shown window: $(sections w1 "$check_w")"
fi
elapsed_s=$((SECONDS - began))
echo "whole run: $((elapsed_s / 60)) min $((elapsed_s % 60)) s"
