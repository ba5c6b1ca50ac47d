#!/usr/bin/env bash
# Installs the Debian packages that a purpose needs. Fast and silent when all
# are there; runs apt-get update once before installing what is missing.
#   scripts/setup-debian.sh [PURPOSE...]
#     build    the programs alone (Qt 6 Widgets, libcurl, libpng, libjpeg, zlib,
#              libchafa for the terminal program),
#              with what it loads at run time: Qt's platform plugins for X11
#              and Wayland, Qt's Chinese texts, a Chinese font
#     run      the program, the stand-in of the service and the demo on Xvfb
#              (scripts/run.sh)
#     test     everything the tests and benchmarks use (scripts/test.sh)
#     fuzz     the fuzz targets, built with clang, and libpng and libjpeg
#              from Debian's sources (scripts/fuzz.sh)
#     package  the program and its .deb (cpack -G DEB), checked by lintian
#     icon     rendering the icon's PNGs (scripts/render-icon.sh)
#     windows  the cross-build for Windows and its tests under Wine
#              (scripts/build-windows.sh): mingw-w64, Wine, NSIS, icotool
#              for the program's icon, zip, a Chinese font, what builds the
#              dependencies from Debian's sources, and what the window's
#              test under Wine plays it with (Xvfb, xdotool, xclip,
#              ImageMagick, the native stand-in's cpp-httplib)
#   With no purpose, all of them.
set -euo pipefail

build=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-qpa-plugins qt6-wayland qt6-translations-l10n fonts-wqy-microhei
  libcurl4-openssl-dev libpng-dev libjpeg-dev zlib1g-dev libchafa-dev libglib2.0-dev
)
run=("${build[@]}" libcpp-httplib-dev curl xvfb xauth xdotool xclip imagemagick)
package=("${build[@]}" dpkg-dev file binutils lintian)
test=(
  "${run[@]}" "${package[@]}"
  libgtest-dev libgmock-dev libbenchmark-dev libstb-dev libxcb1-dev
  x11-apps time desktop-file-utils appstream libssl-dev man-db
  dbus-daemon at-spi2-core python3-pyatspi weston tmux
  dosfstools fusefat
)
icon=(librsvg2-bin)
windows=(
  build-essential cmake ninja-build pkg-config dpkg-dev
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
  wine wine64 nsis fonts-wqy-microhei icoutils zip unzip
  libcpp-httplib-dev curl xvfb xauth xdotool xclip imagemagick
)
fuzz=(build-essential cmake clang-14 libclang-rt-14-dev libpng-dev libjpeg-dev zlib1g-dev dpkg-dev xz-utils)

purposes=("$@")
[ ${#purposes[@]} -eq 0 ] && purposes=(build run test fuzz package icon windows)
packages=()
for purpose in "${purposes[@]}"; do
  case "$purpose" in
    build) packages+=("${build[@]}") ;;
    run) packages+=("${run[@]}") ;;
    test) packages+=("${test[@]}") ;;
    fuzz) packages+=("${fuzz[@]}") ;;
    package) packages+=("${package[@]}") ;;
    icon) packages+=("${icon[@]}") ;;
    windows) packages+=("${windows[@]}") ;;
    *)
      echo "unknown purpose '$purpose' (build, run, test, fuzz, package, icon or windows)" >&2
      exit 2
      ;;
  esac
done

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
