#!/usr/bin/env bash
# Each layer includes only its own headers and those of the layers below it: the window (app)
# over the export engine (export) over records, property lists and the platform layer. The
# libraries link the same way; this also catches an include whose symbols happen to be inline.
set -euo pipefail
src="$(dirname "$0")/../src"
status=0
check() {  # check <folder> <forbidden include prefix>...
  local folder=$1
  shift
  for prefix in "$@"; do
    if grep -rn --include='*.cpp' --include='*.h' -E "#include \"${prefix}/" "$src/$folder"; then
      echo "src/$folder must not include ${prefix}/ headers" >&2
      status=1
    fi
  done
}
check export app
for lower in records plist platform; do
  check "$lower" export app
done
exit "$status"
