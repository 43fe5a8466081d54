#!/usr/bin/env bash
# wine-ctest.sh <Windows build folder> [ctest options...]: runs the Windows
# build's tests under Wine. One Wine server for the prefix is kept up for the
# whole run (each test program would otherwise start Wine's services anew) and
# stopped afterwards, with every Windows program still running in the prefix.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: wine-ctest.sh <Windows build folder> [ctest options...]" >&2; exit 2; }
build=$(cd "$1" && pwd)
shift
root=$(cd "$(dirname "$0")/.." && pwd)
prefix=$build/wineprefix

wineserver=$(command -v wineserver || true)
[ -n "$wineserver" ] || [ ! -x /usr/lib/wine/wineserver ] || wineserver=/usr/lib/wine/wineserver
if [ -z "$wineserver" ]; then
  echo "wine-ctest.sh: Wine is not installed (Debian: wine64); the Windows tests cannot run" >&2
  exit 127
fi
# The prefix is made (once) by a first program; its output is of no interest.
"$root/scripts/wine-run.sh" "$prefix" cmd /c exit 0 >/dev/null
export WINEPREFIX=$prefix
trap 'WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true' EXIT
"$wineserver" -k 2>/dev/null || true # the one the first program started, which would soon quit
"$wineserver" -p </dev/null >/dev/null 2>&1
# Wine's error channel stays on, so that a test failing inside Wine shows
# Wine's reason next to its own (its notes and warnings stay off).
export WINEDEBUG=fixme-all
# A test that reaches the command processor's pause would wait on an open input.
ctest --test-dir "$build" --no-tests=error "$@" </dev/null
