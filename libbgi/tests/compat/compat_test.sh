#!/usr/bin/env bash
# compat_test.sh <case> <build dir> "<compiler flags>"
# Programs written for classic BGI compilers, built against the INSTALLED
# libbgi (a prefix inside the build tree, made by the case `install`) the
# way their users build them, then run on the X server in DISPLAY.
# Exit status 77: skipped (no X server for a case that opens windows).
set -euo pipefail
case_name=$1
build=$(realpath "$2")
read -r -a flags <<<"${3:-}"
here=$(cd "$(dirname "$0")" && pwd)
source_root=$(cd "$here/../../.." && pwd)
prefix=$build/compat-prefix
work=$build/compat-work/$case_name
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig

need_display() {
  if [[ -z ${DISPLAY:-} ]]; then
    echo "SKIP: no X server (run under scripts/with-xvfb.sh)"
    exit 77
  fi
}
bgi_flags() { pkg-config --cflags --libs bgi "$@"; }
# Whole outputs go to a file before grep: reading a pipe, grep -q would stop
# early, and under pipefail the writer's SIGPIPE would fail the check now and then.
needs_libbgi() {
  readelf -d "$1" >"$1.dynamic"
  grep -q 'NEEDED.*\[libbgi\.so\.0\]' "$1.dynamic"
}
uses_shared_libbgi() { needs_libbgi "$1"; }
no_shared_libbgi() { ! needs_libbgi "$1"; }

rm -rf "$work"
mkdir -p "$work"
cd "$work"

case $case_name in
install)
  rm -rf "$prefix"
  cmake --install "$build" --prefix "$prefix" >/dev/null
  for f in include/bgi/graphics.h include/bgi/conio.h include/bgi/dos.h lib/libbgi.a lib/libbgi.so.0 \
           lib/pkgconfig/bgi.pc lib/cmake/bgi/bgiConfig.cmake; do
    test -e "$prefix/$f" || { echo "not installed: $f"; exit 1; }
  done
  # Nothing else in the include folder is shadowed by the compatibility headers.
  for f in graphics.h conio.h dos.h; do
    test ! -e "$prefix/include/$f" || { echo "include/$f would shadow other packages' headers"; exit 1; }
  done
  ;;
every_call)
  need_display
  gcc "${flags[@]}" -std=c99 -Wall -Wextra -pedantic -Werror "$here/every_call.c" -o every_call $(bgi_flags x11 xtst)
  uses_shared_libbgi every_call
  ./every_call
  ;;
palette)
  need_display
  g++ "${flags[@]}" -Wall -Wextra -Werror "$here/palette.cpp" -o palette $(bgi_flags)
  ./palette
  ;;
headers)
  # <stdlib.h> before and after, as C and as C++; no window is opened.
  for lang in c c++; do
    for order in -DSTDLIB_FIRST -USTDLIB_FIRST; do
      program=headers-$lang$order
      gcc "${flags[@]}" -x "$lang" -Wall -Wextra -Werror $order "$here/headers_random.c" -x none -o "$program" $(bgi_flags) -lstdc++
      out=$(./"$program")
      [[ $out == "cputs! 42" ]] || { echo "$program wrote: $(printf '%q' "$out")"; exit 1; }
    done
  done
  # On a terminal the console calls also move the cursor and set colours.
  out=$(script -qec ./headers-c-DSTDLIB_FIRST /dev/null)
  for sequence in $'\e[2J\e[H' $'\e[4;3H' $'\e[93m' $'\e[44m' $'\e[K' $'\e[0m'; do
    [[ $out == *"$sequence"*cputs* || $out == *cputs*"$sequence"* ]] ||
      { echo "on a terminal, missing $(printf '%q' "$sequence") in $(printf '%q' "$out")"; exit 1; }
  done
  ;;
async_keys)
  need_display
  gcc "${flags[@]}" -Wall -Wextra -Werror "$here/async_keys.c" -o async_keys $(bgi_flags x11 xtst)
  ./async_keys
  ;;
lbgi_alone)
  # As when installed system-wide: the compiler and loader find it themselves.
  need_display
  export CPATH=$prefix/include LIBRARY_PATH=$prefix/lib
  g++ "${flags[@]}" -x c++ -I"$here" "$here/system_wide.c" -lbgi -o with-gxx
  gcc "${flags[@]}" -I"$here" "$here/system_wide.c" -lbgi -o with-gcc
  for program in with-gxx with-gcc; do
    uses_shared_libbgi $program
    LD_LIBRARY_PATH=$prefix/lib ./$program
  done
  ;;
static)
  need_display
  gcc "${flags[@]}" -I"$here" "$here/system_wide.c" -o static $(pkg-config --cflags --libs --static bgi)
  no_shared_libbgi static
  ./static
  ;;
cmake_package)
  need_display
  cmake -S "$here/consumer" -B consumer -DCMAKE_PREFIX_PATH="$prefix" -DCOMPAT_SOURCE_DIR="$here" \
    -DCMAKE_C_FLAGS="${flags[*]}" -DCMAKE_CXX_FLAGS="${flags[*]}" >/dev/null
  cmake --build consumer >/dev/null
  uses_shared_libbgi consumer/with_shared
  uses_shared_libbgi consumer/classic_cpp
  no_shared_libbgi consumer/with_static
  consumer/with_shared
  consumer/with_static
  consumer/classic_cpp
  ;;
classic_examples)
  # The two classic programs and the examples, built as their users build them.
  for source in "$source_root"/examples/classic_*.c; do
    name=$(basename "$source" .c)
    gcc "${flags[@]}" -Wall -Wextra -Werror "$source" -o "$name-c" $(bgi_flags)
    g++ "${flags[@]}" -Wall -Wextra -Werror -x c++ "$source" -x none -o "$name-cpp" $(bgi_flags)
  done
  for source in "$source_root"/examples/*.cpp; do
    g++ "${flags[@]}" "$source" -o "$(basename "$source" .cpp)" $(bgi_flags) \
      -DBGI_PICTURES_DIR="\"$source_root/examples/pictures\""
  done
  ;;
readme)
  # The README's lines as a newcomer types them, in a scratch HOME and a
  # copy of the source tree: install the library alone, then build with
  # pkg-config and with CMake.
  readme_block() { # the code block after "<!-- readme test: $1 -->"
    awk -v tag="<!-- readme test: $1 -->" '
      $0 == tag { found = 1; next }
      found && /^```/ { if (inside) exit; inside = 1; next }
      inside { print }' "$source_root/README.md"
  }
  for block in install pkg-config cmake hello.cpp CMakeLists.txt; do
    [[ -n $(readme_block "$block") ]] || { echo "README has no block '$block'"; exit 1; }
  done
  mkdir src home
  if git -C "$source_root" rev-parse --git-dir >/dev/null 2>&1; then
    git -C "$source_root" ls-files -z --cached --others --exclude-standard |
      tar -C "$source_root" --null -T - -cf - | tar -C src -xf -
  else
    tar -C "$source_root" --exclude=./build -cf - . | tar -C src -xf -
  fi
  if command -v ccache >/dev/null; then  # the scratch HOME would start an empty cache
    export CCACHE_DIR=${CCACHE_DIR:-$(ccache -k cache_dir)}
    export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  fi
  export HOME=$work/home
  unset PKG_CONFIG_PATH CMAKE_PREFIX_PATH
  (cd src && bash -euo pipefail -c "$(readme_block install)" >install.log 2>&1) ||
    { tail -30 src/install.log; exit 1; }
  mkdir "$HOME/hello"
  cd "$HOME/hello"
  readme_block hello.cpp >hello.cpp
  readme_block CMakeLists.txt >CMakeLists.txt
  cp "$source_root/examples/classic_clock.c" clock.c
  bash -euo pipefail -c "$(readme_block pkg-config)"
  bash -euo pipefail -c "$(readme_block cmake)" >/dev/null
  # Each finds the libbgi installed in the scratch HOME, or needs none.
  for program in hello clock build/hello; do
    libraries=$(ldd "$program")
    [[ $libraries == *"libbgi.so.0 => $HOME/.local/lib/"* ]] || { echo "$libraries"; exit 1; }
  done
  no_shared_libbgi hello-static
  ;;
*)
  echo "unknown case $case_name"
  exit 2
  ;;
esac
echo "$case_name: passed"
