#!/usr/bin/env bash
# screenshot-examples.sh [out-dir]: runs each program of examples/ on a
# private Xvfb and writes what its window shows as <out-dir>/<program>.png
# (default build/screenshots), to look at them side by side. The build goes
# to $SCREENSHOT_BUILD_DIR, build/screenshot when unset.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/screenshots}")
build=$(realpath -m "${SCREENSHOT_BUILD_DIR:-build/screenshot}")
programs=(
  "bgi_shapes|libbgi shapes"
  "bgi_keys|libbgi keys: arrows move, Esc quits"
  "bgi_classic|Windows BGI"
  "bgi_paint|libbgi paint: left button draws, right changes colour, Esc quits"
  "bgi_pictures|libbgi pictures"
  "bgi_save_picture|Save a picture"
  "bgi_classic_clock|Windows BGI"
  "bgi_classic_game|Catch the stars"
)
if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVA_TESTS=ON >/dev/null
fi
targets=(window_screenshot)
for entry in "${programs[@]}"; do targets+=("${entry%%|*}"); done
cmake --build "$build" --target "${targets[@]}" >/dev/null
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for entry in "${programs[@]}"; do
  program=${entry%%|*}
  title=${entry#*|}
  # One server per program, so a title two programs share is not mistaken.
  scripts/with-xvfb.sh bash -c '
    cd "$1"
    "$2" </dev/null >/dev/null 2>&1 &
    shown=$!
    status=0
    "$3" "$4" "$5" || status=$?
    kill $shown 2>/dev/null || true
    wait $shown 2>/dev/null || true
    exit $status
  ' _ "$work" "$build/examples/$program" "$build/pos/tests/e2e/window_screenshot" "$title" "$out/$program.png"
  echo "$out/$program.png"
done
