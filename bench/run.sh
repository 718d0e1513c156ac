#!/usr/bin/env bash
# Benchmark of the two exports: bench/run.sh [N]   (N titles, default 10000)
#
# Builds the tools in a release build (build-bench/), starts a private MariaDB server, writes a
# synthetic store of N titles (and one of 2N), and times
#   (a) a first Export to DB into an empty database,
#   (b) a second Export to DB of the same store,
#   (c) Make Script,
#   (d) the mariadb client replaying that script into an empty database;
# each three times after an untimed warm-up export, then prints the medians, the ratios a/d and
# b/d and the peak memory of (a) at N and 2N. The server is stopped at the end whatever happens.
set -euo pipefail
cd "$(dirname "$0")/.."

n=${1:-10000}
case "$n" in ''|*[!0-9]*) echo "usage: bench/run.sh [N]" >&2; exit 2 ;; esac
build=build-bench

build_log=$(mktemp "${TMPDIR:-/tmp}/vt-bench-build.XXXXXX")
if ! { cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELLUMTIDE_BUILD_TESTS=ON \
         -DVELLUMTIDE_BUILD_BENCH=ON -DVELLUMTIDE_SANITIZE=OFF &&
       cmake --build "$build" -j"$(nproc)" --target vt_bench_store vt_bench_driver; } \
     >"$build_log" 2>&1; then
  cat "$build_log" >&2; rm -f "$build_log"; exit 1
fi
rm -f "$build_log"

work=$(mktemp -d "${TMPDIR:-/tmp}/vt-bench.XXXXXX")
server_dir=""
cleanup() {
  if [ -n "$server_dir" ]; then tests/mysql_test_server.sh stop "$server_dir" || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

server=$(tests/mysql_test_server.sh start)
eval "$server"
server_dir=$VT_TEST_MYSQL_DIR
# The client reads the password from a private option file, not from its command line.
umask 077
printf '[client]\nhost=%s\nport=%s\nuser=%s\npassword=%s\n' "$VT_TEST_MYSQL_HOST" \
  "$VT_TEST_MYSQL_PORT" "$VT_TEST_MYSQL_USER" "$VT_TEST_MYSQL_PASSWORD" >"$work/client.cnf"
client() { mariadb --defaults-file="$work/client.cnf" "$@"; }

store="$build/bench/vt_bench_store"
driver="$build/bench/vt_bench_driver"
"$store" "$work/library.sqlite" "$n" >/dev/null
"$store" "$work/library2.sqlite" "$((2 * n))" >/dev/null

# Runs the driver; its summary line goes to $work/<name>.out, its messages to <name>.err.
run_driver() {
  local name=$1; shift
  if ! "$driver" "$@" >"$work/$name.out" 2>"$work/$name.err"; then
    echo "bench: $name failed:" >&2; cat "$work/$name.err" >&2; exit 1
  fi
  if grep -q '^message: ' "$work/$name.err"; then
    echo "bench: $name showed messages:" >&2; grep '^message: ' "$work/$name.err" | head -5 >&2
  fi
}
field() { sed -n "s/.*$2=\([^ ]*\).*/\1/p" "$work/$1.out"; }

# A fresh server pays for its first writes (tablespaces, buffer pool); an untimed export first
# gives every timed run the same warm server.
run_driver warm export --store "$work/library.sqlite" --db bench_warm
client -e "DROP DATABASE bench_warm"

# Each run three times; the median counts, since a shared machine's timings vary.
median() { printf '%s\n' "$@" | sort -g | sed -n 2p; }
as=(); bs=(); cs=(); ds=()
for rep in 1 2 3; do
  mkdir -p "$work/images-a$rep" "$work/images-c$rep"
  run_driver "a$rep" export --store "$work/library.sqlite" --db "bench_a$rep" \
    --images "$work/images-a$rep"
  run_driver "b$rep" export --store "$work/library.sqlite" --db "bench_a$rep" \
    --images "$work/images-a$rep"
  run_driver "c$rep" script --store "$work/library.sqlite" --db bench_d \
    --images "$work/images-c$rep" --script "$work/script.sql"
  client -e "DROP DATABASE IF EXISTS bench_d"
  start=$(date +%s.%N)
  client <"$work/script.sql"
  end=$(date +%s.%N)
  as+=("$(field "a$rep" seconds)"); bs+=("$(field "b$rep" seconds)")
  cs+=("$(field "c$rep" seconds)")
  ds+=("$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')")
done
mkdir -p "$work/images-a2"
run_driver a2 export --store "$work/library2.sqlite" --db bench_a2 --images "$work/images-a2"

a=$(median "${as[@]}"); b=$(median "${bs[@]}"); c=$(median "${cs[@]}"); d=$(median "${ds[@]}")
mem_n=$(field a1 peak_kib); mem_2n=$(field a2 peak_kib)
titles_a=$(client -N -e "SELECT COUNT(*) FROM bench_a1.titles")
titles_d=$(client -N -e "SELECT COUNT(*) FROM bench_d.titles")
script_mib=$(awk -v s="$(stat -c %s "$work/script.sql")" 'BEGIN { printf "%.1f", s / 1048576 }')

awk -v n="$n" -v a="$a" -v b="$b" -v c="$c" -v d="$d" -v m1="$mem_n" -v m2="$mem_2n" \
  -v ta="$titles_a" -v td="$titles_d" -v sm="$script_mib" 'BEGIN {
  printf "Vellumtide benchmark, N = %d titles (rows in titles: export %d, replayed script %d)\n", n, ta, td
  printf "(median of three runs each, after an untimed warm-up export)\n"
  printf "(a) first Export to DB          %8.3f s\n", a
  printf "(b) second Export to DB         %8.3f s\n", b
  printf "(c) Make Script                 %8.3f s   (%s MiB script)\n", c, sm
  printf "(d) mariadb replays the script  %8.3f s\n", d
  printf "a/d = %.2f   (goal <= 1.0)\n", a / d
  printf "b/d = %.2f   (goal <= 1.5)\n", b / d
  printf "peak memory of (a): N %.1f MiB, 2N %.1f MiB, growth %+.1f%%   (goal < 100 MiB, < 10%%)\n", m1 / 1024, m2 / 1024, (m2 - m1) * 100 / m1
}'

# Where each run spends its time: the sections, from their announcement to their closing caption.
sections() {
  awk '
    / Status: Processing [^.]*\.\.\.$/ { start = $1 }
    /complete!$/ {
      if ($0 ~ /orrower/) b += $1 - start; else if ($0 ~ /helf/) s += $1 - start; else t += $1 - start
    }
    END { printf "borrowers and loans %.3f s, shelves %.3f s, titles %.3f s\n", b, s, t }
  ' "$work/$1.err"
}
echo "sections of (a): $(sections a1)"
echo "sections of (b): $(sections b1)"
echo "sections of (c): $(sections c1)"
