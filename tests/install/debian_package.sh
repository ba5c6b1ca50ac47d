#!/usr/bin/env bash
# Builds the .deb of the build with CPack in a temporary folder, lists its
# contents and its control fields, and checks that it carries the program
# with its desktop files, manual page, copyright and changelog, depends on
# the libraries the program links and the packages it loads, keeps one
# version everywhere, has no maintainer scripts, and that lintian has no
# error and no warning about it.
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
fail() { echo "$*" >&2; failed=1; }
for path in ./usr/bin/kavoro ./usr/share/applications/com.kavoro.kavoro.desktop \
    ./usr/share/metainfo/com.kavoro.kavoro.metainfo.xml ./usr/share/icons/hicolor/scalable/apps/kavoro.svg \
    ./usr/share/icons/hicolor/16x16/apps/kavoro.png ./usr/share/icons/hicolor/256x256/apps/kavoro.png \
    ./usr/share/man/man1/kavoro.1.gz ./usr/share/doc/kavoro/copyright ./usr/share/doc/kavoro/changelog.gz; do
  grep -q " $path\$" <<< "$contents" || fail "missing from the package: $path"
done
# The network layer, which the program loads once its window is shown, in
# a private folder that is no library path.
grep -q " \./usr/lib/kavoro/modules/kavoro_network\.so$" <<< "$contents" ||
  fail "missing from the package: the network module"
[ "$(dpkg-deb -f "$deb" Package)" = kavoro ] || fail "the package is not named kavoro"

# Found by dpkg-shlibdeps from what the program links, and those that
# nothing links but the program needs: Qt's platform plugins (Wayland's
# too), Qt's Chinese texts and a Chinese font.
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6widgets6 libqt6gui6 libqt6core6 libcurl4 libpng16-16 libjpeg62-turbo libc6 \
    qt6-qpa-plugins qt6-wayland qt6-translations-l10n fonts-wqy-microhei; do
  grep -Eq "(^|[ ,|])$package( |,|$)" <<< "$depends" || fail "Depends lacks $package: $depends"
done

# Nothing to do on install or removal: a package with a postrm stays
# behind as "rc" after apt-get remove.
scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -Ev '^(control|md5sums|)$' || true)
[ -z "$scripts" ] || fail "the package has maintainer scripts or conffiles: $scripts"

root=$out/root
dpkg-deb -x "$deb" "$root"

# One version: the package's, the program's, the manual page's, the
# changelog's latest entry and the metainfo's latest release.
version=$(dpkg-deb -f "$deb" Version)
program=$(QT_QPA_PLATFORM=offscreen "$build/bin/kavoro" --version)
manual=$(zcat "$root/usr/share/man/man1/kavoro.1.gz" | sed -n 's/^\.TH .*"kavoro \([^"]*\)".*/\1/p')
changelog=$(zcat "$root/usr/share/doc/kavoro/changelog.gz" | sed -n '1s/^kavoro (\([^)]*\)).*/\1/p')
metainfo=$(grep -o '<release version="[^"]*"' "$root/usr/share/metainfo/com.kavoro.kavoro.metainfo.xml" |
  head -n 1 | sed 's/.*"\(.*\)"/\1/')
for named in "kavoro --version:$program" "manual page:kavoro $manual" "changelog:kavoro $changelog" \
    "metainfo:kavoro $metainfo"; do
  [ "${named#*:}" = "kavoro $version" ] || fail "the ${named%%:*} says '${named#*:}', the package 'kavoro $version'"
done

# Stripped, each binary linked to its debug symbols, which lie beside the
# package under its build ID.
for binary in usr/bin/kavoro usr/lib/kavoro/modules/kavoro_network.so; do
  file "$root/$binary" | grep -q ', stripped' || fail "$binary is not stripped"
  id=$(file "$root/$binary" | sed -n 's/.*BuildID\[sha1\]=\([0-9a-f]*\).*/\1/p')
  debug=$out/debug/.build-id/${id:0:2}/${id:2}.debug
  [ -n "$id" ] && [ -f "$debug" ] || { fail "no debug symbols beside the package for $binary"; continue; }
  link=$(readelf --string-dump=.gnu_debuglink "$root/$binary" | sed -n 's/^ *\[ *0\] *//p')
  [ "$link" = "${id:2}.debug" ] || fail "$binary links to '$link', not to ${id:2}.debug"
done

# lintian, as pedantic as it gets. Infos may stay: the network module is
# built with fortification, but none of its calls to the C library has a
# size the compiler can check, so it has no fortified function for lintian
# to find (hardening-no-fortify-functions).
lintian -EvIL +pedantic --fail-on error,warning "$deb" > "$out/lintian.log" 2>&1 || lint=$?
echo "== lintian"
grep -v 'running with root privileges' "$out/lintian.log" || true
if [ "${lint:-0}" -ne 0 ] || grep -q '^[EW]: ' "$out/lintian.log"; then
  fail "lintian has errors or warnings about the package"
fi
exit $failed
