#!/usr/bin/env bash
# Installs what is missing, builds pos and runs it. pos keeps its store files
# (products.txt, cashiers.txt, admins.txt, the log and receipts) in the folder
# you start it from.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVA_TESTS=OFF >/dev/null
cmake --build "$root/build/release" -j "$(nproc)" --target pos >/dev/null
exec "$root/build/release/pos/pos" "$@"
