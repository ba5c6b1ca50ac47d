#!/usr/bin/env bash
# Builds the .deb of the build with CPack in a temporary folder, lists its
# contents and its control fields, and checks that it carries the program
# with its desktop files and depends on the libraries the program links.
#   debian_package.sh BUILD_DIR
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$out" > "$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log" >&2; exit 1; }
debs=("$out"/kavoro_*.deb)
[ -f "${debs[0]}" ] || { echo "cpack made no kavoro_*.deb" >&2; exit 1; }
deb=${debs[0]}

echo "== $(basename "$deb")"
dpkg-deb -I "$deb"
contents=$(dpkg-deb -c "$deb")
echo "$contents"

failed=0
for path in ./usr/bin/kavoro ./usr/share/applications/com.kavoro.kavoro.desktop \
    ./usr/share/metainfo/com.kavoro.kavoro.metainfo.xml ./usr/share/icons/hicolor/scalable/apps/kavoro.svg \
    ./usr/share/icons/hicolor/16x16/apps/kavoro.png ./usr/share/icons/hicolor/256x256/apps/kavoro.png; do
  grep -q " $path\$" <<< "$contents" || { echo "missing from the package: $path" >&2; failed=1; }
done
# The network layer, which the program loads once its window is shown.
grep -q "/lib/.*kavoro/kavoro_network\.so$" <<< "$contents" ||
  { echo "missing from the package: the network module" >&2; failed=1; }
[ "$(dpkg-deb -f "$deb" Package)" = kavoro ] || { echo "the package is not named kavoro" >&2; failed=1; }

# Found by dpkg-shlibdeps from what the program links, and the two that
# nothing links but the program needs.
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6widgets6 libqt6gui6 libqt6core6 libcurl4 libpng16-16 libjpeg62-turbo libc6 \
    qt6-qpa-plugins fonts-wqy-microhei; do
  grep -Eq "(^|[ ,|])$package( |,|$)" <<< "$depends" || { echo "Depends lacks $package: $depends" >&2; failed=1; }
done
exit $failed
