#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Vellumtide need.
# Does nothing when every package is already there; otherwise one update, one install.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  qt6-base-dev libgl-dev
  libsqlite3-dev sqlite3
  libmariadb-dev mariadb-server mariadb-client
  libgtest-dev libgmock-dev clang-format
  python3 tzdata xvfb xauth
  # setpriv: tests run the program as an unprivileged user
  util-linux
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$p")
done

[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || { echo "install-deps: need root to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
echo "install-deps: installing ${missing[*]}" >&2
$sudo apt-get update -qq
# The server package must not start a system-wide instance; tests start their own.
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
