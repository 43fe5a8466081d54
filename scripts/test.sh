#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#   1. the sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer), all tests,
#      with a private Xvfb server for the window tests;
#   2. the threaded window tests again under ThreadSanitizer;
#   3. a short run of every libFuzzer target (scripts/fuzz.sh runs them longer);
#   4. the Windows variant, cross-compiled with MinGW-w64.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)

scripts/install-deps.sh

echo "== sanitizer build and tests"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVA_SANITIZE=ON -DORVA_BENCH=ON >/dev/null
cmake --build build/asan -j "$jobs"
LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp" \
  scripts/with-xvfb.sh ctest --test-dir build/asan --output-on-failure --timeout 120 -j "$jobs"

echo "== ThreadSanitizer build of the threaded tests"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVA_TSAN=ON >/dev/null
# grep reads the whole list: -q would stop early, and under pipefail the
# SIGPIPE it leaves cmake with would read as "no such target".
if cmake --build build/tsan --target help | grep '^thread_tests:' >/dev/null; then
  cmake --build build/tsan -j "$jobs" --target thread_tests
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    scripts/with-xvfb.sh ctest --test-dir build/tsan --output-on-failure --timeout 120 -L threads -j "$jobs"
else
  echo "(no threaded tests yet)"
fi

echo "== fuzz targets, a short run each"
scripts/fuzz.sh 15

echo "== Windows variant (MinGW-w64 cross-compile)"
cmake -S . -B build/mingw -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" >/dev/null
cmake --build build/mingw -j "$jobs"

echo "== all tests passed"
