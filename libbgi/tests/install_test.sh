#!/usr/bin/env bash
# install_test.sh <build dir> <extra compiler flags> <example.cpp>...
# Installs the build into a fresh prefix, then builds each BGI program against
# it with pkg-config, and the first also as a CMake project using
# find_package(bgi).
set -euo pipefail
build=$1
flags=$2
shift 2
examples=("$@")
example=${examples[0]}
here=$(cd "$(dirname "$0")" && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
test -f "$prefix/lib/pkgconfig/bgi.pc"
test -f "$prefix/include/bgi/graphics.h"

export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
for program in "${examples[@]}"; do
  # shellcheck disable=SC2046,SC2086
  g++ $flags "$program" $(pkg-config --cflags --libs bgi) -o "$prefix/with-pkg-config"
  test -x "$prefix/with-pkg-config"
done

cmake -S "$here/consumer" -B "$prefix/consumer-build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_FLAGS="$flags" -DBGI_EXAMPLE="$example" >/dev/null
cmake --build "$prefix/consumer-build" >/dev/null
test -x "$prefix/consumer-build/consumer"
echo "installed libbgi builds programs with pkg-config and with find_package(bgi)"
