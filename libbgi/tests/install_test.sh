#!/usr/bin/env bash
# install_test.sh <build dir> <example.cpp> [extra compiler flags]
# Installs the build into a fresh prefix, then builds a BGI program against it
# twice: with pkg-config, and as a CMake project using find_package(bgi).
set -euo pipefail
build=$1
example=$2
flags=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
test -f "$prefix/lib/pkgconfig/bgi.pc"
test -f "$prefix/include/bgi/graphics.h"

export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
# shellcheck disable=SC2046,SC2086
g++ $flags "$example" $(pkg-config --cflags --libs bgi) -o "$prefix/with-pkg-config"
test -x "$prefix/with-pkg-config"

cmake -S "$here/consumer" -B "$prefix/consumer-build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_FLAGS="$flags" -DBGI_EXAMPLE="$example" >/dev/null
cmake --build "$prefix/consumer-build" >/dev/null
test -x "$prefix/consumer-build/consumer"
echo "installed libbgi builds programs with pkg-config and with find_package(bgi)"
