#!/usr/bin/env bash
# screenshot-logo.sh [out.png]: the README's picture of the splash logo.
# Builds pos and the screenshot tool, runs pos on a private Xvfb and writes
# what its logo window shows as a PNG (default docs/logo-window.png, which
# the logo's end-to-end test also compares against). The build goes to
# $SCREENSHOT_BUILD_DIR, build/screenshot when unset.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/logo-window.png}")
build=${SCREENSHOT_BUILD_DIR:-build/screenshot}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVA_TESTS=ON >/dev/null
cmake --build "$build" --target pos window_screenshot >/dev/null
mkdir -p "$(dirname "$out")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
scripts/with-xvfb.sh bash -c '
  cd "$1"
  "$2" </dev/null >/dev/null 2>&1 &
  pos=$!
  status=0
  "$3" "Orva Pharmacy Intro" "$4" || status=$?
  kill $pos 2>/dev/null || true
  wait $pos 2>/dev/null || true
  exit $status
' _ "$work" "$(realpath "$build")/pos/pos" "$(realpath "$build")/pos/tests/e2e/window_screenshot" "$out"
echo "$out"
