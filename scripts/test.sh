#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#   1. the sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer), all tests,
#      with a private Xvfb server for the window tests;
#   2. the threaded window tests again under ThreadSanitizer;
#   3. a short run of every libFuzzer target (scripts/fuzz.sh runs them longer);
#   4. the Windows variant, cross-compiled with MinGW-w64, and its tests run
#      under Wine (a prefix of the build folder's own, the private Xvfb).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)

scripts/install-deps.sh

echo "== sanitizer build and tests"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVA_SANITIZE=ON -DORVA_BENCH=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build/asan -j "$jobs"
LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp" \
  scripts/with-xvfb.sh ctest --test-dir build/asan --output-on-failure --timeout 120 -j "$jobs"

echo "== ThreadSanitizer build of the threaded tests"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVA_TSAN=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
# grep reads the whole list: with -q it would stop early, cmake would die of
# SIGPIPE and pipefail would take the stage for absent.
if cmake --build build/tsan --target help | grep '^thread_tests:' >/dev/null; then
  cmake --build build/tsan -j "$jobs" --target thread_tests
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    scripts/with-xvfb.sh ctest --test-dir build/tsan --output-on-failure --timeout 120 -L threads -j "$jobs"
else
  echo "(no threaded tests yet)"
fi

echo "== fuzz targets, a short run each"
scripts/fuzz.sh 15

echo "== Windows variant (MinGW-w64 cross-compile) and its tests under Wine"
wine_start=$SECONDS
cmake -S . -B build/mingw -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVA_TESTS=ON \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" >/dev/null
# The Wine prefix first, so that listing the tests during the build does not wait for it.
scripts/wine-run.sh build/mingw/wineprefix cmd /c exit 0 >/dev/null
cmake --build build/mingw -j "$jobs"
scripts/with-xvfb.sh scripts/wine-ctest.sh build/mingw --output-on-failure --timeout 120 -j "$jobs"
echo "(Windows build and tests under Wine: $((SECONDS - wine_start)) s)"

echo "== all tests passed"
