#!/usr/bin/env bash
# Takes the screenshot of the main window that the README shows: builds what is missing, opens
# the program on a virtual X screen (Xvfb) with a settings file of sample values in a temporary
# home folder, and writes docs/screenshot.png.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" --target vellumtide vellumtide_screenshot

settings_name=$(sed -n 's/.*kPreferencesFileName = "\([^"]*\)".*/\1/p' src/app/App.h)
if [ -z "$settings_name" ]; then
  echo "screenshot: no settings file name (kPreferencesFileName) in src/app/App.h" >&2
  exit 1
fi

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.config" "$home/.local/share"

# The sample settings: paths as a reader's home folder would have them (they need not exist).
entry() { printf '\t<key>%s</key>\n\t<%s>%s</%s>\n' "$1" "$2" "$3" "$2"; }
flag() { printf '\t<key>%s</key>\n\t<%s/>\n' "$1" "$2"; }
{
  printf '<?xml version="1.0" encoding="UTF-8"?>\n'
  printf '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
  printf '<plist version="1.0">\n<dict>\n'
  entry mysqlDBName string deliciouslibrary
  entry mysqlTable string titles
  entry mysqlHostName string localhost
  entry mysqlPort integer 3306
  entry mysqlUser string librarian
  entry mysqlPass string 'sample'
  flag blExportAlbums true
  flag blExportBooks true
  flag blExportMovies true
  flag blExportGames true
  flag blExportSoftware false
  flag blExportGadgets false
  flag blExportTools false
  flag blExportToys false
  flag blExportImages true
  flag blExportShelves true
  flag blExportLoans true
  entry deliciousLibraryFileName string \
    '/home/reader/.local/share/Delicious Library 2/Delicious Library Items.deliciouslibrary2'
  entry ImageExportDirName string '/home/reader/Documents/Covers'
  printf '</dict>\n</plist>\n'
} >"$home/.config/$settings_name"
chmod 600 "$home/.config/$settings_name"

mkdir -p docs
env -u WAYLAND_DISPLAY HOME="$home" XDG_CONFIG_HOME="$home/.config" \
  XDG_DATA_HOME="$home/.local/share" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1024x768x24 -br" \
  build/bin/vellumtide_screenshot docs/screenshot.png build/bin/vellumtide
