#!/usr/bin/env bash
# fuzz.sh [seconds] [target...]: builds the libFuzzer targets with clang in build/fuzz
# and runs each (or the named ones) for the given seconds (default 300). Inputs the
# fuzzer finds interesting stay in build/fuzz/corpus/<target> for the next run; a
# crash leaves its input in build/fuzz/crashes/ and makes the script fail.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${1:-300}
shift || true

cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVA_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
# grep reads the whole list: -q would stop early, and under pipefail the
# SIGPIPE it leaves cmake with would read as "no such target".
if ! cmake --build build/fuzz --target help | grep '^fuzzers:' >/dev/null; then
  echo "(no fuzz targets)"
  exit 0
fi
cmake --build build/fuzz -j "$(nproc)" --target fuzzers

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for seeds in build/fuzz/fuzz-bin/*.seeds; do
    targets+=("$(basename "$seeds" .seeds)")
  done
fi
mkdir -p build/fuzz/crashes
for t in "${targets[@]}"; do
  corpus=build/fuzz/corpus/$t
  mkdir -p "$corpus"
  seeds=$(cat "build/fuzz/fuzz-bin/$t.seeds")
  # the target's own limits per input (word-split on purpose: one flag a word)
  options=()
  read -r -a options <"build/fuzz/fuzz-bin/$t.options" || true
  echo "== fuzzing $t for ${seconds} s"
  # -timeout: one input taking over 10 s counts as a hang.
  build/fuzz/fuzz-bin/"$t" -max_total_time="$seconds" -timeout=10 -print_final_stats=0 "${options[@]}" \
    -artifact_prefix=build/fuzz/crashes/"$t"- "$corpus" ${seeds:+"$seeds"} 2>build/fuzz/"$t".log ||
    { tail -n 40 build/fuzz/"$t".log; echo "fuzz target $t failed; input in build/fuzz/crashes/" >&2; exit 1; }
  grep -E '^Done [0-9]+ runs' build/fuzz/"$t".log | tail -n 1 || true
done
