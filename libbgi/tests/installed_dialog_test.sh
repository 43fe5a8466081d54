#!/usr/bin/env bash
# installed_dialog_test.sh <build dir> <extra compiler flags> <installed_dialog.cpp> <example.cpp>
# Installs the build, moves the installed tree elsewhere, then builds a
# program against the moved tree (pkg-config) and shows a file dialog from
# it: the library must find its dialog helper in the tree it was linked
# from, with no path of the build folder or of the first prefix left in any
# installed file. The CMake package gives its programs the same run path.
set -euo pipefail
build=$(cd "$1" && pwd)
flags=$2
program=$3
example=$4
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset BGI_DIALOG_HELPER

cmake --install "$build" --prefix "$work/first" >/dev/null
mv "$work/first" "$work/moved"
moved=$work/moved
helper=$(find "$moved" -name bgi-dialog-helper -type f)
test -x "$helper" || { echo "no dialog helper installed" >&2; exit 1; }

# The build folder named in an installed file (debug information aside).
while IFS= read -r -d '' file; do
  copy=$work/checked
  cp "$file" "$copy"
  objcopy --strip-debug "$copy" 2>/dev/null || true
  if grep -q -F -e "$build" -e "$work/first" "$copy"; then
    echo "installed file $file names the build folder or the first prefix" >&2
    exit 1
  fi
done < <(find "$moved" -type f -print0)

export PKG_CONFIG_PATH="$moved/lib/pkgconfig"
# The shared library finds the helper beside itself; a program linked with
# the static one finds it from its run path.
for linking in shared static; do
  mode=()
  [ "$linking" = static ] && mode=(--static)
  # shellcheck disable=SC2046,SC2086
  g++ -std=c++20 $flags "$program" $(pkg-config "${mode[@]}" --cflags --libs bgi) \
    $(pkg-config --cflags --libs x11 xtst) -o "$work/dialog-program-$linking"
  echo "linked $linking:"
  (cd "$work" && "./dialog-program-$linking")
done

cmake -S "$here/consumer" -B "$work/consumer-build" -DCMAKE_PREFIX_PATH="$moved" \
  -DCMAKE_CXX_FLAGS="$flags" -DBGI_EXAMPLE="$example" >/dev/null
cmake --build "$work/consumer-build" >/dev/null
runpath=$(readelf -d "$work/consumer-build/consumer" | grep -E 'RUNPATH|RPATH' || true)
case "$runpath" in
  *"$moved/lib"*) ;;
  *) echo "a CMake-built program does not carry the library's folder in its run path: $runpath" >&2; exit 1 ;;
esac
echo "a program built against a moved install shows the dialogs"
