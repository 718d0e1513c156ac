#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Vellumtide need.
# Does nothing when every package is already there; otherwise one update, one install, through
# sudo for a user who is not root. An administrator can install the same list instead.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  qt6-base-dev libgl-dev
  libsqlite3-dev sqlite3
  # The server's programs alone (mariadbd, mariadb-install-db): the scripts start private servers
  # of their own, and no system-wide server is installed or started.
  libmariadb-dev mariadb-server-core mariadb-client
  libgtest-dev libgmock-dev clang-format
  python3 tzdata xvfb xauth
  # setpriv: tests run the program as an unprivileged user
  util-linux
  # tests make certificates for servers that offer TLS
  openssl
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$p")
done

[ ${#missing[@]} -eq 0 ] && exit 0

# The package lists come first: a minimal root or a container image starts with none.
by_hand() {
  echo "install-deps: an administrator can install them with:" >&2
  echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
  exit 1
}

# sudo clears the environment, so the non-interactive front end goes on its command line.
as_root=(env DEBIAN_FRONTEND=noninteractive)
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "install-deps: root is needed to install: ${missing[*]}" >&2
    by_hand
  fi
  as_root=(sudo DEBIAN_FRONTEND=noninteractive)
  echo "install-deps: installing with sudo: ${missing[*]}" >&2
else
  echo "install-deps: installing ${missing[*]}" >&2
fi
"${as_root[@]}" apt-get update -qq || by_hand
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2 || by_hand
