#!/usr/bin/env bash
# wine-run.sh <prefix folder> <program.exe> [arguments...]
# Runs a Windows program under Wine in a prefix of its own, made on first use
# (quietly, no desktop menus or file associations, no Mono or Gecko
# downloads). The Windows build's tests run through this (CMake's
# cross-compiling emulator). Without Wine it fails: a missing Wine must never
# look like a passing test.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: wine-run.sh <prefix folder> <program.exe> [arguments...]" >&2; exit 2; }
prefix=$(realpath -m "$1") # Wine takes only an absolute one
shift

wine=$(command -v wine64 || true)
[ -n "$wine" ] || [ ! -x /usr/lib/wine/wine64 ] || wine=/usr/lib/wine/wine64
if [ -z "$wine" ]; then
  echo "wine-run.sh: Wine is not installed (Debian: wine64); the Windows tests cannot run" >&2
  exit 127
fi

# Without its preloader Wine maps itself after Linux has placed the loader's
# heap at a random address, now and then on the page every Windows process
# needs at 0x7ffe0000: the program then ends at once with status 1 ("failed
# to map the shared user data: c0000018" on Wine's error channel), and a
# CreateProcess inside Wine fails with "Internal error.". The preloader keeps
# those addresses free before anything else is mapped.
if [ ! -x "$(dirname "$(readlink -f "$wine")")/wine64-preloader" ]; then
  echo "wine-run.sh: Wine's preloader is not installed (Debian: wine64-preloader); without it Wine now and then fails to start a program" >&2
  exit 127
fi

export WINEPREFIX=$prefix
# Quiet unless told otherwise (the test run keeps Wine's error channel on).
export WINEDEBUG=${WINEDEBUG:--all}
# Mono and Gecko would be offered for download; menus and associations are
# the desktop's business, not a test's.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=win64

if [ ! -f "$prefix/.orva-ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  # Test programs listed in parallel by the build must not make it twice.
  exec 9>"$prefix.lock"
  flock 9
  if [ ! -f "$prefix/.orva-ready" ]; then
    rm -rf "$prefix"
    if ! DISPLAY="" timeout 300 "$wine" wineboot -i >"$prefix.log" 2>&1; then
      echo "wine-run.sh: making the Wine prefix $prefix failed (see $prefix.log)" >&2
      exit 1
    fi
    touch "$prefix/.orva-ready"
  fi
  exec 9>&-
fi

# Wine's helper processes (a console host, say) can inherit the output and
# outlive the program: whoever reads it (ctest) would wait for them. The
# program writes to a file instead, shown as it grows, and the run ends with
# the program itself.
out=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX")
started=$EPOCHREALTIME
exec 3<&0
"$wine" "$@" <&3 >"$out" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; rm -f "$out"' EXIT
trap 'exit 143' TERM INT
tail -s 0.1 -n +1 -f --pid="$pid" "$out"
status=0
wait "$pid" || status=$?
# A program that fails without a word (one killed by a signal, or one Wine
# could not start) would leave the reader with nothing to go on.
if [ "$status" != 0 ] && [ ! -s "$out" ]; then
  how="exit status $status"
  [ "$status" -le 128 ] || how+=" (as a Unix signal: SIG$(kill -l "$status" 2>/dev/null || echo "?"))"
  took=$(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')
  echo "wine-run.sh: $1 ended after $took s with $how and wrote nothing" >&2
fi
exit "$status"
