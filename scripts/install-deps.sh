#!/usr/bin/env bash
# Installs the Debian packages the project needs. Idempotent: quiet and quick
# when everything is already present.
set -euo pipefail

packages=(
  # build and tests
  cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  # fuzz targets (libFuzzer)
  clang libclang-rt-14-dev
  # cross-compiling the Windows variant, and running its tests (GoogleTest's
  # source built with the cross compiler; Wine, with the preloader that keeps
  # Wine's fixed addresses free: see scripts/wine-run.sh)
  g++-mingw-w64-x86-64-posix googletest wine64 wine64-preloader
  # platform/: X11 (MIT-SHM; XTest and XFixes for tests), fonts, text
  libx11-dev libxext-dev libxtst-dev libxfixes-dev xvfb x11-utils
  # the dialog helper program (GTK 3 file chooser, and the print dialog through the CUPS print
  # backend that libgtk-3-0 carries)
  libgtk-3-dev
  libfreetype-dev libfontconfig-dev fonts-liberation fonts-dejavu-core fonts-dancingscript
  # platform/ pictures: JPEG, GIF and PNG decoders
  libjpeg62-turbo-dev libgif-dev libpng-dev
  # platform/ printing: libcups, a private scheduler in tests, pdftoppm to read jobs back
  libcups2-dev cups-daemon poppler-utils
  # pos's outside programs
  zint curl cups-client
  # tests: loopback HTTPS server, picture checks
  openssl libssl-dev libpng-dev
  # bench/ only
  libcairo2-dev
  # pos's PostgreSQL store: the client library, and the server the tests start privately
  libpq-dev postgresql
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
